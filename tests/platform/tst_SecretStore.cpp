#include "platform/SecretStore.h"

#include "TestMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

const char *probeArgument = "--secret-probe";

const char *nameOf(SecretStore::Outcome outcome)
{
    switch (outcome) {
    case SecretStore::Outcome::Done:
        return "Done";
    case SecretStore::Outcome::NotFound:
        return "NotFound";
    case SecretStore::Outcome::Unavailable:
        return "Unavailable";
    case SecretStore::Outcome::Refused:
        return "Refused";
    }
    return "?";
}

// Runs in a child process whose desktop the test chose: one write, read and removal, printed.
int probe(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SecretStore store(QStringLiteral("zeduzizuz.test.probe"), QStringLiteral("session"));
    const SecretStore::Outcome written = QCoro::waitFor(store.write(QStringLiteral("{}")));
    const SecretStore::ReadResult read = QCoro::waitFor(store.read());
    // A second read that runs alongside other work of the event loop.
    bool ticked = false;
    QTimer::singleShot(0, &app, [&ticked] { ticked = true; });
    const SecretStore::ReadResult again = QCoro::waitFor(store.read());
    const SecretStore::Outcome removed = QCoro::waitFor(store.remove());
    std::printf("write=%s read=%s readAgain=%s ticked=%d remove=%s\n", nameOf(written), nameOf(read.outcome),
                nameOf(again.outcome), int(ticked), nameOf(removed));
    return 0;
}

struct ToolResult
{
    int exitCode = -1;
    QString output;
};

ToolResult secretTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// The items listed by "secret-tool search --all": one "[/path]" line each.
int itemsListed(const QString &output)
{
    int count = 0;
    for (const QString &line : output.split(u'\n'))
        count += line.startsWith(QLatin1String("[/")) ? 1 : 0;
    return count;
}

} // namespace

// The desktop keychain through the Secret Service of the test session bus (scripts/test starts an
// unlocked keyring there).
class tst_SecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writeReadReplaceRemove();
    void readAnswersFromTheEventLoop();
    void keyringThatRefuses();

private:
    QString m_service;
};

void tst_SecretStore::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the session bus and keyring that scripts/test provides");
    QVERIFY2(SecretStore::secretServiceReachable(), "no Secret Service on the session bus");
    // Test programs run in parallel against one keyring: each uses names of its own.
    m_service = QStringLiteral("zeduzizuz.test.") + QUuid::createUuid().toString(QUuid::Id128);
}

void tst_SecretStore::writeReadReplaceRemove()
{
    SecretStore store(m_service, QStringLiteral("session"));
    QCOMPARE(QCoro::waitFor(store.read()).outcome, SecretStore::Outcome::NotFound);

    const QString first = QStringLiteral(R"({"accessToken":"a1","email":"ñandú@example.mx"})");
    QCOMPARE(QCoro::waitFor(store.write(first)), SecretStore::Outcome::Done);
    const SecretStore::ReadResult read = QCoro::waitFor(store.read());
    QCOMPARE(read.outcome, SecretStore::Outcome::Done);
    QCOMPARE(read.text, first);

    // Another program finds the item under the service and account names.
    const ToolResult lookup = secretTool({"lookup", "server", m_service, "user", "session"});
    QCOMPARE(lookup.exitCode, 0);
    QCOMPARE(lookup.output, first);

    const QString second = QStringLiteral(R"({"accessToken":"a2"})");
    QCOMPARE(QCoro::waitFor(store.write(second)), SecretStore::Outcome::Done);
    QCOMPARE(QCoro::waitFor(store.read()).text, second);
    const ToolResult listed = secretTool({"search", "--all", "server", m_service});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(itemsListed(listed.output), 1);
    QVERIFY(listed.output.contains(QStringLiteral("secret = ") + second));

    // Another account of the same service is another item.
    SecretStore other(m_service, QStringLiteral("other"));
    QCOMPARE(QCoro::waitFor(other.read()).outcome, SecretStore::Outcome::NotFound);

    QCOMPARE(QCoro::waitFor(store.remove()), SecretStore::Outcome::Done);
    QCOMPARE(QCoro::waitFor(store.read()).outcome, SecretStore::Outcome::NotFound);
    QCOMPARE(itemsListed(secretTool({"search", "--all", "server", m_service}).output), 0);
    QCOMPARE(QCoro::waitFor(store.remove()), SecretStore::Outcome::Done);
}

void tst_SecretStore::readAnswersFromTheEventLoop()
{
    SecretStore store(m_service, QStringLiteral("bounded"));
    QCOMPARE(QCoro::waitFor(store.read()).outcome, SecretStore::Outcome::NotFound);
    QCOMPARE(QCoro::waitFor(store.write(QStringLiteral("t"))), SecretStore::Outcome::Done);

    // The read does not hold the thread: the answer comes later, and events queued meanwhile run first.
    bool ticked = false;
    QTimer::singleShot(0, this, [&ticked] { ticked = true; });
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<SecretStore::ReadResult> reading = store.read();
    QVERIFY(!reading.isReady());
    QVERIFY(!ticked);
    const SecretStore::ReadResult read = QCoro::waitFor(std::move(reading));
    QVERIFY(ticked);
    QCOMPARE(read.outcome, SecretStore::Outcome::Done);
    QCOMPARE(read.text, QStringLiteral("t"));
    QVERIFY(clock.elapsed() < 3000);

    // A read whose answer nobody waits for leaves the item alone.
    {
        QCoro::Task<SecretStore::ReadResult> dropped = store.read();
        Q_UNUSED(dropped);
    }
    QCOMPARE(QCoro::waitFor(store.read()).text, QStringLiteral("t"));
    QCOMPARE(QCoro::waitFor(store.remove()), SecretStore::Outcome::Done);
}

void tst_SecretStore::keyringThatRefuses()
{
    // A session bus of its own on which the keyring daemon is only activatable: it starts without an
    // unlocked collection and cannot ask for a password without a display.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QCoreApplication::applicationFilePath(), QString::fromLatin1(probeArgument)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QCOMPARE(line, QStringLiteral("write=Refused read=NotFound readAgain=NotFound ticked=1 remove=Done"));
}

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], probeArgument) == 0)
            return probe(argc, argv);
    }
    IsolatedEnvironment environment;
    QCoreApplication app(argc, argv);
    tst_SecretStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SecretStore.moc"
