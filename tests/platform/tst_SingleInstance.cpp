#include "PromptTry.h"
#include "TestMain.h"
#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

enum class Holder {
    None,      // nobody runs
    Listening, // a copy runs and hears later starts
    Silent,    // a copy holds the lock but never answers (hung, or between taking the lock and listening)
    Crashed,   // a copy was killed and left its lock and socket behind
};

// A process id nobody has any more.
qint64 deadProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
    return process.processId() > 0 ? process.processId() : qint64(0x3fffffff);
}

} // namespace

Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(SingleInstance::Role)

// The lock and socket of the running copy, with the copy that holds them on a thread of its own, as
// another process would answer.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void laterStartMeetsTheRunningCopy_data();
    void laterStartMeetsTheRunningCopy();
};

void tst_SingleInstance::laterStartMeetsTheRunningCopy_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<SingleInstance::Role>("role");
    QTest::addColumn<int>("raises");

    QTest::newRow("nobody runs") << Holder::None << SingleInstance::Role::First << 0;
    QTest::newRow("a copy runs") << Holder::Listening << SingleInstance::Role::Other << 1;
    QTest::newRow("a copy holds the lock and never answers") << Holder::Silent << SingleInstance::Role::Unreachable << 0;
    QTest::newRow("a copy crashed") << Holder::Crashed << SingleInstance::Role::First << 0;
}

void tst_SingleInstance::laterStartMeetsTheRunningCopy()
{
    QFETCH(Holder, holder);
    QFETCH(SingleInstance::Role, role);
    QFETCH(int, raises);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString lockPath = folder.filePath(QStringLiteral("zeduzizuz.lock"));
    const QString socketPath = folder.filePath(QStringLiteral("zeduzizuz.socket"));

    QThread thread;
    thread.start();
    SingleInstance *running = nullptr;
    std::atomic<int> raised = 0;
    QLockFile silentLock(lockPath);
    if (holder == Holder::Listening) {
        running = new SingleInstance(folder.path());
        running->moveToThread(&thread);
        connect(running, &SingleInstance::raiseRequested, running, [&raised] { ++raised; }, Qt::DirectConnection);
        SingleInstance::Role runningRole = SingleInstance::Role::Unreachable;
        QMetaObject::invokeMethod(running, [&] { runningRole = running->claim(); }, Qt::BlockingQueuedConnection);
        QCOMPARE(runningRole, SingleInstance::Role::First);
        QVERIFY(QFile::exists(socketPath));
    } else if (holder == Holder::Silent) {
        QVERIFY(silentLock.tryLock(0));
    } else if (holder == Holder::Crashed) {
        // The lock as a copy leaves it when killed: its own contents, with the id of a process that is gone.
        QByteArray contents;
        {
            QLockFile lock(lockPath);
            QVERIFY(lock.tryLock(0));
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents = file.readAll();
        }
        contents = QByteArray::number(deadProcessId()) + contents.mid(contents.indexOf('\n'));
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QFile socket(socketPath);
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }

    // A copy that answers does so at once, so the full wait is spent only on one that never will: long
    // enough to knock twice.
    const int patienceMs = role == SingleInstance::Role::Unreachable ? 100 : 5000;
    SingleInstance later(folder.path());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(later.claim(patienceMs), role);
    if (role == SingleInstance::Role::Unreachable)
        QVERIFY(elapsed.elapsed() >= patienceMs);
    ZZ_TRY_COMPARE(raised.load(), raises);

    if (role == SingleInstance::Role::First) {
        // The new holder is reached in its turn, from a thread of its own.
        std::atomic<int> raisedHere = 0;
        connect(&later, &SingleInstance::raiseRequested, this, [&raisedHere] { ++raisedHere; });
        SingleInstance::Role third = SingleInstance::Role::First;
        QThread *asker = QThread::create([&] { third = SingleInstance(folder.path()).claim(3000); });
        asker->start();
        ZZ_TRY_VERIFY(asker->isFinished());
        delete asker;
        QCOMPARE(third, SingleInstance::Role::Other);
        QCOMPARE(raisedHere.load(), 1);
    }

    if (running)
        QMetaObject::invokeMethod(running, [running] { delete running; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

ZZ_TEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
