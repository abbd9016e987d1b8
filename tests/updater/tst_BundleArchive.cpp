/*
 * Tests BundleArchive::extract against archives built entry by entry with
 * UpdaterFixture::writeArchive, or byte by byte with tarAnnouncing() when a header must be
 * malformed. Each case writes a fresh UUID-named archive under m_dir and extracts it into its own
 * freshFolder(). extractionError() turns the outcome into the UpdaterError code, or nullopt on
 * success. Data-driven slots pair an Entry list with the expected verdict, and every refused
 * bundle must fail with invalidApplication. A file that cannot be opened at all must instead raise
 * a SystemError carrying the system's error text.
 */
#include "updater/BundleArchive.h"
#include "updater/UpdaterError.h"
#include "updater/SystemError.h"

#include "TestMain.h"
#include "UpdaterFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>

using UpdaterFixture::Entry;

// Lets an Entry list serve as a QTest data column.
Q_DECLARE_METATYPE(QList<UpdaterFixture::Entry>)

namespace {

Entry folder(const QByteArray &path, int mode = 0755)
{
    // Aggregate order is kind, path, mode, data, target, sparseHole.
    return {Entry::folder, path, mode, {}, {}, 0};
}

Entry file(const QByteArray &path, const QByteArray &data = "x", int mode = 0644)
{
    return {Entry::file, path, mode, data, {}, 0};
}

Entry link(Entry::Kind kind, const QByteArray &path, const QByteArray &target)
{
    // Links are given mode 0777 whatever their kind.
    return {kind, path, 0777, {}, target, 0};
}

// The prefix holds two folders and one 10-byte executable file. The limit rows below count on
// those 3 entries and 10 bytes.
QList<Entry> bundle(const QList<Entry> &more)
{
    return QList<Entry>{folder("ZeduZizuz.app/"), folder("ZeduZizuz.app/bin/"), file("ZeduZizuz.app/bin/zeduzizuz", "#!/bin/sh\n", 0755)}
    + more;
}

// Returns the permission bits, including the setuid, setgid and sticky bits, of the path itself
// without following links. Returns -1 when the path does not exist.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// A plain tar holding one regular file whose header announces `declared` bytes while only `data` follows:
// what a cut-off or forged archive looks like to the reader.
QByteArray tarAnnouncing(const QByteArray &path, qint64 declared, const QByteArray &data)
{
    // Fields sit at the ustar offsets: name at 0, mode 100, uid 108, gid 116, size 124, mtime 136,
    // checksum 148, type flag 156, magic 257 and version 263.
    QByteArray header(512, '\0');
    const auto put = [&header](int offset, const QByteArray &field) { header.replace(offset, field.size(), field); };
    put(0, path);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    // Base-256 size: the high bit of the first byte, then the number big-endian.
    QByteArray size(12, '\0');
    size[0] = static_cast<char>(0x80);
    // Fills bytes 11 down to 1 with the low byte first. For 10 << 30, which is 0x280000000, bytes
    // 7 and 8 become 0x02 and 0x80 and the rest stay zero.
    for (int i = 11; i > 0; --i, declared >>= 8)
        size[i] = static_cast<char>(declared & 0xff);
    put(124, size);
    put(136, "14000000000");
    // The checksum is summed with its own field read as eight spaces, and only then written in.
    put(148, "        ");
    header[156] = '0';
    put(257, QByteArray("ustar\0", 6));
    put(263, "00");
    int sum = 0;
    for (const char byte : std::as_const(header))
        sum += static_cast<unsigned char>(byte);
    // The sum is written as six octal digits, a NUL and a space.
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
    QByteArray body = data;
    // Pads the data to a whole 512-byte block. No end-of-archive blocks follow, so the reader runs
    // out of bytes partway through the entry.
    body.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    return header + body;
}

// The largest apparent size among the regular files below folder.
qint64 largestFile(const QString &folder)
{
    qint64 largest = 0;
    // lstat gives a symbolic link's own size, so a link to a large file does not count.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &info) == 0)
            largest = std::max<qint64>(largest, info.st_size);
    }
    return largest;
}

// The code of the updater error that extraction threw, or nothing when it succeeded.
std::optional<UpdaterError::Code> extractionError(const BundleArchive &archive, const QString &path,
                                                     const QString &folder)
{
    try {
        archive.extract(path, folder);
    } catch (const UpdaterError &error) {
        return error.code();
    }
    return std::nullopt;
}

} // namespace

class tst_BundleArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // An absolute path that is unique to each run, so the absolute-path row can check that nothing
    // was created there.
    const QByteArray m_outside = "/tmp/zeduzizuz-outside-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

    QString archiveOf(const QList<Entry> &entries)
    {
        const QString path = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tar.gz"));
        UpdaterFixture::writeArchive(path, entries);
        return path;
    }

    // Each call gives an empty folder of its own, one level below a fresh UUID folder.
    QString freshFolder()
    {
        const QString path = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(path + QStringLiteral("/extracted"));
        return path + QStringLiteral("/extracted");
    }

private slots:
    void extractsFoldersAndFilesWithFixedModes()
    {
        // A tight umask must not spoil the modes of a genuine bundle.
        const mode_t previous = ::umask(077);
        const QString target = freshFolder();
        const QString path = archiveOf(bundle({
            file("ZeduZizuz.app/share/zeduzizuz/private.txt", "secret", 0600), // parent folders implied
            file("ZeduZizuz.app/bin/group-executable", "x", 0710),
            file("ZeduZizuz.app/world.txt", "w", 0666),
            file("ZeduZizuz.app/.hidden", "h", 0644),
            folder("ZeduZizuz.app/empty/", 0700),
        }));
        // The umask is restored before the checks, because a failing QVERIFY returns from the slot
        // at once.
        const auto error = extractionError(BundleArchive(), path, target);
        ::umask(previous);
        QVERIFY(!error);

        const QString app = target + QStringLiteral("/ZeduZizuz.app");
        // Modes are normalised: a file with any execute bit becomes 0755 and any other file 0644,
        // whatever the archive said. Folders become 0755, as the 0700 folder checked below shows.
        QCOMPARE(modeOf(app + QStringLiteral("/bin/zeduzizuz")), 0755);
        QCOMPARE(modeOf(app + QStringLiteral("/share/zeduzizuz/private.txt")), 0644);
        QCOMPARE(modeOf(app + QStringLiteral("/bin/group-executable")), 0755);
        QCOMPARE(modeOf(app + QStringLiteral("/world.txt")), 0644);
        QCOMPARE(modeOf(app + QStringLiteral("/empty")), 0755);
        QFile content(app + QStringLiteral("/share/zeduzizuz/private.txt"));
        QVERIFY(content.open(QIODevice::ReadOnly));
        QCOMPARE(content.readAll(), QByteArray("secret"));
        QVERIFY(QFileInfo(app + QStringLiteral("/.hidden")).isFile());
    }

    void refusesBrokenRules_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        // Empty when the row has no outside path to check.
        QTest::addColumn<QString>("mustNotExist"); // a path outside the folder the entry aimed at

        // Links, fifos, paths outside ZeduZizuz.app, path tricks, duplicates, type clashes and
        // special mode bits each make the whole bundle invalid.
        QTest::newRow("symbolic link") << bundle({link(Entry::symlink, "ZeduZizuz.app/bin/passwd", "/etc/passwd")})
                                       << QString();
        QTest::newRow("hard link") << bundle({link(Entry::hardlink, "ZeduZizuz.app/bin/copy", "ZeduZizuz.app/bin/zeduzizuz")})
                                   << QString();
        QTest::newRow("fifo") << bundle({{Entry::fifo, "ZeduZizuz.app/pipe", 0644, {}, {}, 0}}) << QString();
        QTest::newRow("another top folder") << bundle({file("Other.app/x")}) << QString();
        QTest::newRow("top-level file") << bundle({file("evil.txt")}) << QString();
        // Only a whole path component may match the bundle's name.
        QTest::newRow("bundle name as a prefix only") << bundle({file("ZeduZizuz.appx/evil.txt")}) << QString();
        QTest::newRow("absolute path") << bundle({file(m_outside)}) << QString::fromLatin1(m_outside);
        QTest::newRow("absolute path into the bundle") << bundle({file("/ZeduZizuz.app/x")}) << QString();
        QTest::newRow("parent folder") << bundle({file("ZeduZizuz.app/../escaped.txt")})
                                       << m_dir.filePath(QStringLiteral("escaped.txt"));
        QTest::newRow("deep parent folder") << bundle({file("ZeduZizuz.app/bin/../../../escaped.txt")})
                                            << m_dir.filePath(QStringLiteral("escaped.txt"));
        QTest::newRow("dot component") << bundle({file("ZeduZizuz.app/./x")}) << QString();
        QTest::newRow("empty component") << bundle({file("ZeduZizuz.app//x")}) << QString();
        QTest::newRow("same file twice") << bundle({file("ZeduZizuz.app/a", "1"), file("ZeduZizuz.app/a", "2")})
                                         << QString();
        QTest::newRow("file where a folder is") << bundle({file("ZeduZizuz.app/bin")}) << QString();
        // A folder implied by an earlier file's path counts as present, so a later file of that
        // name clashes with it.
        QTest::newRow("file where a folder was implied")
            << bundle({file("ZeduZizuz.app/lib/a"), file("ZeduZizuz.app/lib")}) << QString();
        QTest::newRow("below a file") << bundle({file("ZeduZizuz.app/a"), file("ZeduZizuz.app/a/b")}) << QString();
        QTest::newRow("setuid") << bundle({file("ZeduZizuz.app/bin/tool", "x", 04755)}) << QString();
        QTest::newRow("setgid") << bundle({file("ZeduZizuz.app/bin/tool", "x", 02755)}) << QString();
        QTest::newRow("sticky folder") << bundle({folder("ZeduZizuz.app/tmp/", 01777)}) << QString();
    }

    void refusesBrokenRules()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, mustNotExist);
        const auto error = extractionError(BundleArchive(), archiveOf(entries), freshFolder());
        // Every row must fail with the same code, whatever rule it breaks.
        QCOMPARE(error, std::optional(UpdaterError::invalidApplication));
        if (!mustNotExist.isEmpty())
            QVERIFY(!QFileInfo::exists(mustNotExist));
    }

    void limits_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<bool>("accepted");
        // The bundle() base holds 3 entries and 10 bytes; the limits below are 6 entries and 64 KiB.
        QTest::newRow("entries at the limit") << bundle({file("ZeduZizuz.app/1"), file("ZeduZizuz.app/2"), file("ZeduZizuz.app/3")})
                                              << true;
        QTest::newRow("one entry too many")
            << bundle({file("ZeduZizuz.app/1"), file("ZeduZizuz.app/2"), file("ZeduZizuz.app/3"), file("ZeduZizuz.app/4")})
            << false;
        // 65526 bytes plus the prefix's 10 is exactly 65536. The next row's 65527 bytes make
        // 65537.
        QTest::newRow("bytes at the limit") << bundle({file("ZeduZizuz.app/big", QByteArray(64 * 1024 - 10, 'a'))}) << true;
        QTest::newRow("one byte too many") << bundle({file("ZeduZizuz.app/big", QByteArray(64 * 1024 - 9, 'a'))}) << false;
        // Neither file alone is over the limit, but together with the prefix they hold 81930
        // bytes.
        QTest::newRow("bytes summed over files")
            << bundle({file("ZeduZizuz.app/a", QByteArray(40 * 1024, 'a')), file("ZeduZizuz.app/b", QByteArray(40 * 1024, 'b'))})
            << false;
        // 4 MiB of zeros compresses to far less than 64 KiB, so only the extracted size can exceed
        // the limit.
        QTest::newRow("compression bomb") << bundle({file("ZeduZizuz.app/zeros", QByteArray(4 * 1024 * 1024, '\0'))})
                                          << false;
        // The hole alone is 4 MiB, so the file's apparent size counts against the limit even
        // though its stored data is only 4 bytes.
        Entry sparse = file("ZeduZizuz.app/sparse", "tail");
        sparse.sparseHole = 4 * 1024 * 1024;
        QTest::newRow("sparse entry") << bundle({sparse}) << false;
        // No file system takes a longer name; the whole path is bounded too.
        QTest::newRow("name of 255 bytes") << bundle({file("ZeduZizuz.app/" + QByteArray(255, 'n'))}) << true;
        QTest::newRow("name of 256 bytes") << bundle({file("ZeduZizuz.app/" + QByteArray(256, 'n'))}) << false;
        // A 14-byte prefix plus four 201-byte folders gives 818 bytes. The last component is
        // therefore 206 or 207 bytes, below the 255-byte name limit, so only the total path length
        // decides these two rows.
        const QByteArray deep = "ZeduZizuz.app/" + (QByteArray(200, 'd') + '/').repeated(4);
        QTest::newRow("path of 1,024 bytes") << bundle({file(deep + QByteArray(1024 - deep.size(), 'n'))}) << true;
        QTest::newRow("path of 1,025 bytes") << bundle({file(deep + QByteArray(1025 - deep.size(), 'n'))}) << false;
    }

    void limits()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(bool, accepted);
        const QString path = archiveOf(entries);
        // Both large rows must be small on the wire, or they would not test what is written.
        QVERIFY(QFileInfo(path).size() < 64 * 1024);
        // Limits of 6 entries and 64 KiB keep these rows small.
        const auto error = extractionError(BundleArchive(6, 64 * 1024), path, freshFolder());
        QCOMPARE(error, accepted ? std::nullopt : std::optional(UpdaterError::invalidApplication));
    }

    // A refused entry keeps only the bytes that were written before the refusal, never the size its header
    // announced.
    void refusedEntryKeepsOnlyWrittenBytes_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<qint64>("maximumBytes");
        QTest::addColumn<qint64>("largestAllowed");

        // 512 bytes of header and one 512-byte block of data make 1024 bytes in all. Whatever is
        // written cannot be larger than the archive itself.
        const QByteArray cutOff = tarAnnouncing("ZeduZizuz.app/big", qint64(10) << 30, QByteArray(512, 'a'));
        QTest::newRow("1 KiB announcing 10 GiB") << cutOff << BundleArchive::defaultMaximumBytes << qint64(cutOff.size());

        const QString path = archiveOf(bundle({file("ZeduZizuz.app/big", QByteArray(300000, 'b'))}));
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        // At most 262144 of the 300000 bytes may reach the disk before the refusal.
        QTest::newRow("300,000 bytes against 256 KiB") << written.readAll() << qint64(256 * 1024) << qint64(256 * 1024);
    }

    void refusedEntryKeepsOnlyWrittenBytes()
    {
        QFETCH(QByteArray, archive);
        QFETCH(qint64, maximumBytes);
        QFETCH(qint64, largestAllowed);
        // Written as given, with no compression added.
        const QString path = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tar"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(archive), archive.size());
        out.close();

        const QString target = freshFolder();
        const auto error = extractionError(BundleArchive(BundleArchive::defaultMaximumEntries, maximumBytes), path, target);
        // Checked on the disk whatever the outcome, and the actual largest size is printed when
        // the check fails.
        QVERIFY2(largestFile(target) <= largestAllowed, qPrintable(QString::number(largestFile(target))));
        QCOMPARE(error, std::optional(UpdaterError::invalidApplication));
    }

    void unreadableArchive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not an archive") << QByteArray("this is not a tar.gz file at all, just text");
        QTest::newRow("empty") << QByteArray();
        QFile whole(archiveOf(bundle({file("ZeduZizuz.app/data", QByteArray(200000, 'd'))})));
        if (!whole.open(QIODevice::ReadOnly))
            qFatal("cannot read the archive");
        const QByteArray bytes = whole.readAll();
        // Half of a gzip stream: the start reads normally and then the data runs out.
        QTest::newRow("cut off halfway") << bytes.left(bytes.size() / 2);
    }

    void unreadableArchive()
    {
        QFETCH(QByteArray, bytes);
        // Every row reuses the same name; Truncate clears what an earlier row wrote.
        const QString path = m_dir.filePath(QStringLiteral("broken.tar.gz"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        // Bytes that are no tar.gz are the archive's fault, like any other broken rule.
        QCOMPARE(extractionError(BundleArchive(), path, freshFolder()), std::optional(UpdaterError::invalidApplication));
    }

    void missingArchive()
    {
        // A file this machine cannot open says nothing about the release: the file system's own text.
        QString text;
        try {
            // If nothing is thrown, text stays empty and the comparison below fails.
            BundleArchive().extract(m_dir.filePath(QStringLiteral("none.tar.gz")), freshFolder());
        } catch (const SystemError &error) {
            text = error.text();
        }
        QCOMPARE(text, qt_error_string(ENOENT));
    }
};

ZZ_TEST_MAIN(tst_BundleArchive)
#include "tst_BundleArchive.moc"
