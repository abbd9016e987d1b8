/*
 * Integration tests that run YouTubePlaybackController in a real WebEnginePage. The page comes
 * from a local FakeHttpServer whose /iframe_api route serves a fake player API script. That fake
 * exposes a fakeYT object in the page: tests drive it by evaluating scripts that set its time or
 * state, make it fail or make it ready, and they inspect its recorded calls through evaluate and
 * evaluateJson. watch() records the controller's signals as text in m_events, and settle() waits
 * for polls to turn page changes into those events. m_defaultPace polls at the default interval
 * for the whole run, so one test can measure its pace from the reads gathered meanwhile.
 */
#include "platform/ServiceConfig.h"
#include "platform/WebPage.h"
#include "playback/WebEnginePage.h"
#include "playback/YouTubePlaybackController.h"

#include "FakeHttpServer.h"
#include "FakeIframeApi.h"
#include "PageAnswer.h"
#include "Settle.h"
#include "WebEngineTestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

// Lets FakeReply be stored in a QVariant, as a QTest data column needs.
Q_DECLARE_METATYPE(FakeReply)

using namespace std::chrono_literals;

// The controller in a real web page, with the iframe player API replaced by a local fake.
class tst_YouTubePlaybackPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startsTheLastVideoGivenBeforeThePageWasReady();
    void pageHostsThePlayer();
    void startsTheGivenIdentifier_data();
    void startsTheGivenIdentifier();
    void reportsProgressPauseAndResume();
    void reportsTheEndOnce();
    void holdsBackThePreviousEndAfterPlay();
    void reportsAnErrorOnceThenProgressAgain();
    void seekReachesThePlayer_data();
    void seekReachesThePlayer();
    void pauseAndResumeBeforeThereIsAPlayer();
    void callsWaitForTheEmbedPlayer_data();
    void callsWaitForTheEmbedPlayer();
    void aMissingEmbedScriptFailsEachVideo();
    void readsThePageEveryHalfSecondByDefault();

private:
    void watch(YouTubePlaybackController *controller);
    // A controller on a real page polling fast, with its player ready and its callbacks recorded.
    void makeReadyController();
    // Plays a video and waits until it plays.
    void playUntilPlaying(const QString &videoID);
    QVariant evaluate(const QString &script, WebPage *page = nullptr);
    // Waits until the controller has read the page `count` more times.
    bool awaitSnapshots(int count);
    QJsonValue evaluateJson(const QString &script, WebPage *page = nullptr);
    int progressCount() const;

    // Serves both the page's origin and the API script; init resets its request log and restores
    // the normal script route.
    FakeHttpServer m_server;
    ServiceConfig m_config;
    QPointer<YouTubePlaybackController> m_controller;
    QStringList m_events;
    // Polls at the default pace through the whole run, so that its pace can be measured without a test
    // of its own waiting seconds for it.
    std::unique_ptr<YouTubePlaybackController> m_defaultPace;
};

namespace {

// Tests that count reads of the page wait for several of them.
constexpr auto fastPolling = 10ms;

} // namespace

void tst_YouTubePlaybackPage::initTestCase()
{
    // Both origins point at the one local server, so the page and the API script come from it.
    m_config.webPlayerOrigin = m_server.origin();
    m_config.embedOrigin = m_server.origin();

    m_server.route(QStringLiteral("/iframe_api"),
                   {200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript(), 0, false});
    // Built without an interval, so it polls at the controller's default pace.
    m_defaultPace = std::make_unique<YouTubePlaybackController>(new WebEnginePage, m_config);
    QSignalSpy loaded(m_defaultPace->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));
    // Waits until the fake API has loaded and reports ready before asking for a video.
    QVERIFY(settle(
        [this] {
            return evaluate(QStringLiteral("window.fakeYT !== undefined && fakeYT.ready"), m_defaultPace->webView()).toBool();
        },
        15000));
    // This video plays for the whole run; readsThePageEveryHalfSecondByDefault reads the polls
    // that build up on this page.
    m_defaultPace->play(QStringLiteral("abc"));
}

void tst_YouTubePlaybackPage::cleanupTestCase()
{
    // Stops the default-pace controller once every test has run.
    m_defaultPace.reset();
}

void tst_YouTubePlaybackPage::init()
{
    m_events.clear();
    m_server.clearRequests();
    // Restored for each test, since some tests replace it with a slow, missing or dropped reply.
    m_server.route(QStringLiteral("/iframe_api"),
                   {200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript(), 0, false});
}

void tst_YouTubePlaybackPage::cleanup()
{
    // A QPointer, so a test that never called watch() leaves it null and nothing is deleted.
    delete m_controller;
}

void tst_YouTubePlaybackPage::watch(YouTubePlaybackController *controller)
{
    // Later evaluate() calls without a page use this controller's page.
    m_controller = controller;
    connect(controller, &YouTubePlaybackController::progress, this, [this](double position, double duration, bool playing) {
        m_events.append(QStringLiteral("progress %1/%2 %3")
                            .arg(position)
                            .arg(duration)
                            .arg(playing ? QStringLiteral("playing") : QStringLiteral("paused")));
    });
    connect(controller, &YouTubePlaybackController::ended, this, [this] { m_events.append(QStringLiteral("ended")); });
    connect(controller, &YouTubePlaybackController::errorOccurred, this,
            [this](int code) { m_events.append(QStringLiteral("error %1").arg(code)); });
}

void tst_YouTubePlaybackPage::makeReadyController()
{
    watch(new YouTubePlaybackController(new WebEnginePage, m_config, fastPolling));
    // The spy is created right after construction, so the load that finishes during the wait is
    // caught.
    QSignalSpy loaded(m_controller->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));
    QVERIFY(settle([this] { return evaluate(QStringLiteral("window.fakeYT !== undefined && fakeYT.ready")).toBool(); }, 15000));
}

void tst_YouTubePlaybackPage::playUntilPlaying(const QString &videoID)
{
    m_controller->play(videoID);
    // The fake player reports time 0 and duration 200 once the video plays, as this expected event
    // shows.
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 0/200 playing")); }));
}

QVariant tst_YouTubePlaybackPage::evaluate(const QString &script, WebPage *page)
{
    // pageAnswer runs the script in the given page, or in the watched controller's page when none
    // is given.
    return pageAnswer(page ? *page : *m_controller->webView(), script);
}

bool tst_YouTubePlaybackPage::awaitSnapshots(int count)
{
    // The page's own snapshot function, counted.
    evaluate(QStringLiteral("if (window.snapshots === undefined) { window.snapshots = 0; var pageSnapshot = fennSnapshot;"
                            " fennSnapshot = function () { ++snapshots; return pageSnapshot(); }; }"));
    const int before = evaluate(QStringLiteral("snapshots")).toInt();
    // Compares against the count before the wait, so reads made earlier do not count.
    return settle([&] { return evaluate(QStringLiteral("snapshots")).toInt() >= before + count; });
}

QJsonValue tst_YouTubePlaybackPage::evaluateJson(const QString &script, WebPage *page)
{
    // The result is turned into JSON in the page and parsed here. Wrapping it in brackets lets a
    // bare string, number or null parse as the single array element, and an undefined result gives
    // "[]", so at(0) is undefined.
    const QByteArray text = evaluate(QStringLiteral("JSON.stringify(") + script + QLatin1Char(')'), page).toString().toUtf8();
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Counts progress events only, so a wait can ask for several more polls than it has seen so far.
int tst_YouTubePlaybackPage::progressCount() const
{
    int count = 0;
    for (const QString &event : m_events)
        count += event.startsWith(QStringLiteral("progress")) ? 1 : 0;
    return count;
}

void tst_YouTubePlaybackPage::startsTheLastVideoGivenBeforeThePageWasReady()
{
    // A slow API script holds the page's load back, and the player becomes ready only when told.
    m_server.route(QStringLiteral("/iframe_api"),
                   {200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript(true), 100, false});
    watch(new YouTubePlaybackController(new WebEnginePage, m_config, fastPolling));
    QSignalSpy loaded(m_controller->webView(), &WebPage::loadFinished);
    // Two plays before the load: only the last id, with its quote, must reach the page.
    m_controller->play(QStringLiteral("first"));
    m_controller->play(QStringLiteral("it's"));

    // Once loaded, the page keeps the identifier until its player is ready. (Scripts sent while the page
    // loads would hold the load back.)
    QVERIFY(loaded.wait(15000));
    const QString pending = QStringLiteral("typeof pending === 'string' ? pending : null");
    // The result of settle is not checked here; the QCOMPARE below shows the actual value if it
    // fails.
    settle([&] { return evaluate(pending) == QVariant(QStringLiteral("it's")); }, 15000);
    QCOMPARE(evaluate(pending), QVariant(QStringLiteral("it's")));
    // No load call yet, because the player was not ready.
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'loadVideoById'; })")),
             QJsonValue(QJsonArray()));

    evaluate(QStringLiteral("fakeYT.becomeReady()"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 0/200 playing")); }));
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'loadVideoById'; })")),
             QJsonValue(QJsonArray{QJsonArray{QStringLiteral("loadVideoById"), QStringLiteral("it's")}}));
    // The pending id is cleared once it has been handed to the player.
    QCOMPARE(evaluate(QStringLiteral("pending")), QVariant());
}

void tst_YouTubePlaybackPage::pageHostsThePlayer()
{
    makeReadyController();
    // A failed check inside a helper returns only from the helper, so each test checks for it and
    // stops here.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(evaluate(QStringLiteral("location.origin")), QVariant(m_server.origin()));
    // A hidden page would have its timers throttled.
    QCOMPARE(evaluate(QStringLiteral("document.visibilityState")), QVariant(QStringLiteral("visible")));
    // The API script is fetched once, with GET.
    QCOMPARE(m_server.requestsTo(QStringLiteral("/iframe_api")).size(), 1);
    QCOMPARE(m_server.requestsTo(QStringLiteral("/iframe_api")).first().method, QByteArray("GET"));
    QCOMPARE(evaluateJson(QStringLiteral("[document.doctype.name, document.querySelector('meta[name=viewport]')"
                                         ".content, document.body.getAttribute('style')]")),
             QJsonValue(QJsonArray{QStringLiteral("html"), QStringLiteral("width=device-width"),
                                   QStringLiteral("margin:0;background:#000")}));

    // The player is made once, in the element "player", 1 x 1, starting by itself, without controls.
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'Player'; })")),
             QJsonValue(QJsonArray{QJsonArray{QStringLiteral("Player"), QStringLiteral("player"), true}}));
    const QJsonObject options = evaluateJson(QStringLiteral("fakeYT.options")).toObject();
    // Width and height are given as strings.
    QCOMPARE(options.value(QStringLiteral("width")), QJsonValue(QStringLiteral("1")));
    QCOMPARE(options.value(QStringLiteral("height")), QJsonValue(QStringLiteral("1")));
    QCOMPARE(options.value(QStringLiteral("playerVars")).toObject(),
             (QJsonObject{{QStringLiteral("autoplay"), 1}, {QStringLiteral("playsinline"), 1},
                          {QStringLiteral("controls"), 0}, {QStringLiteral("rel"), 0}}));
    QCOMPARE(evaluate(QStringLiteral("typeof fakeYT.options.events.onReady + ' ' + typeof fakeYT.options.events.onError")),
             QVariant(QStringLiteral("function function")));
}

void tst_YouTubePlaybackPage::startsTheGivenIdentifier_data()
{
    QTest::addColumn<QString>("videoID");

    QTest::newRow("plain") << QStringLiteral("aZ09_-aZ09_");
    QTest::newRow("quote") << QStringLiteral("it's");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("backslash then quote") << QStringLiteral("\\'");
    // If this id broke out of its quotes, fakeYT.injected would be set; the test checks that it
    // stays undefined.
    QTest::newRow("breaking out") << QStringLiteral("x'); fakeYT.injected = true; ('");
    // Non-ASCII letters and a double quote must reach the player unchanged.
    QTest::newRow("non-ASCII") << QStringLiteral("canción\"ñ");
}

void tst_YouTubePlaybackPage::startsTheGivenIdentifier()
{
    QFETCH(QString, videoID);

    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(videoID);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'loadVideoById'; })")),
             QJsonValue(QJsonArray{QJsonArray{QStringLiteral("loadVideoById"), videoID}}));
    QCOMPARE(evaluate(QStringLiteral("typeof fakeYT.injected")), QVariant(QStringLiteral("undefined")));
}

void tst_YouTubePlaybackPage::reportsProgressPauseAndResume()
{
    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(QStringLiteral("abc"));
    if (QTest::currentTestFailed())
        return;

    // The controller picks up the fake's new time on its next poll.
    evaluate(QStringLiteral("fakeYT.time = 12.5"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 12.5/200 playing")); }));

    m_controller->pause();
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 12.5/200 paused")); }));
    // The time changes while paused, so the resumed report shows that it was read again.
    evaluate(QStringLiteral("fakeYT.time = 13.25"));
    m_controller->resume();
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 13.25/200 playing")); }));

    QVERIFY(!m_events.contains(QStringLiteral("ended")));
    // Only pauseVideo and playVideo were called, once each and in that order.
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0].endsWith('Video'); })")),
             QJsonValue(QJsonArray{QJsonArray{QStringLiteral("pauseVideo")}, QJsonArray{QStringLiteral("playVideo")}}));
}

void tst_YouTubePlaybackPage::reportsTheEndOnce()
{
    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(QStringLiteral("abc"));
    if (QTest::currentTestFailed())
        return;

    evaluate(QStringLiteral("fakeYT.time = 200; fakeYT.state = 0"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("ended")); }));
    // Progress events seen up to the first end; the wait below counts six more polls past it.
    const int progressAtTheEnd = progressCount();
    // The page stays ended; progress keeps coming, the end does not come again.
    QVERIFY(settle([&] { return progressCount() >= progressAtTheEnd + 6; }));
    QCOMPARE(m_events.count(QStringLiteral("ended")), 1);
    QCOMPARE(m_events.last(), QStringLiteral("progress 200/200 paused"));

    // Sought back, it plays and ends again.
    m_controller->seek(150);
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 150/200 playing")); }));
    evaluate(QStringLiteral("fakeYT.time = 200; fakeYT.state = 0"));
    // The result of settle is not checked; the QCOMPARE below shows the count.
    settle([&] { return m_events.count(QStringLiteral("ended")) == 2; });
    QCOMPARE(m_events.count(QStringLiteral("ended")), 2);
}

void tst_YouTubePlaybackPage::holdsBackThePreviousEndAfterPlay()
{
    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(QStringLiteral("first"));
    if (QTest::currentTestFailed())
        return;
    evaluate(QStringLiteral("fakeYT.time = 200; fakeYT.state = 0"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("ended")); }));

    // The next video replaces the ended one in the page only when the test lets it: its own load never ends
    // within the test.
    evaluate(QStringLiteral("fakeYT.loadDelayMs = 3600000; fakeYT.nextDuration = 180"));
    // stateReads grows with each read of the player's state, so six more reads show the controller
    // kept polling the ended page.
    const int readsBefore = evaluate(QStringLiteral("fakeYT.stateReads.length")).toInt();
    m_events.clear();
    m_controller->play(QStringLiteral("second"));
    QVERIFY(settle([&] { return evaluate(QStringLiteral("fakeYT.stateReads.length")).toInt() >= readsBefore + 6; }));
    // The page still reports the end of "first".
    QCOMPARE(evaluate(QStringLiteral("fakeYT.state")).toInt(), 0);
    // Neither progress nor end while the page shows the old video's end.
    QCOMPARE(m_events, QStringList());
    // Finishes the held load by hand, giving the new video the duration set in nextDuration.
    evaluate(QStringLiteral("fakeYT.time = 0; fakeYT.duration = fakeYT.nextDuration; fakeYT.state = 1"));

    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 0/180 playing")); }));
    // The first event after play is progress of the new video.
    QCOMPARE(m_events.first(), QStringLiteral("progress 0/180 playing"));
    QVERIFY(!m_events.contains(QStringLiteral("ended")));
}

void tst_YouTubePlaybackPage::reportsAnErrorOnceThenProgressAgain()
{
    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(QStringLiteral("abc"));
    if (QTest::currentTestFailed())
        return;

    // Sets the time before the error, so later progress reports time 3.
    evaluate(QStringLiteral("fakeYT.time = 3; fakeYT.fail(150)"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("error 150")); }));
    const int progressAtTheError = progressCount();
    // Progress keeps coming for four more polls while the error stays reported once.
    QVERIFY(settle([&] { return progressCount() >= progressAtTheError + 4; }));
    QCOMPARE(m_events.count(QStringLiteral("error 150")), 1);
    QCOMPARE(m_events.last(), QStringLiteral("progress 3/200 playing"));

    // A later error is reported as well.
    evaluate(QStringLiteral("fakeYT.fail(2)"));
    QVERIFY(settle([&] { return m_events.contains(QStringLiteral("error 2")); }));
}

void tst_YouTubePlaybackPage::seekReachesThePlayer_data()
{
    QTest::addColumn<double>("seconds");

    QTest::newRow("whole") << 90.0;
    QTest::newRow("fraction") << 12.5;
    // 0.1 + 0.2 needs seventeen digits to read back exactly; a shorter form would reach the player
    // as a different number.
    QTest::newRow("shortest form") << 0.1 + 0.2;
}

void tst_YouTubePlaybackPage::seekReachesThePlayer()
{
    QFETCH(double, seconds);

    makeReadyController();
    if (QTest::currentTestFailed())
        return;
    playUntilPlaying(QStringLiteral("abc"));
    if (QTest::currentTestFailed())
        return;
    m_controller->seek(seconds);
    // Waits until the latest event shows the position sought, formatted the way watch() formats
    // it.
    QVERIFY(settle([&] { return m_events.last().startsWith(QStringLiteral("progress %1/").arg(seconds)); }));
    const QJsonValue seeks = evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'seekTo'; })"));
    // seekTo is called once, with the seconds and true.
    QCOMPARE(seeks, QJsonValue(QJsonArray{QJsonArray{QStringLiteral("seekTo"), seconds, true}}));
    // The same number, not merely a close one.
    QCOMPARE(seeks.toArray().at(0).toArray().at(1).toDouble(), seconds);
}

// The player's API never came (offline, or not yet): pausing and resuming the web player, as every streamed
// song does, leaves no script error in the log.
void tst_YouTubePlaybackPage::pauseAndResumeBeforeThereIsAPlayer()
{
    // With the API script missing, the page never gets a player.
    m_server.route(QStringLiteral("/iframe_api"), {404, {}, {}, 0, false});
    // Built at the default interval.
    watch(new YouTubePlaybackController(new WebEnginePage, m_config));
    QSignalSpy loaded(m_controller->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));
    // The result of settle is not checked; the QCOMPARE below shows the request count.
    settle([&] { return m_server.requestsTo(QStringLiteral("/iframe_api")).size() == 1; });
    QCOMPARE(m_server.requestsTo(QStringLiteral("/iframe_api")).size(), 1);

    // The page's console reaches the log in the "js" category, errors as critical messages.
    static QStringList pageMessages;
    static QtMessageHandler testHandler = nullptr;
    pageMessages.clear();
    // The handler is a captureless lambda, so it reaches the list and the previous handler through
    // statics; every message is still passed on to the previous handler.
    testHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (qstrcmp(context.category, "js") == 0)
            pageMessages.append(message);
        testHandler(type, context, message);
    });
    m_controller->pause();
    m_controller->resume();
    // Scripts run in order: once this answers, both calls have run. The console's messages come in order too:
    // once the mark has come, so has whatever the calls logged.
    const QString mark = QStringLiteral("zz-mark");
    const QVariant done = evaluate(QStringLiteral("console.warn('%1'); 'done'").arg(mark));
    settle([&] { return pageMessages.contains(mark); });
    // The previous handler is put back before any QCOMPARE can end the test.
    qInstallMessageHandler(testHandler);
    QCOMPARE(done, QVariant(QStringLiteral("done")));
    // Only the mark arrived, so pause and resume logged nothing.
    QCOMPARE(pageMessages, QStringList{mark});
}

void tst_YouTubePlaybackPage::callsWaitForTheEmbedPlayer_data()
{
    QTest::addColumn<FakeReply>("api");

    QTest::newRow("script missing") << FakeReply{404, {}, {}, 0, false};
    QTest::newRow("script unreachable") << FakeReply::dropped();
    QTest::newRow("player not ready yet")
        << FakeReply{200, {{"Content-Type", "text/javascript"}}, fakeIframeApiScript(true), 0, false};
}

void tst_YouTubePlaybackPage::callsWaitForTheEmbedPlayer()
{
    QFETCH(FakeReply, api);
    m_server.route(QStringLiteral("/iframe_api"), api);
    watch(new YouTubePlaybackController(new WebEnginePage, m_config, fastPolling));
    QSignalSpy loaded(m_controller->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));

    // Every script native code sends runs without an exception before the player is ready.
    for (const QString &script : {QStringLiteral("player.pauseVideo()"), QStringLiteral("player.playVideo()"),
                                  QStringLiteral("player.seekTo(3.0, true)"), QStringLiteral("loadFennVideo('abc')"),
                                  QStringLiteral("fennSnapshot()")}) {
        // Each script runs inside a try block, so an exception comes back as its text instead of
        // 'ok'.
        QCOMPARE(evaluate(QStringLiteral("(function () { try { %1; return 'ok'; } catch (e) { return String(e); } })()")
                              .arg(script)),
                 QVariant(QStringLiteral("ok")));
    }
    // Only the not-ready row loads the fake API; with a missing or unreachable script the page has
    // no fakeYT and the test ends here.
    if (evaluate(QStringLiteral("window.fakeYT !== undefined")).toBool()) {
        // The calls made before it was ready are not replayed to the player; the video asked for starts.
        evaluate(QStringLiteral("fakeYT.becomeReady()"));
        QVERIFY(settle([&] { return m_events.contains(QStringLiteral("progress 0/200 playing")); }));
        // The first recorded call is skipped. After it only loadVideoById with 'abc' may appear,
        // with no replayed pause, play or seek.
        QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.slice(1)")),
                 QJsonValue(QJsonArray{QJsonArray{QStringLiteral("loadVideoById"), QStringLiteral("abc")}}));
    }
}

void tst_YouTubePlaybackPage::aMissingEmbedScriptFailsEachVideo()
{
    m_server.route(QStringLiteral("/iframe_api"), {404, {}, {}, 0, false});
    watch(new YouTubePlaybackController(new WebEnginePage, m_config, fastPolling));
    QSignalSpy failed(m_controller, &PlaybackBackend::itemFailed);
    QSignalSpy loaded(m_controller->webView(), &WebPage::loadFinished);
    QVERIFY(loaded.wait(15000));

    // Nothing is reported while no video is asked for.
    QVERIFY(awaitSnapshots(5));
    QCOMPARE(m_events, QStringList());

    // With the script missing, the first video fails the item start() returned.
    const quint64 first = m_controller->start(PlaybackItem::video(QStringLiteral("abc")));
    // The result of settle is not checked; the QCOMPARE below shows the count.
    settle([&] { return failed.size() == 1; });
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).value<quint64>(), first);
    // Once per video.
    QVERIFY(awaitSnapshots(5));
    // Five more reads add no second report for the same video.
    QCOMPARE(m_events, QStringList{QStringLiteral("error 5")});

    // A new item fails again on its own.
    const quint64 second = m_controller->start(PlaybackItem::video(QStringLiteral("def")));
    settle([&] { return failed.size() == 2; });
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(1).at(0).value<quint64>(), second);
}

void tst_YouTubePlaybackPage::readsThePageEveryHalfSecondByDefault()
{
    // The page is read every half second; single reads jitter with the engine's messages.
    WebPage *page = m_defaultPace->webView();
    // The video asked for in initTestCase has been loaded.
    QCOMPARE(evaluateJson(QStringLiteral("fakeYT.calls.filter(function (c) { return c[0] === 'loadVideoById'; })"), page),
             QJsonValue(QJsonArray{QJsonArray{QStringLiteral("loadVideoById"), QStringLiteral("abc")}}));
    QVERIFY(settle([&] { return evaluate(QStringLiteral("fakeYT.stateReads.length"), page).toInt() >= 3; }));
    const QJsonArray reads = evaluateJson(QStringLiteral("fakeYT.stateReads"), page).toArray();
    // Mean gap between the first and last recorded reads; for example, reads at 0, 500 and 1000
    // give (1000 - 0) / 2 = 500.
    const double meanInterval = (reads.last().toDouble() - reads.first().toDouble()) / double(reads.size() - 1);
    // Wide bounds around 500 allow for the jitter described above.
    QVERIFY2(meanInterval > 400 && meanInterval < 800, qPrintable(QString::number(meanInterval)));
}

ZZ_WEBENGINE_TEST_MAIN(tst_YouTubePlaybackPage)
#include "tst_YouTubePlaybackPage.moc"
