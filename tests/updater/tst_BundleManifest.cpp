/*
 * Tests BundleManifest::parse on hand-written manifest text and BundleManifest::matches on a
 * folder laid out by makeFolder(). A manifest line, as line() builds it, holds the lower-case
 * SHA-256 hex of a file, its four-digit mode, its decimal size and its path relative to the
 * bundle. Each matching case applies one Change to a fresh folder and expects the fixed manifest
 * to match or not. The _CodeSignature files are present in the folder but never listed.
 */
#include "updater/BundleManifest.h"

#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Change = std::function<void(const QString &app)>;

const QByteArray program = "#!/bin/sh\n";
const QByteArray sound = "la la la\n";

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Fields are separated by single spaces. The path is last, so it may contain spaces itself, as in
// "share/a b.txt".
QByteArray line(const QByteArray &bytes, const QByteArray &mode, const QByteArray &path)
{
    return digest(bytes) + ' ' + mode + ' ' + QByteArray::number(bytes.size()) + ' ' + path + '\n';
}

// The manifest of the folder that makeFolder() writes.
const QByteArray manifest = line("h", "0644", ".hidden") + line(program, "0755", "bin/zeduzizuz")
    + line(sound, "0644", "share/a b.txt");

// Creates the parent folders, then sets the mode with chmod after writing, so the file ends with
// exactly the mode asked for regardless of the umask.
void write(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

// Lets a Change serve as a QTest data column.
Q_DECLARE_METATYPE(Change)

class tst_BundleManifest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers each makeFolder() call, so every test row gets a bundle of its own.
    int m_count = 0;

    QString makeFolder()
    {
        const QString app = m_dir.filePath(QString::number(++m_count)) + QStringLiteral("/ZeduZizuz.app");
        write(app + QStringLiteral("/.hidden"), "h");
        write(app + QStringLiteral("/bin/zeduzizuz"), program, 0755);
        write(app + QStringLiteral("/share/a b.txt"), sound);
        // The manifest and its signature lie in the folder but are not listed in the manifest.
        write(app + QStringLiteral("/_CodeSignature/manifest"), manifest);
        write(app + QStringLiteral("/_CodeSignature/manifest.minisig"), "signature");
        return app;
    }

private slots:
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        const QByteArray hash = digest("x");
        QTest::newRow("well formed, spaces in a path") << manifest << true;
        // A manifest with no lines at all is valid.
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("no final line break") << manifest.chopped(1) << false;
        QTest::newRow("not sorted") << line("x", "0644", "b") + line("x", "0644", "a") << false;
        // Lines are ordered by raw bytes, and "B" is 0x42 while "a" is 0x61.
        QTest::newRow("sorted by bytes, capitals first") << line("x", "0644", "B") + line("x", "0644", "a") << true;
        QTest::newRow("path twice") << line("x", "0644", "a") + line("x", "0644", "a") << false;
        // Only 0644 and 0755, written with four digits, are accepted.
        QTest::newRow("mode 0700") << line("x", "0700", "a") << false;
        QTest::newRow("mode 755") << line("x", "755", "a") << false;
        QTest::newRow("upper-case digest") << hash.toUpper() + " 0644 1 a\n" << false;
        QTest::newRow("short digest") << hash.left(63) + " 0644 1 a\n" << false;
        QTest::newRow("size with a sign") << hash + " 0644 +1 a\n" << false;
        // The size must be plain decimal digits, with no sign and no leading zero.
        QTest::newRow("size with a leading zero") << hash + " 0644 01 a\n" << false;
        QTest::newRow("absolute path") << hash + " 0644 1 /etc/passwd\n" << false;
        QTest::newRow("parent folder") << hash + " 0644 1 bin/../../x\n" << false;
        QTest::newRow("empty path") << hash + " 0644 1 \n" << false;
        QTest::newRow("blank line") << manifest + "\n" << false;
        // Listing either signature file is refused.
        QTest::newRow("lists the manifest") << hash + " 0644 1 _CodeSignature/manifest\n" << false;
        QTest::newRow("lists the signature") << hash + " 0644 1 _CodeSignature/manifest.minisig\n" << false;
        QTest::newRow("three fields") << hash + " 0644 1\n" << false;
    }

    void parsing()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QCOMPARE(BundleManifest::parse(text).has_value(), parses);
    }

    void matching_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("matches");
        QTest::newRow("as listed") << Change([](const QString &) {}) << true;
        QTest::newRow("content changed, same size") << Change([](const QString &app) {
            write(app + QStringLiteral("/share/a b.txt"), "LA LA LA\n");
        }) << false;
        QTest::newRow("mode changed") << Change([](const QString &app) {
            ::chmod(QFile::encodeName(app + QStringLiteral("/bin/zeduzizuz")).constData(), 0744);
        }) << false;
        QTest::newRow("extra file") << Change([](const QString &app) { write(app + QStringLiteral("/share/extra"), ""); })
                                    << false;
        QTest::newRow("extra hidden file") << Change([](const QString &app) {
            write(app + QStringLiteral("/bin/.extra"), "");
        }) << false;
        QTest::newRow("extra file in the signature folder") << Change([](const QString &app) {
            write(app + QStringLiteral("/_CodeSignature/other"), "");
        }) << false;
        QTest::newRow("missing file") << Change([](const QString &app) {
            QFile::remove(app + QStringLiteral("/.hidden"));
        }) << false;
        // Folders are not listed, so an empty one changes nothing.
        QTest::newRow("empty folder added") << Change([](const QString &app) { QDir().mkpath(app + QStringLiteral("/empty")); })
                                            << true;
        // The bytes are identical, so only the entry now being a link causes the mismatch.
        QTest::newRow("listed file replaced by a link to the same bytes") << Change([](const QString &app) {
            const QString target = app + QStringLiteral("/../elsewhere.txt");
            write(target, sound);
            QFile::remove(app + QStringLiteral("/share/a b.txt"));
            QFile::link(target, app + QStringLiteral("/share/a b.txt"));
        }) << false;
        QTest::newRow("folder replaced by a link") << Change([](const QString &app) {
            const QString share = app + QStringLiteral("/share");
            QDir(share).removeRecursively();
            QDir().mkpath(app + QStringLiteral("/../real-share"));
            write(app + QStringLiteral("/../real-share/a b.txt"), sound);
            QFile::link(app + QStringLiteral("/../real-share"), share);
        }) << false;
        // A fifo is neither a file nor a folder and causes a mismatch.
        QTest::newRow("fifo added") << Change([](const QString &app) {
            ::mkfifo(QFile::encodeName(app + QStringLiteral("/pipe")).constData(), 0644);
        }) << false;
    }

    void matching()
    {
        QFETCH(Change, change);
        QFETCH(bool, matches);
        const QString app = makeFolder();
        change(app);
        // The manifest text is the one makeFolder() wrote before the change was applied.
        const auto parsed = BundleManifest::parse(manifest);
        QVERIFY(parsed);
        QCOMPARE(parsed->matches(app), matches);
    }

    void folderItselfALink()
    {
        const QString app = makeFolder();
        const QString link = m_dir.filePath(QStringLiteral("linked.app"));
        // The same folder reached through a link must not match.
        QVERIFY(QFile::link(app, link));
        QVERIFY(BundleManifest::parse(manifest)->matches(app));
        QVERIFY(!BundleManifest::parse(manifest)->matches(link));
    }
};

ZZ_TEST_MAIN(tst_BundleManifest)
#include "tst_BundleManifest.moc"
