/*
 * Unit tests for YouTubePlaybackController driven through FakeWebPage, which records every script
 * the controller sends and holds each snapshot read until the test calls its callback. Because of
 * this, the test decides both what each poll answers and when. makeLoadedController builds a
 * controller that polls every 2 ms, records its progress, ended and errorOccurred signals as text
 * in m_events, and reports the page as loaded. answerOnePoll then feeds one snapshot map to the
 * newest pending read. Tests compare the sent scripts and the recorded event strings against
 * expected lists, and cleanup deletes whatever controller the QPointer still holds.
 */
#include "platform/ServiceConfig.h"
#include "platform/WebPage.h"
#include "playback/YouTubePlaybackController.h"

#include "TestMain.h"
#include "Settle.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

// The exact text a snapshot read must have. FakeWebPage compares whole strings, so any other
// script is recorded as an ordinary command instead of being held.
const QString snapshotScript = QStringLiteral("fennSnapshot()");

// A page that records the scripts it is given and holds snapshot reads until the test answers them.
class FakeWebPage : public WebPage
{
    Q_OBJECT
public:
    using WebPage::WebPage;

    // Keeps only the last html and base URL but counts every load, so a test can check that
    // construction loaded the page exactly once.
    void setHtml(const QString &html, const QUrl &baseUrl) override
    {
        this->html = html;
        this->baseUrl = baseUrl;
        ++loads;
    }

    // Snapshot reads are neither run nor answered here. Their callbacks queue in heldSnapshots
    // until a test calls one, and they stay out of scripts, so script comparisons see only
    // commands.
    void runJavaScript(const QString &script, ResultCallback callback) override
    {
        if (script == snapshotScript) {
            ++snapshotRequests;
            heldSnapshots.append(callback);
            return;
        }
        scripts.append(script);
    }

    // Counts calls instead of starting anything; tests compare opens with zero to show that
    // nothing before play() asked for the engine.
    void open() override { ++opens; }
    // Like a page whose engine starts only when opened.
    bool isOpen() const override { return !startsClosed || opens > 0; }
    // While false, isOpen() is true from the start; when set true, the page reads as closed until
    // open() has been called once.
    bool startsClosed = false;

    QString html;
    QUrl baseUrl;
    int loads = 0;
    int opens = 0;
    QStringList scripts;
    int snapshotRequests = 0;
    // Pending snapshot callbacks in request order; the newest is last, which answerOnePoll relies
    // on.
    QList<ResultCallback> heldSnapshots;
};

// Builds the map a snapshot read answers with, leaving out each key whose QVariant is invalid, so
// passing QVariant() models a missing field. The default error of 0 is expected to mean no error:
// the "playing" row of readsOneSnapshot reports progress only.
QVariantMap snapshot(const QVariant &position, const QVariant &duration, const QVariant &state,
                     const QVariant &error = 0)
{
    QVariantMap map;
    if (position.isValid())
        map.insert(QStringLiteral("position"), position);
    if (duration.isValid())
        map.insert(QStringLiteral("duration"), duration);
    if (state.isValid())
        map.insert(QStringLiteral("state"), state);
    if (error.isValid())
        map.insert(QStringLiteral("error"), error);
    return map;
}

// Fixed position 12.5 and duration 200 with error 0, so atState(1), for example, is expected to
// record "progress 12.5/200 playing".
QVariantMap atState(int state)
{
    return snapshot(12.5, 200, state);
}

} // namespace

class tst_YouTubePlaybackController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsThePageFromTheConfiguredOrigins();
    void startsOnlyOnceThePageHasLoaded();
    void asksForThePageOnlyWhenAVideoIsToPlay();
    void pollsOnlyOnceThePageRuns();
    void escapesTheIdentifier_data();
    void escapesTheIdentifier();
    void writesSeekSeconds_data();
    void writesSeekSeconds();
    void pauseAndResume();
    void readsOneSnapshot_data();
    void readsOneSnapshot();
    void reportsTheEndOncePerEndedVideo_data();
    void reportsTheEndOncePerEndedVideo();
    void newVideoHoldsBackThePreviousEnd();
    void dropsSnapshotsTakenBeforePlay();
    void itemFailsOnce_data();
    void itemFailsOnce();
    void endedCallbackMayStartTheNextVideo();
    void callbackMayDeleteTheController_data();
    void callbackMayDeleteTheController();

private:
    // A controller over a fresh fake page, already loaded, polling every few milliseconds.
    void makeLoadedController();
    // Lets one poll happen and answers it.
    void answerOnePoll(const QVariant &value);

    // Set once in initTestCase and shared by every controller the tests build.
    ServiceConfig m_config;
    // A QPointer, so cleanup's delete does nothing once a test's own callback has deleted the
    // controller.
    QPointer<YouTubePlaybackController> m_controller;
    // The tests never delete the page: cleanup only sets this to null.
    FakeWebPage *m_page = nullptr;
    QStringList m_events;
};

void tst_YouTubePlaybackController::initTestCase()
{
    // Two different ports keep the page's base URL and the embed script's source apart in
    // loadsThePageFromTheConfiguredOrigins.
    m_config.webPlayerOrigin = QStringLiteral("http://127.0.0.1:9");
    m_config.embedOrigin = QStringLiteral("http://127.0.0.1:8");
}

void tst_YouTubePlaybackController::init()
{
    m_events.clear();
}

void tst_YouTubePlaybackController::cleanup()
{
    // Deleting a null QPointer does nothing. This covers tests that built their controller on the
    // stack and tests whose callback already deleted it.
    delete m_controller;
    m_page = nullptr;
}

void tst_YouTubePlaybackController::makeLoadedController()
{
    m_page = new FakeWebPage;
    // A 2 ms interval lets settle() see a fresh poll request almost at once.
    m_controller = new YouTubePlaybackController(m_page, m_config, std::chrono::milliseconds(2));
    // QString::arg(double) uses the 'g' format, which drops trailing zeros, so a duration of 200
    // reads as "200" and 12.5 as "12.5".
    connect(m_controller, &YouTubePlaybackController::progress, this, [this](double position, double duration, bool playing) {
        m_events.append(QStringLiteral("progress %1/%2 %3")
                            .arg(position)
                            .arg(duration)
                            .arg(playing ? QStringLiteral("playing") : QStringLiteral("paused")));
    });
    connect(m_controller, &YouTubePlaybackController::ended, this, [this] { m_events.append(QStringLiteral("ended")); });
    connect(m_controller, &YouTubePlaybackController::errorOccurred, this,
            [this](int code) { m_events.append(QStringLiteral("error %1").arg(code)); });
    // Reports the load before any video is asked for, so each test starts from a loaded page with
    // no scripts sent.
    emit m_page->loadFinished(true);
}

void tst_YouTubePlaybackController::answerOnePoll(const QVariant &value)
{
    // Reads asked for before now may predate a play(): a fresh one is answered, the others are forgotten.
    m_page->heldSnapshots.clear();
    // Waits until the timer has asked for another read. The newest callback is answered and any
    // reads queued meanwhile are dropped unanswered.
    QVERIFY(settle([&] { return !m_page->heldSnapshots.isEmpty(); }));
    const WebPage::ResultCallback callback = m_page->heldSnapshots.takeLast();
    m_page->heldSnapshots.clear();
    // Nothing after this call uses m_page, so a callback that deletes the controller and nulls
    // m_page is safe to run here. The events the answer causes are checked right after this
    // returns.
    callback(value);
}

void tst_YouTubePlaybackController::loadsThePageFromTheConfiguredOrigins()
{
    auto *page = new FakeWebPage;
    // The load is checked right after construction, with no event loop turn, so the constructor
    // itself must load the page.
    YouTubePlaybackController controller(page, m_config, std::chrono::milliseconds(500));

    QCOMPARE(page->loads, 1);
    // The configured origin gains a trailing slash as the page's base URL.
    QCOMPARE(page->baseUrl, QUrl(QStringLiteral("http://127.0.0.1:9/")));
    // The embed script comes from the other origin and carries an onerror handler, so a failed
    // script load reaches the page.
    QVERIFY2(page->html.contains(
                 QStringLiteral("<script src=\"http://127.0.0.1:8/iframe_api\" onerror=\"embedScriptFailed()\"></script>")),
             qPrintable(page->html));
    QVERIFY(page->html.startsWith(QStringLiteral("<!DOCTYPE html>")));
}

// The browser engine behind the page starts only when asked: pausing, seeking or resuming nothing must not
// start it, the first video must.
void tst_YouTubePlaybackController::asksForThePageOnlyWhenAVideoIsToPlay()
{
    auto *page = new FakeWebPage;
    YouTubePlaybackController controller(page, m_config, std::chrono::milliseconds(2));
    controller.pause();
    controller.release();
    controller.seek(3);
    controller.resume();
    // The wait gives the 2 ms timer several ticks; none of the calls above may open the page.
    QTest::qWait(10);
    QCOMPARE(page->opens, 0);

    controller.play(QStringLiteral("first"));
    // The first play opens the page, but its video script waits for loadFinished.
    QVERIFY(page->opens >= 1);
    QCOMPARE(page->scripts.filter(QStringLiteral("loadFennVideo")), QStringList());
    emit page->loadFinished(true);
    // The video asked for before the load is scripted as soon as the load succeeds.
    QCOMPARE(page->scripts.filter(QStringLiteral("loadFennVideo")), QStringList{QStringLiteral("loadFennVideo('first')")});
}

void tst_YouTubePlaybackController::startsOnlyOnceThePageHasLoaded()
{
    auto *page = new FakeWebPage;
    YouTubePlaybackController controller(page, m_config, std::chrono::milliseconds(2));

    QSignalSpy failed(&controller, &PlaybackBackend::itemFailed);
    controller.play(QStringLiteral("first"));
    // start() returns an id for the item. Of the two videos asked for before the load, only this
    // last one may be started.
    const quint64 second = controller.start(PlaybackItem::video(QStringLiteral("second")));
    // The page has no player to pause, resume or seek yet.
    controller.pause();
    controller.resume();
    controller.seek(4.0);
    // A failed load must not send the queued video or let the earlier pause, resume and seek
    // through.
    emit page->loadFinished(false);
    // A page that failed to load is neither scripted nor read: a short fixed wait lets the timer tick.
    QTest::qWait(30);
    QCOMPARE(page->scripts, QStringList());
    QCOMPARE(page->snapshotRequests, 0); // the timer ticks, but an unloaded page is not read

    // A later successful load sends only the last video asked for, and none of the player
    // commands.
    emit page->loadFinished(true);
    QCOMPARE(page->scripts, QStringList{QStringLiteral("loadFennVideo('second')")});
    QVERIFY(settle([&] { return page->snapshotRequests > 0; }));
    // The video started by the load is the item start() named: its reports carry that id.
    page->heldSnapshots.clear();
    QVERIFY(settle([&] { return !page->heldSnapshots.isEmpty(); }));
    // A snapshot with an error field fails the item that start() returned.
    page->heldSnapshots.takeLast()(snapshot(0, 0, -1, 5));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).value<quint64>(), second);

    // Once the page has loaded, play() scripts the video at once.
    controller.play(QStringLiteral("third"));
    QCOMPARE(page->scripts,
             (QStringList{QStringLiteral("loadFennVideo('second')"), QStringLiteral("loadFennVideo('third')")}));
}

void tst_YouTubePlaybackController::pollsOnlyOnceThePageRuns()
{
    auto *page = new FakeWebPage;
    page->startsClosed = true;
    YouTubePlaybackController controller(page, m_config, std::chrono::milliseconds(2));
    // The page is loaded but still closed, so the timer must not read it.
    emit page->loadFinished(true);
    // An idle window with no song for the web player wakes for nothing.
    QTest::qWait(30);
    QCOMPARE(page->snapshotRequests, 0);
    // play() opens the page, and polling begins after that.
    controller.play(QStringLiteral("first"));
    QVERIFY(settle([&] { return page->snapshotRequests > 0; }));
}

void tst_YouTubePlaybackController::escapesTheIdentifier_data()
{
    QTest::addColumn<QString>("videoID");
    QTest::addColumn<QString>("script");

    // Letters, digits, underscore and hyphen pass through unchanged.
    QTest::newRow("plain") << QStringLiteral("aZ09_-aZ09_") << QStringLiteral("loadFennVideo('aZ09_-aZ09_')");
    QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("loadFennVideo('it\\'s')");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("loadFennVideo('a\\\\b')");
    // The backslashes are doubled first, so the quote's own backslash stays single.
    QTest::newRow("backslash then quote")
        << QStringLiteral("\\'") << QStringLiteral("loadFennVideo('\\\\\\'')");
    // An id that ends the string literal and adds its own statements must stay one quoted
    // argument.
    QTest::newRow("breaking out") << QStringLiteral("x'); alert(1); ('")
                                  << QStringLiteral("loadFennVideo('x\\'); alert(1); (\\'')");
    // Only single quotes delimit the argument, so a double quote is left as it is.
    QTest::newRow("double quote kept") << QStringLiteral("a\"b") << QStringLiteral("loadFennVideo('a\"b')");
}

void tst_YouTubePlaybackController::escapesTheIdentifier()
{
    QFETCH(QString, videoID);
    QFETCH(QString, script);

    makeLoadedController();
    m_controller->play(videoID);
    // A loaded controller sends nothing before play, so the list holds only the load script.
    QCOMPARE(m_page->scripts, QStringList{script});
}

void tst_YouTubePlaybackController::writesSeekSeconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("script");

    // A whole number keeps its ".0", so 90 is written as 90.0.
    QTest::newRow("whole") << 90.0 << QStringLiteral("player.seekTo(90.0, true)");
    QTest::newRow("zero") << 0.0 << QStringLiteral("player.seekTo(0.0, true)");
    QTest::newRow("half") << 12.5 << QStringLiteral("player.seekTo(12.5, true)");
    QTest::newRow("tenth") << 0.1 << QStringLiteral("player.seekTo(0.1, true)");
    // Sixteen significant digits, the shortest form that reads back to the same double.
    QTest::newRow("third") << 1.0 / 3.0 << QStringLiteral("player.seekTo(0.3333333333333333, true)");
    // 0.1 + 0.2 is not exactly 0.3 in binary; the shortest form that reads back to it needs
    // seventeen digits.
    QTest::newRow("sum off by one ulp") << 0.1 + 0.2 << QStringLiteral("player.seekTo(0.30000000000000004, true)");
    QTest::newRow("large whole") << 100000.0 << QStringLiteral("player.seekTo(100000.0, true)");
    QTest::newRow("hours") << 3600.25 << QStringLiteral("player.seekTo(3600.25, true)");
    // Written in fixed notation, never with an exponent: 1e-7 becomes 0.0000001.
    QTest::newRow("tiny") << 1e-7 << QStringLiteral("player.seekTo(0.0000001, true)");
    // A negative value is passed on unchanged.
    QTest::newRow("negative") << -5.0 << QStringLiteral("player.seekTo(-5.0, true)");
}

void tst_YouTubePlaybackController::writesSeekSeconds()
{
    QFETCH(double, seconds);
    QFETCH(QString, script);

    // A decimal comma must not leak into the script.
    const QLocale previous;
    // German is the default locale only while the controller is built and seeks. It is restored
    // before the comparisons, so a failure cannot leave it set for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    makeLoadedController();
    m_controller->seek(seconds);
    QLocale::setDefault(previous);

    QCOMPARE(m_page->scripts, QStringList{script});
    // Reads back as the same number.
    const QString number = script.mid(14, script.size() - 14 - 7);
    QCOMPARE(number.toDouble(), seconds);
}

void tst_YouTubePlaybackController::pauseAndResume()
{
    makeLoadedController();
    m_controller->pause();
    m_controller->resume();
    // NaN and infinity are expected to send no script at all: only the pause and play commands
    // appear.
    m_controller->seek(std::numeric_limits<double>::quiet_NaN());
    m_controller->seek(std::numeric_limits<double>::infinity());

    QCOMPARE(m_page->scripts, (QStringList{QStringLiteral("player.pauseVideo()"), QStringLiteral("player.playVideo()")}));
}

void tst_YouTubePlaybackController::readsOneSnapshot_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("events");

    const QString playing = QStringLiteral("progress 12.5/200 playing");
    const QString paused = QStringLiteral("progress 12.5/200 paused");

    QTest::newRow("playing") << QVariant(atState(1)) << QStringList{playing};
    QTest::newRow("paused") << QVariant(atState(2)) << QStringList{paused};
    // Every state other than 1 counts as paused, and state 0 also emits ended after its progress.
    QTest::newRow("buffering") << QVariant(atState(3)) << QStringList{paused};
    QTest::newRow("unstarted") << QVariant(atState(-1)) << QStringList{paused};
    QTest::newRow("ended") << QVariant(atState(0)) << QStringList{paused, QStringLiteral("ended")};
    // Integers convert like doubles; arg prints 7 and 180 without decimals.
    QTest::newRow("whole numbers as integers")
        << QVariant(snapshot(7, 180, 1)) << QStringList{QStringLiteral("progress 7/180 playing")};
    QTest::newRow("no duration") << QVariant(snapshot(12.5, QVariant(), 1))
                                 << QStringList{QStringLiteral("progress 12.5/0 playing")};
    // Text is not converted to a number: position and duration both read as 0, while state 1 still
    // counts as playing.
    QTest::newRow("texts are not numbers")
        << QVariant(snapshot(QStringLiteral("12.5"), QStringLiteral("200"), 1))
        << QStringList{QStringLiteral("progress 0/0 playing")};
    // A state is recognized only as a whole number. Missing, text, bool or 1.5 all give paused and
    // never ended, even "0" as text.
    QTest::newRow("no state") << QVariant(snapshot(12.5, 200, QVariant())) << QStringList{paused};
    QTest::newRow("state as text") << QVariant(snapshot(12.5, 200, QStringLiteral("0"))) << QStringList{paused};
    QTest::newRow("state as true") << QVariant(snapshot(12.5, 200, true)) << QStringList{paused};
    QTest::newRow("fractional state") << QVariant(snapshot(12.5, 200, 1.5)) << QStringList{paused};
    // An error replaces the progress report of that snapshot, even in the ended state, so no ended
    // follows.
    QTest::newRow("error while playing") << QVariant(snapshot(12.5, 200, 1, 150)) << QStringList{QStringLiteral("error 150")};
    QTest::newRow("error while ended") << QVariant(snapshot(12.5, 200, 0, 2)) << QStringList{QStringLiteral("error 2")};
    // An error sent as a double is reported as an integer code.
    QTest::newRow("error as double") << QVariant(snapshot(12.5, 200, 1, 101.0))
                                     << QStringList{QStringLiteral("error 101")};
    // An error sent as text is ignored, and the snapshot is read as if it had none.
    QTest::newRow("error as text") << QVariant(snapshot(12.5, 200, 1, QStringLiteral("150"))) << QStringList{playing};
    QTest::newRow("no error field") << QVariant(snapshot(12.5, 200, 1, QVariant())) << QStringList{playing};
    // An answer that is not a map produces no signal at all.
    QTest::newRow("null") << QVariant() << QStringList();
    QTest::newRow("a list") << QVariant(QVariantList{12.5, 200, 1, 0}) << QStringList();
    QTest::newRow("a number") << QVariant(1) << QStringList();
}

void tst_YouTubePlaybackController::readsOneSnapshot()
{
    QFETCH(QVariant, value);
    QFETCH(QStringList, events);

    makeLoadedController();
    answerOnePoll(value);
    QCOMPARE(m_events, events);
}

void tst_YouTubePlaybackController::reportsTheEndOncePerEndedVideo_data()
{
    QTest::addColumn<QList<int>>("states");
    // What each poll reported: "p" progress, "pe" progress and then the end.
    QTest::addColumn<QStringList>("reports");

    // Only the poll that first sees state 0 after another state reports the end; later ended polls
    // give progress only.
    QTest::newRow("stays ended") << QList<int>{1, 0, 0, 0, 0} << QStringList{"p", "pe", "p", "p", "p"};
    QTest::newRow("ended at the first poll") << QList<int>{0, 0} << QStringList{"pe", "p"};
    QTest::newRow("played again and ended again")
        << QList<int>{1, 0, 0, 1, 1, 0, 0} << QStringList{"p", "pe", "p", "p", "p", "pe", "p"};
    // A pause in between counts as leaving the end, so the next 0 ends again.
    QTest::newRow("paused at the end and ended again") << QList<int>{0, 2, 0} << QStringList{"pe", "p", "pe"};
    QTest::newRow("never ends") << QList<int>{1, 2, 3, 1} << QStringList{"p", "p", "p", "p"};
}

void tst_YouTubePlaybackController::reportsTheEndOncePerEndedVideo()
{
    QFETCH(QList<int>, states);
    QFETCH(QStringList, reports);

    makeLoadedController();
    m_controller->play(QStringLiteral("a"));
    // One buffering answer first, so the page has shown a state other than ended for "a" before
    // the listed states begin.
    answerOnePoll(atState(3));
    QStringList seen;
    for (int state : states) {
        m_events.clear();
        answerOnePoll(atState(state));
        QString report;
        for (const QString &event : std::as_const(m_events))
            report += event.startsWith(QStringLiteral("progress")) ? QLatin1Char('p') : event.at(0);
        seen.append(report);
    }
    QCOMPARE(seen, reports);
}

void tst_YouTubePlaybackController::newVideoHoldsBackThePreviousEnd()
{
    makeLoadedController();
    m_controller->play(QStringLiteral("a"));
    answerOnePoll(snapshot(199.5, 200, 1));
    answerOnePoll(snapshot(200, 200, 0));
    QCOMPARE(m_events, (QStringList{QStringLiteral("progress 199.5/200 playing"),
                                    QStringLiteral("progress 200/200 paused"), QStringLiteral("ended")}));

    // The page still shows the ended "a" after this call.
    m_controller->play(QStringLiteral("b"));
    m_events.clear();
    // The page still shows the end of "a".
    answerOnePoll(snapshot(200, 200, 0));
    answerOnePoll(snapshot(200, 200, 0));
    QCOMPARE(m_events, QStringList());
    // Errors are not held back.
    answerOnePoll(snapshot(200, 200, 0, 100));
    QCOMPARE(m_events, QStringList{QStringLiteral("error 100")});

    // The first state other than ended lets the snapshots of "b" through. It reports progress 0/0
    // while buffering, and "b"'s own end is reported later.
    answerOnePoll(snapshot(0, 0, 3));
    answerOnePoll(snapshot(1.5, 180, 1));
    answerOnePoll(snapshot(180, 180, 0));
    QCOMPARE(m_events, (QStringList{QStringLiteral("error 100"), QStringLiteral("progress 0/0 paused"),
                                    QStringLiteral("progress 1.5/180 playing"),
                                    QStringLiteral("progress 180/180 paused"), QStringLiteral("ended")}));
}

void tst_YouTubePlaybackController::dropsSnapshotsTakenBeforePlay()
{
    makeLoadedController();
    m_controller->play(QStringLiteral("a"));
    answerOnePoll(atState(1));
    m_events.clear();

    // A read of the page is under way when the next video starts; it describes "a".
    m_page->heldSnapshots.clear();
    QVERIFY(settle([&] { return !m_page->heldSnapshots.isEmpty(); }));
    // This read is taken before play("b") and answered after it, so the controller must tell that
    // it predates the new video.
    const WebPage::ResultCallback late = m_page->heldSnapshots.takeLast();
    m_controller->play(QStringLiteral("b"));
    late(snapshot(99, 200, 1));
    QCOMPARE(m_events, QStringList());

    // And so it did not count as the page having left the end of "a".
    answerOnePoll(snapshot(200, 200, 0));
    QCOMPARE(m_events, QStringList());
    // Only a read taken after play() and showing a state other than ended releases progress for
    // "b".
    answerOnePoll(snapshot(0.5, 180, 1));
    QCOMPARE(m_events, QStringList{QStringLiteral("progress 0.5/180 playing")});
}

void tst_YouTubePlaybackController::itemFailsOnce_data()
{
    // Each step is "start <name>" or the error code of one snapshot ("0": none).
    QTest::addColumn<QStringList>("steps");
    // The items that failed, in order, each with the detail of its first error.
    QTest::addColumn<QStringList>("failures");

    // Repeated errors of one item are reported once.
    QTest::newRow("the same error in two snapshots") << QStringList{"start a", "150", "150"}
                                                     << QStringList{"a: web player error 150"};
    QTest::newRow("a second error of the same item")
        << QStringList{"start a", "5", "0", "100"} << QStringList{"a: web player error 5"};
    // A new start() resets this, so "b" fails with its first error after the start.
    QTest::newRow("the next item fails on its own")
        << QStringList{"start a", "150", "start b", "150", "101"}
        << QStringList{"a: web player error 150", "b: web player error 150"};
}

void tst_YouTubePlaybackController::itemFailsOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, failures);

    makeLoadedController();
    QHash<quint64, QString> names;
    QStringList seen;
    connect(m_controller, &PlaybackBackend::itemFailed, this,
            [&](quint64 item, const QString &detail) { seen.append(names.value(item) + QStringLiteral(": ") + detail); });
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(QStringLiteral("start "))) {
            const QString name = step.mid(6);
            names.insert(m_controller->start(PlaybackItem::video(name)), name);
        } else {
            // Position 1, duration 200, state 1, with the step's number as the error; "0" stands
            // for no error.
            answerOnePoll(snapshot(1, 200, 1, step.toInt()));
        }
    }
    QCOMPARE(seen, failures);
}

void tst_YouTubePlaybackController::endedCallbackMayStartTheNextVideo()
{
    makeLoadedController();
    m_controller->play(QStringLiteral("a"));
    // The recording receiver of makeLoadedController() comes first; this one starts the next video.
    connect(m_controller, &YouTubePlaybackController::ended, this, [this] { m_controller->play(QStringLiteral("b")); });

    answerOnePoll(atState(1));
    // The first ended answer calls play("b") from inside the ended signal. The later ended answers
    // still describe "a" and must not end again.
    answerOnePoll(atState(0));
    answerOnePoll(atState(0));
    answerOnePoll(atState(0));
    QCOMPARE(m_events.count(QStringLiteral("ended")), 1);
    // The video started from within the signal was still scripted.
    QCOMPARE(m_page->scripts.last(), QStringLiteral("loadFennVideo('b')"));
}

void tst_YouTubePlaybackController::callbackMayDeleteTheController_data()
{
    QTest::addColumn<QString>("deletingCallback");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("events");

    // A controller deleted inside progress must not go on to emit ended, even though the snapshot
    // is ended.
    QTest::newRow("progress") << QStringLiteral("progress") << QVariant(atState(0))
                              << QStringList{QStringLiteral("progress")};
    // Deleted inside ended, after the progress that came before it.
    QTest::newRow("ended") << QStringLiteral("ended") << QVariant(atState(0))
                           << QStringList{QStringLiteral("progress"), QStringLiteral("ended")};
    // A snapshot with an error emits only errorOccurred.
    QTest::newRow("error") << QStringLiteral("error") << QVariant(snapshot(1, 2, 1, 5))
                           << QStringList{QStringLiteral("error")};
}

void tst_YouTubePlaybackController::callbackMayDeleteTheController()
{
    QFETCH(QString, deletingCallback);
    QFETCH(QVariant, value);
    QFETCH(QStringList, events);

    m_page = new FakeWebPage;
    m_controller = new YouTubePlaybackController(m_page, m_config, std::chrono::milliseconds(2));
    // The receivers' captured state lives in their connections, which go with the controller.
    auto record = [this, deletingCallback](const QString &name) {
        m_events.append(name);
        if (name == deletingCallback) {
            // Deletes the controller from inside its own signal; the QPointer then reads null.
            delete m_controller;
            m_page = nullptr;
        }
    };
    connect(m_controller, &YouTubePlaybackController::progress, this, [record] { record(QStringLiteral("progress")); });
    connect(m_controller, &YouTubePlaybackController::ended, this, [record] { record(QStringLiteral("ended")); });
    connect(m_controller, &YouTubePlaybackController::errorOccurred, this, [record] { record(QStringLiteral("error")); });
    emit m_page->loadFinished(true);

    // The deletion happens inside this call; the checks below show nothing further was emitted.
    answerOnePoll(value);
    QVERIFY(m_controller.isNull());
    QCOMPARE(m_events, events);
}

ZZ_TEST_MAIN(tst_YouTubePlaybackController)
#include "tst_YouTubePlaybackController.moc"
