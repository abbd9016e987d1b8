/*
 * Tests UpdatePageController, the update page's model, against a real UpdateStore. The store's
 * Updater speaks TLS to a FakeHttpServer on the loopback address, and its clock is a time point
 * the test moves. makeStore() builds a fresh store per test that shares m_now, and offer() routes
 * the release list to one tag. A test then attaches the store with setUpdates(), drives check() or
 * downloadLatest(), and reads the page through Shown, as QML would. init() clears the server's
 * routes and requests and moves the clock one hour before every test, so no test inherits an
 * earlier offer.
 */
#include "ui/viewmodels/UpdatePageController.h"

#include "platform/AppVersion.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "updater/UpdateStore.h"

#include "FakeHttpServer.h"
#include "IsolatedEnvironment.h"
#include "LoopbackTls.h"
#include "TestMain.h"
#include "Settle.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The release list and archive paths the fake server answers, plus the page texts expected before
// any check and after finding nothing newer.
const QString listPath = QStringLiteral("/api/ota/linux/releases");
const QString filePath = QStringLiteral("/files/release.tar.gz");
const QString initialText = QStringLiteral("Busca versiones publicadas para Linux.");
const QString upToDateText = QStringLiteral("Tienes la versión más reciente.");

// What the page shows, read through the properties QML binds.
struct Shown
{
    QString check;
    bool canCheck = false;
    bool showsUpdate = false;
    QString update;
    bool canUpdate = false;
    QString message;

    // Properties are read by name through the meta-object. A misspelled name gives an invalid
    // QVariant, which reads as empty or false rather than failing.
    static Shown of(const UpdatePageController &page)
    {
        return {page.property("checkText").toString(), page.property("canCheck").toBool(),
                page.property("showsUpdate").toBool(), page.property("updateText").toString(),
                page.property("canUpdate").toBool(), page.property("message").toString()};
    }
};

} // namespace

// Registers FakeReply as a metatype so it can be a data column in
// nothingNewerRemovesTheUpdate_data.
Q_DECLARE_METATYPE(FakeReply)

// The page's view of a real update store whose release service is a fake on 127.0.0.1 and whose clock the
// test moves.
class tst_UpdatePageController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void texts_data();
    void texts();
    void beforeAnyCheck();
    void checkIsDisabledWhileItRuns();
    void updateIsDisabledWhileItRuns();
    void nothingNewerRemovesTheUpdate_data();
    void nothingNewerRemovesTheUpdate();
    void withoutAStore();

private:
    // A real system except for three things. TLS uses the default configuration, which trusts the
    // loopback certificate from initTestCase. startDetached always reports failure, and quit does
    // nothing, so an update never starts a process or ends the test. The store runs as version
    // "1.0.8", the version offers are compared against.
    std::unique_ptr<UpdateStore> makeStore()
    {
        UpdaterSystem system = UpdaterSystem::real();
        system.tls = QSslConfiguration::defaultConfiguration();
        system.startDetached = [](const QString &, const QStringList &, const QProcessEnvironment &) { return false; };
        system.quit = [] {};
        // The lambda keeps its own copy of the shared pointer. Moving *m_now later moves this
        // store's clock too.
        auto now = m_now;
        return std::make_unique<UpdateStore>(Updater(m_http, m_server->origin(), QByteArray(), system), *m_defaults,
                                                QStringLiteral("1.0.8"), [now] { return *now; },
                                                [](const QUrl &) { return true; });
    }

    void offer(const QString &tag, int delayMs = 0)
    {
        // The archive URL points back at the fake server, so a download after this offer is
        // answered by whatever route filePath has.
        const QJsonObject release{{QStringLiteral("tag_name"), tag},
                                  {QStringLiteral("download_url"), m_server->origin() + filePath},
                                  {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))}};
        FakeReply reply = FakeReply::json(QJsonDocument(release).toJson(QJsonDocument::Compact));
        // With FakeReply::untilReleased, the reply is held until the test calls release() for this
        // path.
        reply.delayMs = delayMs;
        m_server->route(listPath, reply);
    }

    // Has the store check and waits until the check is over.
    static bool checked(UpdatePageController &page, UpdateStore &store)
    {
        page.check();
        // settle() polls for up to 10000 ms and returns false on timeout, so a stuck check fails
        // the caller's QVERIFY.
        return settle([&] { return !store.checking(); }, 10000);
    }

    Http m_http;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<Defaults> m_defaults;
    // The clock starts 1000 hours past its epoch, far from the zero point.
    std::shared_ptr<std::chrono::steady_clock::time_point> m_now
        = std::make_shared<std::chrono::steady_clock::time_point>(1000h);
};

void tst_UpdatePageController::initTestCase()
{
    // Trust is installed before the server exists, so the default TLS configuration copied in
    // makeStore() accepts its certificate.
    LoopbackTls::trustInClients();
    m_server = std::make_unique<FakeHttpServer>(LoopbackTls::serverConfiguration());
    // One defaults file in the isolated config home, shared by every store the tests create.
    m_defaults = std::make_unique<Defaults>(IsolatedEnvironment::current().configHome() + QStringLiteral("/defaults.json"));
}

void tst_UpdatePageController::init()
{
    // Routes and recorded requests from the previous test are dropped, so request counts start at
    // zero.
    m_server->clearRoutes();
    m_server->clearRequests();
    *m_now += 1h;
}

void tst_UpdatePageController::texts_data()
{
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("update");
    QTest::newRow("idle") << false << false << QStringLiteral("Buscar actualización")
                          << QStringLiteral("Actualizar a ZeduZizuz 2.0.0");
    QTest::newRow("checking") << true << false << QStringLiteral("Buscando\u2026") << QStringLiteral("Actualizar a ZeduZizuz 2.0.0");
    QTest::newRow("downloading") << false << true << QStringLiteral("Buscar actualización") << QStringLiteral("Actualizando\u2026");
}

void tst_UpdatePageController::texts()
{
    QFETCH(bool, checking);
    QFETCH(bool, downloading);
    QFETCH(QString, check);
    QFETCH(QString, update);
    // Both texts are static functions, so no store or page is needed.
    QCOMPARE(UpdatePageController::checkText(checking), check);
    QCOMPARE(UpdatePageController::updateText(downloading, QStringLiteral("2.0.0")), update);
}

void tst_UpdatePageController::beforeAnyCheck()
{
    const auto store = makeStore();
    UpdatePageController page;
    page.setUpdates(store.get());
    const Shown shown = Shown::of(page);
    QCOMPARE(shown.message, initialText);
    QCOMPARE(shown.check, QStringLiteral("Buscar actualización"));
    QVERIFY(shown.canCheck);
    QVERIFY(!shown.showsUpdate);
    QVERIFY(!shown.canUpdate);
    QCOMPARE(page.property("versionText").toString(), QStringLiteral("Versión ") + AppVersion());
    // Attaching a store does not start a check by itself.
    QVERIFY(m_server->requests().isEmpty());
}

void tst_UpdatePageController::checkIsDisabledWhileItRuns()
{
    const auto store = makeStore();
    UpdatePageController page;
    page.setUpdates(store.get());
    // The answer waits until the test has looked at the page meanwhile.
    offer(QStringLiteral("v2.0.0V"), FakeReply::untilReleased);
    QSignalSpy changes(&page, &UpdatePageController::stateChanged);

    page.check();
    // check() flags the store as checking at once, before the held reply arrives.
    QVERIFY(store->checking());
    Shown shown = Shown::of(page);
    QCOMPARE(shown.check, QStringLiteral("Buscando\u2026"));
    QVERIFY(!shown.canCheck);
    QVERIFY(!shown.showsUpdate);
    QVERIFY(changes.size() >= 1);
    // A second press while it runs asks nothing more.
    page.check();
    // Exactly one request is held, so the second press sent nothing. This is confirmed again after
    // release.
    SETTLE_COMPARE(m_server->waiting(listPath), 1);
    m_server->release(listPath);
    SETTLE_VERIFY_WITH_TIMEOUT(!store->checking(), 10000);
    QCOMPARE(m_server->requestsTo(listPath).size(), 1);

    shown = Shown::of(page);
    QCOMPARE(shown.check, QStringLiteral("Buscar actualización"));
    QVERIFY(shown.canCheck);
    // The offered tag "v2.0.0V" shows as "2.0.0" in the update text.
    QVERIFY(shown.showsUpdate);
    QVERIFY(shown.canUpdate);
    QCOMPARE(shown.update, QStringLiteral("Actualizar a ZeduZizuz 2.0.0"));
    QCOMPARE(shown.message, store->message());
    QVERIFY(shown.message != initialText);
}

void tst_UpdatePageController::updateIsDisabledWhileItRuns()
{
    const auto store = makeStore();
    UpdatePageController page;
    page.setUpdates(store.get());
    offer(QStringLiteral("v2.0.0"));
    QVERIFY(checked(page, *store));
    QVERIFY(page.property("showsUpdate").toBool());

    // The archive comes once the test has looked at the page meanwhile, and does not match its digest.
    m_server->route(filePath, {200, {}, QByteArray(4096, 'x'), FakeReply::untilReleased, false});
    // Records each message the page shows, in order, skipping repeats of the last one.
    QStringList messages;
    connect(&page, &UpdatePageController::stateChanged, this, [&] {
        if (messages.isEmpty() || messages.constLast() != page.message())
            messages.append(page.message());
    });
    page.downloadLatest();
    // Downloading greys out only the update button. Checking stays allowed.
    QVERIFY(store->downloading());
    Shown shown = Shown::of(page);
    QCOMPARE(shown.update, QStringLiteral("Actualizando\u2026"));
    QVERIFY(shown.showsUpdate);
    QVERIFY(!shown.canUpdate);
    QVERIFY(shown.canCheck);
    // A second press while downloading must not start another request.
    page.downloadLatest();
    SETTLE_COMPARE(m_server->waiting(filePath), 1);
    m_server->release(filePath);

    SETTLE_VERIFY_WITH_TIMEOUT(!store->downloading(), 10000);
    QCOMPARE(m_server->requestsTo(filePath).size(), 1);
    shown = Shown::of(page);
    QCOMPARE(shown.update, QStringLiteral("Actualizar a ZeduZizuz 2.0.0"));
    QVERIFY(shown.canUpdate);
    // The status line followed the store through the update.
    QVERIFY(!messages.isEmpty());
    QCOMPARE(shown.message, store->message());
    // The last message recorded through stateChanged is the store's final one, so the page
    // signalled its last change.
    QCOMPARE(messages.constLast(), store->message());
}

void tst_UpdatePageController::nothingNewerRemovesTheUpdate_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message"); // empty: any text but the one before
    // An empty FakeReply selects the branch that offers the store's own version, 1.0.8.
    QTest::newRow("same version") << FakeReply() << upToDateText;
    QTest::newRow("server fails") << FakeReply::json("{}", 500) << QString();
}

void tst_UpdatePageController::nothingNewerRemovesTheUpdate()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    const auto store = makeStore();
    UpdatePageController page;
    page.setUpdates(store.get());
    offer(QStringLiteral("2.0.0"));
    QVERIFY(checked(page, *store));
    QVERIFY(page.property("showsUpdate").toBool());
    const QString before = page.message();

    if (reply.body.isEmpty())
        offer(QStringLiteral("1.0.8"));
    else
        m_server->route(listPath, reply);
    *m_now += 11s;
    // The second check runs after the clock moved 11 s. The count of two shows it reached the
    // server.
    QVERIFY(checked(page, *store));
    QCOMPARE(m_server->requestsTo(listPath).size(), 2);
    QVERIFY(!page.property("showsUpdate").toBool());
    QVERIFY(!page.property("canUpdate").toBool());
    // An empty message column means only that the text changed from the one before.
    if (message.isEmpty())
        QVERIFY(page.message() != before);
    else
        QCOMPARE(page.message(), message);
}

void tst_UpdatePageController::withoutAStore()
{
    UpdatePageController page;
    const Shown shown = Shown::of(page);
    // Without a store nothing can be checked or updated, and the update text is empty.
    QVERIFY(!shown.canCheck);
    QVERIFY(!shown.showsUpdate);
    QVERIFY(!shown.canUpdate);
    QCOMPARE(shown.update, QString());
    page.check();
    page.downloadLatest();
    // check() and downloadLatest() with no store send nothing to the server.
    QVERIFY(m_server->requests().isEmpty());

    // A store given later is followed; one taken away is no longer.
    const auto store = makeStore();
    QSignalSpy changes(&page, &UpdatePageController::stateChanged);
    page.setUpdates(store.get());
    // Attaching a store emits stateChanged exactly once.
    QCOMPARE(changes.size(), 1);
    QVERIFY(page.property("canCheck").toBool());
    // Once detached, the page must not react to the store's own check: no stateChanged while it
    // runs.
    page.setUpdates(nullptr);
    offer(QStringLiteral("2.0.0"));
    changes.clear();
    store->check(true);
    SETTLE_VERIFY_WITH_TIMEOUT(!store->checking(), 10000);
    QCOMPARE(changes.size(), 0);
}

ZZ_TEST_MAIN(tst_UpdatePageController)
#include "tst_UpdatePageController.moc"
