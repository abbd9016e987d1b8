/*
 * Tests the application's file chooser client against FakeFileChooser, a fake portal that a second
 * connection registers on a private session bus in the same process. init opens a freshly named
 * application connection and client for each test. startPortal adds the portal's connection only
 * where a test needs one, and cleanup takes everything down in reverse, so nothing of one test
 * stays on the bus for the next. The tests check what a request carries, how each response code
 * and URI list maps to a Choice, and what happens when the portal is missing or leaves
 * mid-request. awaitTask and keep turn the coroutine API into checks the test can wait on.
 */
#include "platform/FileChooserPortal.h"

#include "AwaitTask.h"
#include "FakeFileChooser.h"
#include "PrivateSessionBus.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using Choice = FileChooserPortal::Choice;

namespace {

// Every field is filled, and the folder contains spaces, so each option the portal receives can be
// checked against a known value.
FileChooserPortal::Request backupRequest()
{
    return {QStringLiteral("Crear copia de seguridad"), QStringLiteral("/home/ana/Documentos con espacio"),
            QStringLiteral("ZeduZizuz-playlists.json"), QStringLiteral("Archivos JSON"), {QStringLiteral("*.json")},
            QStringLiteral("Guardar")};
}

// Keeps the task's answer where a bounded wait can look, for a fault that would leave it waiting forever.
QCoro::Task<> keep(QCoro::Task<Choice> task, std::shared_ptr<std::optional<Choice>> answer)
{
    *answer = co_await std::move(task);
}

} // namespace

class tst_FileChooserPortal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestCarriesTheQuestion_data();
    void requestCarriesTheQuestion();
    void answers_data();
    void answers();
    void noPortal();
    void eachRequestGetsItsOwnAnswer();
    void portalLeavingWhileTheChooserIsOpen();
    void portalLeavingRightAfterItsAnswer();

private:
    void startPortal();
    Choice ask(bool saving);
    // Returns once the application has had the portal's reply to its last call and acted on it.
    void replyHandled();

    PrivateSessionBus m_daemon;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<QDBusConnection> m_appBus;
    std::unique_ptr<FakeFileChooser> m_portal;
    std::unique_ptr<FileChooserPortal> m_chooser;
    // Counts tests so that each one's connections get new names: QDBusConnection::connectToBus
    // returns the existing connection when a name is already in use.
    int m_round = 0;
};

void tst_FileChooserPortal::init()
{
    QVERIFY(!m_daemon.address().isEmpty());
    ++m_round;
    m_appBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("app%1").arg(m_round)));
    QVERIFY(m_appBus->isConnected());
    // The client is built before any portal exists, so every test starts from a client that has
    // not yet seen a portal.
    m_chooser = std::make_unique<FileChooserPortal>(*m_appBus);
}

void tst_FileChooserPortal::cleanup()
{
    // The client goes first, then the portal object, then the connections, so no object outlives
    // the connection it uses.
    m_chooser.reset();
    m_portal.reset();
    // Tests that never called startPortal have no portal connection.
    if (m_portalBus)
        QDBusConnection::disconnectFromBus(m_portalBus->name());
    m_portalBus.reset();
    QDBusConnection::disconnectFromBus(m_appBus->name());
    m_appBus.reset();
}

void tst_FileChooserPortal::startPortal()
{
    m_portalBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("portal%1").arg(m_round)));
    QVERIFY(m_portalBus->isConnected());
    m_portal = std::make_unique<FakeFileChooser>(*m_portalBus);
    // The fake must own the portal's name before any request is made, or the client would find no
    // portal.
    QVERIFY(m_portal->registered());
}

void tst_FileChooserPortal::replyHandled()
{
    // Each connection's messages keep their order at the bus and on arrival here.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("GetId"));
    // The portal's reply has reached the bus...
    QCOMPARE(m_portalBus->call(ping).type(), QDBusMessage::ReplyMessage);
    // ...and the application has read it, before this later reply...
    QDBusPendingCallWatcher later(m_appBus->asyncCall(ping));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    QVERIFY(answered.wait(5000));
    // ...and what it asked of the bus on reading it, listening at the new path, has reached the bus too.
    QCOMPARE(m_appBus->call(ping).type(), QDBusMessage::ReplyMessage);
}

Choice tst_FileChooserPortal::ask(bool saving)
{
    // Blocks until the client's task ends; save and open are sent the same request.
    return awaitTask(saving ? m_chooser->saveFile(backupRequest()) : m_chooser->openFile(backupRequest()));
}

void tst_FileChooserPortal::requestCarriesTheQuestion_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("method");

    QTest::newRow("save") << true << QStringLiteral("SaveFile");
    QTest::newRow("open") << false << QStringLiteral("OpenFile");
}

void tst_FileChooserPortal::requestCarriesTheQuestion()
{
    QFETCH(bool, saving);
    QFETCH(QString, method);

    startPortal();
    // One file URI, so the request ends as Chosen and never reaches the cancelled or failed paths.
    m_portal->uris = {QStringLiteral("file:///tmp/x.json")};
    QCOMPARE(ask(saving).outcome, Choice::Chosen);
    QCOMPARE(m_portal->calls.size(), 1);
    const FakeFileChooser::Call call = m_portal->calls.constFirst();
    QCOMPARE(call.method, method);
    QCOMPARE(call.title, QStringLiteral("Crear copia de seguridad"));
    QCOMPARE(call.parentWindow, QString());
    // A handle token must be sent with each request.
    QVERIFY(!call.options.value(QStringLiteral("handle_token")).toString().isEmpty());
    // A NUL-terminated byte string, not text.
    QCOMPARE(call.options.value(QStringLiteral("current_folder")).metaType(), QMetaType::fromType<QByteArray>());
    // 33 bytes: the folder's 32 characters plus the terminating zero byte.
    QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(),
             QByteArray("/home/ana/Documentos con espacio\0", 33));
    // Only a save proposes a name.
    QCOMPARE(call.options.contains(QStringLiteral("current_name")), saving);
    if (saving)
        QCOMPARE(call.options.value(QStringLiteral("current_name")).toString(), QStringLiteral("ZeduZizuz-playlists.json"));
    QCOMPARE(call.options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Guardar"));

    const auto filters = qdbus_cast<QList<FileChooserPortal::Filter>>(
        call.options.value(QStringLiteral("filters")).value<QDBusArgument>());
    QCOMPARE(filters.size(), 1);
    QCOMPARE(filters.at(0).name, QStringLiteral("Archivos JSON"));
    QCOMPARE(filters.at(0).rules.size(), 1);
    // In the portal's filter format, a rule of kind 0 is a glob pattern, whereas kind 1 is a MIME
    // type.
    QCOMPARE(filters.at(0).rules.at(0).kind, 0u);
    QCOMPARE(filters.at(0).rules.at(0).pattern, QStringLiteral("*.json"));
    // The single filter is also sent as current_filter, so the dialog opens with it selected.
    const auto current = qdbus_cast<FileChooserPortal::Filter>(
        call.options.value(QStringLiteral("current_filter")).value<QDBusArgument>());
    QCOMPARE(current.name, QStringLiteral("Archivos JSON"));
}

void tst_FileChooserPortal::answers_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<bool>("answerBeforeReply");
    QTest::addColumn<bool>("ownHandle");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QUrl>("file");

    // The URI is percent-encoded, and the expected file is the decoded local path, so the client
    // must convert through QUrl rather than pass the text on.
    const QStringList chosen{QStringLiteral("file:///tmp/copia%20de%20ana.json")};
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/copia de ana.json"));
    // Portal response 0 is success, 1 is cancelled by the user and 2 is any other failure; only
    // the last, or a refused call, gives Unavailable, while success with no local file reads as
    // Cancelled.
    QTest::newRow("chosen") << 0u << chosen << false << false << false << int(Choice::Chosen) << file;
    // The answer signal arrives before the method's reply, and the client must still match it to
    // its request.
    QTest::newRow("answer before the reply") << 0u << chosen << true << false << false << int(Choice::Chosen) << file;
    // The portal answers on a request path of its own instead of the one derived from the token,
    // so the client learns that path only from the reply.
    QTest::newRow("portal's own request path") << 0u << chosen << false << true << false << int(Choice::Chosen) << file;
    QTest::newRow("cancelled") << 1u << QStringList() << false << false << false << int(Choice::Cancelled) << QUrl();
    QTest::newRow("chooser failed") << 2u << QStringList() << false << false << false << int(Choice::Unavailable) << QUrl();
    QTest::newRow("no file chooser") << 0u << chosen << false << false << true << int(Choice::Unavailable) << QUrl();
    QTest::newRow("no file chosen") << 0u << QStringList() << false << false << false << int(Choice::Cancelled) << QUrl();
    QTest::newRow("not a local file") << 0u << QStringList{QStringLiteral("https://example.test/x.json")} << false
                                      << false << false << int(Choice::Cancelled) << QUrl();
}

void tst_FileChooserPortal::answers()
{
    QFETCH(uint, response);
    QFETCH(QStringList, uris);
    QFETCH(bool, answerBeforeReply);
    QFETCH(bool, ownHandle);
    QFETCH(bool, refuse);
    QFETCH(int, outcome);
    QFETCH(QUrl, file);

    startPortal();
    m_portal->response = response;
    m_portal->uris = uris;
    m_portal->answerBeforeReply = answerBeforeReply;
    m_portal->ownHandle = ownHandle;
    m_portal->refuse = refuse;
    // A path the caller learns only from the reply is answered once it listens there, as a person choosing
    // a file takes far longer than that.
    m_portal->hold = ownHandle;
    // Both kinds of request are made with the same fake settings; the fake's calls accumulate, so
    // the expected count is 1 for save and 2 for open.
    for (bool saving : {true, false}) {
        auto asked = saving ? m_chooser->saveFile(backupRequest()) : m_chooser->openFile(backupRequest());
        if (ownHandle) {
            ZZ_TRY_COMPARE(m_portal->calls.size(), saving ? 1 : 2);
            // The held answer is sent only after the client has acted on the reply and is
            // listening at the path it named; sent earlier, it could arrive where nobody listens.
            replyHandled();
            m_portal->answerHeld();
        }
        const Choice choice = awaitTask(std::move(asked));
        QCOMPARE(int(choice.outcome), outcome);
        QCOMPARE(choice.file, file);
    }
}

void tst_FileChooserPortal::noPortal()
{
    // The fresh bus has no owner for the portal's name in this test.
    QVERIFY(!m_appBus->interface()->isServiceRegistered(FileChooserPortal::service));
    QCOMPARE(ask(true).outcome, Choice::Unavailable);
    QCOMPARE(ask(false).outcome, Choice::Unavailable);
}

// The first request is answered before the second is made, and the results are awaited in reverse
// order; each must carry the URI that was set when its own answer was sent, not the latest one.
void tst_FileChooserPortal::eachRequestGetsItsOwnAnswer()
{
    startPortal();
    m_portal->hold = true;
    m_portal->uris = {QStringLiteral("file:///tmp/primero.json")};
    auto first = m_chooser->saveFile(backupRequest());
    ZZ_TRY_COMPARE(m_portal->calls.size(), 1);
    m_portal->answerHeld();
    m_portal->uris = {QStringLiteral("file:///tmp/segundo.json")};
    auto second = m_chooser->openFile(backupRequest());
    ZZ_TRY_COMPARE(m_portal->calls.size(), 2);
    // Distinct handles keep an answer meant for one request from being taken by the other.
    QVERIFY(m_portal->calls.at(0).handle != m_portal->calls.at(1).handle);
    m_portal->answerHeld();
    QCOMPARE(awaitTask(std::move(second)).file, QUrl::fromLocalFile(QStringLiteral("/tmp/segundo.json")));
    QCOMPARE(awaitTask(std::move(first)).file, QUrl::fromLocalFile(QStringLiteral("/tmp/primero.json")));
}

void tst_FileChooserPortal::portalLeavingWhileTheChooserIsOpen()
{
    startPortal();
    m_portal->hold = true;
    auto answer = std::make_shared<std::optional<Choice>>();
    // keep stores the result in answer, so the test can poll with a bounded wait instead of
    // blocking forever in awaitTask.
    keep(m_chooser->saveFile(backupRequest()), answer);
    ZZ_TRY_COMPARE(m_portal->calls.size(), 1);
    QVERIFY(!answer->has_value());
    // It will never answer now: the page's own dialog takes over.
    m_portal.reset();
    // When the portal's name loses its owner, the client must end the open request as Unavailable.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(answer->has_value(), 10000);
    QCOMPARE((*answer)->outcome, Choice::Unavailable);
}

void tst_FileChooserPortal::portalLeavingRightAfterItsAnswer()
{
    startPortal();
    m_portal->hold = true;
    m_portal->uris = {QStringLiteral("file:///tmp/copia.json")};
    auto answer = std::make_shared<std::optional<Choice>>();
    keep(m_chooser->saveFile(backupRequest()), answer);
    ZZ_TRY_COMPARE(m_portal->calls.size(), 1);
    // The answer and the portal's leaving reach the application together, before the request resumes.
    m_portal->answerHeld();
    m_portal.reset();
    // The whole portal connection is closed, so the bus reports the name's end right after the
    // answer.
    QDBusConnection::disconnectFromBus(m_portalBus->name());
    m_portalBus.reset();
    ZZ_TRY_VERIFY(answer->has_value());
    // The answer that arrived first wins over the leaving that follows it.
    QCOMPARE((*answer)->file, QUrl::fromLocalFile(QStringLiteral("/tmp/copia.json")));
    // Nothing of the finished request may run again once the leaving is handled. The bus tells this
    // connection of the name's end before it can answer that the name is gone, and a later reply comes
    // after that news.
    ZZ_TRY_VERIFY(!m_appBus->interface()->isServiceRegistered(FileChooserPortal::service));
    // Waiting for this reply makes the event loop process the news of the name's end before the
    // test returns.
    QDBusPendingCallWatcher later(m_appBus->interface()->asyncCall(QStringLiteral("GetId")));
    QSignalSpy answered(&later, &QDBusPendingCallWatcher::finished);
    QVERIFY(answered.wait(5000));
    QVERIFY(!later.isError());
}

ZZ_TEST_MAIN(tst_FileChooserPortal)
#include "tst_FileChooserPortal.moc"
