/*
 * Checks that RegularFile::open opens a path only when the path names a regular file itself: a
 * symbolic link to that file, a folder and a missing path all yield nothing. init makes a fresh
 * temporary folder for every row, and the test slot checks the opened file's size, mode and
 * content against what init wrote.
 */
#include "updater/RegularFile.h"

#include "TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_RegularFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensOnlyARegularFile_data();
    void opensOnlyARegularFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_RegularFile::init()
{
    // Replacing the pointer deletes the previous row's folder together with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile plain(m_dir->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QCOMPARE(plain.write("tres"), 4);
    plain.close();
    // chmod sets the mode exactly, whatever the umask, so the 0640 compared later is known.
    QCOMPARE(::chmod(QFile::encodeName(plain.fileName()).constData(), 0640), 0);
    QVERIFY(QFile::link(plain.fileName(), m_dir->filePath(QStringLiteral("link"))));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
}

void tst_RegularFile::opensOnlyARegularFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");

    QTest::newRow("regular file") << QStringLiteral("plain") << true;
    // The link points at that same file, and still is not followed.
    QTest::newRow("link to it") << QStringLiteral("link") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
}

void tst_RegularFile::opensOnlyARegularFile()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);

    const auto opened = RegularFile::open(m_dir->filePath(name));
    // Only an opened file has its fields checked. Its size and mode are the ones init gave the
    // plain file.
    QCOMPARE(bool(opened), opens);
    if (!opened)
        return;
    QCOMPARE(opened->size(), 4);
    QCOMPARE(opened->mode(), 0640);
    QCOMPARE(opened->file().readAll(), QByteArray("tres"));
}

ZZ_TEST_MAIN(tst_RegularFile)
#include "tst_RegularFile.moc"
