#include "platform/Defaults.h"
#include "platform/RecordFolder.h"
#include "platform/SingleInstance.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace {

enum class Kind { Settings, Record, AsideCopy, Lock };

// The file's mode bits, or -1 when it is not there.
int modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// A file and its folder as another program, or an earlier version, would have left them.
void makeOpen(const QString &folder, const QString &file)
{
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.write("{}");
    made.close();
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

// The settings, the records and the lock are the user's alone, whatever the umask lets others read.
class tst_PrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownerOnly_data();
    void ownerOnly();
};

void tst_PrivateFiles::initTestCase()
{
    // The usual umask, which leaves new files readable by others.
    ::umask(022);
}

void tst_PrivateFiles::ownerOnly_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("existedOpen");
    // Whether the folder is the program's own (the runtime folder is the desktop's).
    QTest::addColumn<bool>("ownFolder");

    QTest::newRow("settings, new") << Kind::Settings << false << true;
    QTest::newRow("settings, left open by an earlier version") << Kind::Settings << true << true;
    QTest::newRow("record, new") << Kind::Record << false << true;
    QTest::newRow("record, left open by an earlier version") << Kind::Record << true << true;
    QTest::newRow("aside copy of a record") << Kind::AsideCopy << false << true;
    QTest::newRow("lock of the running copy") << Kind::Lock << false << false;
}

void tst_PrivateFiles::ownerOnly()
{
    QFETCH(Kind, kind);
    QFETCH(bool, existedOpen);
    QFETCH(bool, ownFolder);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Below a parent that does not exist yet: the folder is made with its parents.
    const QString folder = home.filePath(QStringLiteral("share/ZeduZizuz"));
    QString file;
    // Holds the lock until the end: the lock file goes with it.
    std::unique_ptr<SingleInstance> instance;
    switch (kind) {
    case Kind::Settings: {
        file = folder + QStringLiteral("/defaults.json");
        if (existedOpen)
            makeOpen(folder, file);
        Defaults defaults(file);
        defaults.setString(QStringLiteral("theme"), QStringLiteral("oscuro"));
        defaults.sync();
        break;
    }
    case Kind::Record: {
        RecordFolder records(folder);
        file = records.filePath(QStringLiteral("zeduzizuz.history.guest"));
        if (existedOpen)
            makeOpen(folder, file);
        QVERIFY(records.write(QStringLiteral("zeduzizuz.history.guest"), "[]"));
        break;
    }
    case Kind::AsideCopy: {
        RecordFolder records(folder);
        QVERIFY(records.writeAside(QStringLiteral("zeduzizuz.history.guest"), "[1,"));
        const QStringList copies = QDir(folder).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        file = folder + QLatin1Char('/') + copies.constFirst();
        break;
    }
    case Kind::Lock: {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        instance = std::make_unique<SingleInstance>(folder);
        QCOMPARE(instance->claim(), SingleInstance::Role::First);
        file = folder + QStringLiteral("/zeduzizuz.lock");
        break;
    }
    }

    QCOMPARE(QString::number(modeOf(file), 8), QStringLiteral("600"));
    if (ownFolder)
        QCOMPARE(QString::number(modeOf(folder), 8), QStringLiteral("700"));
}

ZZ_TEST_MAIN(tst_PrivateFiles)
#include "tst_PrivateFiles.moc"
