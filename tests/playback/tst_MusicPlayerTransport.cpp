/*
 * Tests MusicPlayer's transport decisions on scripted backends from BackendHarness, where each
 * backend logs the calls it receives as strings such as "start …", "pause", "resume", "seek N" and
 * "release". The tests drive toggle, seek, next and previous, the end of a song, the sleep timer
 * and stop(), then compare the player's track, queue, position and play state with the backends'
 * logs. When a transport handler is set, each user command is offered to it first; returning true
 * takes the command over and leaves both backends untouched. The sleep timer runs on the harness's
 * controllable clock, advanced by hand, with QTest::qWait(0) letting the resulting events run.
 */
#include "playback/MusicPlayer.h"

#include "BackendHarness.h"
#include "Settle.h"
#include "TestMain.h"

#include <QSignalSpy>

#include <climits>
#include <cmath>

// Transport, the end of a song, the sleep timer and stop() on scripted backends: what the player decides
// and what it asks of each engine. The real engines' part is tst_MusicPlayerEngines'.

using namespace std::chrono_literals;

// Lets TransportCommand travel in a QVariant.
Q_DECLARE_METATYPE(TransportCommand)

namespace {

// Chooses which scripted backend a test drives and reads.
enum class Engine { Platform, Web };

// In sleepTimer settings, mapped to std::nullopt, which cancels the timer.
constexpr int cancel = INT_MIN;

// The platform item's time reports, sooner than the application's, for tests that wait for one.
constexpr std::chrono::milliseconds reportPeriod = 10ms;

// Text in the same form as the backends' logs, so offered and executed commands compare alike.
// arg(double) gives "20.5" for 20.5 and "0" for 0.
QString describe(const TransportCommand &control)
{
    switch (control.kind) {
    case TransportCommand::Kind::Play:
        return QStringLiteral("play");
    case TransportCommand::Kind::Pause:
        return QStringLiteral("pause");
    case TransportCommand::Kind::Next:
        return QStringLiteral("next");
    case TransportCommand::Kind::Previous:
        return QStringLiteral("previous");
    case TransportCommand::Kind::Seek:
        return QStringLiteral("seek %1").arg(control.seconds);
    }
    // Reached only for a kind outside the switch; gives an empty string.
    return {};
}

// Installs a handler that records every command and takes them over or leaves them to the player.
std::shared_ptr<QStringList> recordCommands(MusicPlayer &player, bool take)
{
    // Shared between the handler kept by the player and the caller, so the list stays readable
    // while the handler is installed.
    auto offered = std::make_shared<QStringList>();
    player.setTransportHandler([offered, take](const TransportCommand &control) {
        offered->append(describe(control));
        // true takes the command over; false leaves it to the player.
        return take;
    });
    return offered;
}

// Songs of the engine: songs with an address on the platform backend, catalog songs whose resolution
// fails on the web backend.
QList<Track> songs(Engine engine, int count)
{
    // Platform songs play straight from their address, with no resolution.
    if (engine == Engine::Platform)
        return BackendHarness::addressSongs(count);
    QList<Track> list;
    for (int i = 0; i < count; ++i)
        list.append(BackendHarness::catalogTrack(QStringLiteral("WebSong%1xxx").arg(i), QStringLiteral("Web %1").arg(i)));
    return list;
}

ScriptedBackend &backendOf(BackendHarness &harness, Engine engine)
{
    // Both backends are owned by the harness; the reference lives as long as it does.
    return engine == Engine::Platform ? *harness.platform : *harness.web;
}

// The start of the song on its engine: the address, or the video.
QString startCall(Engine engine, const Track &song)
{
    // For example, "start WebSong0xxx" for the first web song.
    return QStringLiteral("start ") + (engine == Engine::Platform ? song.url.toString() : *song.cloudID);
}

// Plays queue[index] and waits until its engine started it.
bool start(BackendHarness &harness, Engine engine, const QList<Track> &queue, qsizetype index = 0)
{
    // Starts from the given index, in the given queue.
    harness.player->play(queue.at(index), queue);
    ScriptedBackend &backend = backendOf(harness, engine);
    // Waits up to 5 s for the backend's latest call to be this song's start, then checks the play
    // state once.
    return settle([&] { return !backend.calls.isEmpty() && backend.calls.last() == startCall(engine, queue.at(index)); },
                  5000)
        && harness.player->isPlaying();
}

} // namespace

// Lets Engine travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Engine)

class tst_MusicPlayerTransport : public QObject
{
    Q_OBJECT

private slots:
    void toggleFlipsTheEngine_data();
    void toggleFlipsTheEngine();
    void seekMovesThePosition_data();
    void seekMovesThePosition();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void nothingToMoveTo_data();
    void nothingToMoveTo();
    void endOfSong_data();
    void endOfSong();
    void commandsOfferedFirst_data();
    void commandsOfferedFirst();
    void endOfSongOfferedFirst_data();
    void endOfSongOfferedFirst();
    void sleepTimer_data();
    void sleepTimer();
    void sleepTimerOfAbsurdLength();
    void stopEmptiesThePlayer_data();
    void stopEmptiesThePlayer();
    void stopWhileResolvingStartsNothing();
    void viewsReadTheSongAndQueue();
    void toggleWhileTheNextSongResolvesResumesNothing();
    void timeObserverFollowsThePlatformClock();
    void staleReportsChangeNothing();
};

void tst_MusicPlayerTransport::toggleFlipsTheEngine_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("platform") << Engine::Platform;
    QTest::newRow("web") << Engine::Web;
}

void tst_MusicPlayerTransport::toggleFlipsTheEngine()
{
    QFETCH(Engine, engine);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // The backend of the row's engine, whose log shows the pause and resume.
    ScriptedBackend &backend = backendOf(harness, engine);
    QVERIFY(start(harness, engine, songs(engine, 1)));
    // Spies are made after the start, so only the two toggles are counted.
    QSignalSpy flips(&player, &MusicPlayer::isPlayingChanged);
    QSignalSpy nowPlaying(&player, &MusicPlayer::nowPlayingChanged);

    player.toggle();
    QVERIFY(!player.isPlaying());
    QCOMPARE(backend.calls.last(), QStringLiteral("pause"));
    // The latest now-playing notice carries the paused state.
    QVERIFY(!nowPlaying.last().at(0).value<NowPlaying>().playing);

    player.toggle();
    QVERIFY(player.isPlaying());
    QCOMPARE(backend.calls.last(), QStringLiteral("resume"));
    QVERIFY(nowPlaying.last().at(0).value<NowPlaying>().playing);
    // One change per toggle.
    QCOMPARE(flips.size(), 2);
}

void tst_MusicPlayerTransport::seekMovesThePosition_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("position"); // negative: unchanged

    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        // Whole and fractional seconds reach the backend unchanged.
        QTest::addRow("%s", name) << engine << 30.0 << 30.0;
        QTest::addRow("%s, fraction", name) << engine << 42.5 << 42.5;
        // A negative target is clamped to 0 and sent as "seek 0".
        QTest::addRow("%s, before the start", name) << engine << -4.0 << 0.0;
        // NaN and infinity are refused: no backend call, and the position stays at 7 s.
        QTest::addRow("%s, not a number", name) << engine << qQNaN() << -1.0;
        QTest::addRow("%s, infinite", name) << engine << qInf() << -1.0;
        // The length is not a limit: the engine decides what a seek past it means.
        QTest::addRow("%s, past the end", name) << engine << 900.0 << 900.0;
    }
}

void tst_MusicPlayerTransport::seekMovesThePosition()
{
    QFETCH(Engine, engine);
    QFETCH(double, seconds);
    QFETCH(double, position);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // A short report period, so the platform's position is polled quickly.
    player.setTimeReportPeriod(reportPeriod);
    ScriptedBackend &backend = backendOf(harness, engine);
    QVERIFY(start(harness, engine, songs(engine, 1)));
    // The web backend pushes a report (7 s of 200, playing); the platform's position is read by
    // the player's time observer.
    if (engine == Engine::Web)
        backend.report(7, 200, true);
    else
        backend.position = 7;
    SETTLE_COMPARE(player.position(), 7.0);
    // Calls before the seek, to prove a refused seek adds none.
    const QStringList before = backend.calls;

    player.seek(seconds);
    if (position < 0) {
        QCOMPARE(player.position(), 7.0);
        QCOMPARE(backend.calls, before);
        return;
    }
    QCOMPARE(player.position(), position);
    // The backend receives the position the player settled on, so a clamped target shows as "seek
    // 0".
    QCOMPARE(backend.calls.last(), QStringLiteral("seek %1").arg(position));
}

void tst_MusicPlayerTransport::nextAndPrevious_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QList<quint32>>("draws");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");

    const QList<quint32> none;
    // Without shuffle, next and previous step through the queue and wrap at both ends.
    QTest::newRow("next") << 3 << 1 << false << none << true << 2;
    QTest::newRow("previous") << 3 << 1 << false << none << false << 0;
    QTest::newRow("next from the last wraps") << 3 << 2 << false << none << true << 0;
    QTest::newRow("previous from the first wraps") << 3 << 0 << false << none << false << 2;
    // A queue of one: next starts the same song again.
    QTest::newRow("one song, next starts it again") << 1 << 0 << false << none << true << 0;
    // With two songs, shuffle has only the other song to move to.
    QTest::newRow("shuffle of two, previous") << 2 << 0 << true << none << false << 1;
    // harness.draws feeds the numbers the shuffle draws, so the shuffled step is fixed for the
    // test.
    QTest::newRow("shuffle of five, draw 2") << 5 << 2 << true << QList<quint32>{2} << true << 3;
}

void tst_MusicPlayerTransport::nextAndPrevious()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<quint32>, draws);
    QFETCH(bool, forward);
    QFETCH(int, expected);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // Must be set before the next() or previous() that consumes it.
    harness.draws = draws;
    player.setShuffleEnabled(shuffle);
    const QList<Track> queue = songs(Engine::Platform, count);
    QVERIFY(start(harness, Engine::Platform, queue, current));
    // A position away from 0, so the new start must reset it.
    harness.platform->position = 12;
    // A new item every time, even for the same song, is how the tests tell a restart from a
    // resume.
    const quint64 itemBefore = harness.platform->currentItem;

    forward ? player.next() : player.previous();
    QCOMPARE(player.track(), std::optional(queue.at(expected)));
    QCOMPARE(player.queue(), queue);
    // A new start in every case, also of the same song, from its beginning.
    QCOMPARE(harness.platform->currentItem, itemBefore + 1);
    QCOMPARE(harness.platform->calls.last(), startCall(Engine::Platform, queue.at(expected)));
    QVERIFY(player.isPlaying());
    // Every move starts from the beginning.
    QCOMPARE(player.position(), 0.0);
}

void tst_MusicPlayerTransport::nothingToMoveTo_data()
{
    QTest::addColumn<QString>("situation");
    // "none" plays nothing at all before next() and previous().
    QTest::newRow("no song") << "none";
    QTest::newRow("empty queue") << "empty";
    QTest::newRow("song not in the queue") << "elsewhere";
}

void tst_MusicPlayerTransport::nothingToMoveTo()
{
    QFETCH(QString, situation);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // With shuffle on, the shuffled path must also find nothing to move to.
    player.setShuffleEnabled(true);
    const QList<Track> list = songs(Engine::Platform, 3);
    if (situation == "empty")
        player.play(list.at(0), {});
    else if (situation == "elsewhere")
        player.play(list.at(0), {list.at(1), list.at(2)});
    const std::optional<Track> before = player.track();
    // next() and previous() must add no backend call and leave the track as it was.
    const QStringList calls = harness.platform->calls;

    player.next();
    player.previous();
    QCOMPARE(player.track(), before);
    QCOMPARE(harness.platform->calls, calls);
    QVERIFY(harness.bounds.isEmpty());
}

void tst_MusicPlayerTransport::endOfSong_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("repeatMode");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");

    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        // With two songs, repeat modes 0 and 1 both move on from the last song to the first; mode
        // 2 plays the same song again.
        QTest::addRow("%s, repeat 0, middle", name) << engine << 0 << 0 << 1;
        QTest::addRow("%s, repeat 0, last wraps", name) << engine << 0 << 1 << 0;
        QTest::addRow("%s, repeat 1, last wraps", name) << engine << 1 << 1 << 0;
        QTest::addRow("%s, repeat 2, same song again", name) << engine << 2 << 1 << 1;
    }
}

void tst_MusicPlayerTransport::endOfSong()
{
    QFETCH(Engine, engine);
    QFETCH(int, repeatMode);
    QFETCH(int, current);
    QFETCH(int, expected);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedBackend &backend = backendOf(harness, engine);
    // Set before the start so it applies to the end of this song.
    player.setRepeatMode(repeatMode);
    const QList<Track> queue = songs(engine, 2);
    QVERIFY(start(harness, engine, queue, current));
    // The item, to prove repeat mode 2 reuses it rather than starting a new one.
    const quint64 item = backend.currentItem;
    // Places the song at 150 s, so repeating must seek back to 0.
    if (engine == Engine::Web)
        backend.report(150, 150, false);
    else
        backend.position = 150;
    const QStringList calls = backend.calls;

    // The backend reports the end of its current item.
    backend.finish();

    if (repeatMode == 2) {
        // The same item again, from its start, playing.
        QCOMPARE(backend.calls.mid(calls.size()), (QStringList{"seek 0", "resume"}));
        QCOMPARE(backend.currentItem, item);
        QCOMPARE(player.track(), std::optional(queue.at(current)));
        QCOMPARE(player.position(), 0.0);
        QVERIFY(player.isPlaying());
        return;
    }
    // The next song follows once the end has been handled.
    SETTLE_COMPARE(player.track(), std::optional(queue.at(expected)));
    // Plays the expected song again through start(), which checks its engine receives its start
    // call and it plays.
    QVERIFY(start(harness, engine, queue, expected));
}

void tst_MusicPlayerTransport::commandsOfferedFirst_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("paused"); // paused before the command
    QTest::addColumn<bool>("take");
    QTest::addColumn<QString>("offered");

    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        for (const bool take : {true, false}) {
            const char *decision = take ? "taken" : "left";
            // From playing, a toggle is offered as "pause"; from paused, as "play".
            QTest::addRow("%s, pause %s", name, decision) << engine << "toggle" << false << take << "pause";
            QTest::addRow("%s, play %s", name, decision) << engine << "toggle" << true << take << "play";
            // Seek rows offer the target seconds: "seek 20.5".
            QTest::addRow("%s, seek %s", name, decision) << engine << "seek" << false << take << "seek 20.5";
            QTest::addRow("%s, next %s", name, decision) << engine << "next" << false << take << "next";
            QTest::addRow("%s, previous %s", name, decision) << engine << "previous" << false << take << "previous";
        }
    }
}

void tst_MusicPlayerTransport::commandsOfferedFirst()
{
    QFETCH(Engine, engine);
    QFETCH(QString, command);
    QFETCH(bool, paused);
    QFETCH(bool, take);
    QFETCH(QString, offered);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedBackend &backend = backendOf(harness, engine);
    const QList<Track> queue = songs(engine, 3);
    // Starts in the middle of three songs, so next goes to 2 and previous to 0.
    QVERIFY(start(harness, engine, queue, 1));
    // The pause happens before the handler is installed, so it is not recorded.
    if (paused) {
        player.toggle();
        QVERIFY(!player.isPlaying());
    }
    const std::shared_ptr<QStringList> commands = recordCommands(player, take);
    const bool wasPlaying = player.isPlaying();
    // Both backends' logs, since a command that is taken must reach neither.
    const QStringList platformCalls = harness.platform->calls;
    const QStringList webCalls = harness.web->calls;

    if (command == "toggle")
        player.toggle();
    else if (command == "seek")
        player.seek(20.5);
    else if (command == "next")
        player.next();
    else
        player.previous();

    // Exactly one offer for each command, taken or left.
    QCOMPARE(*commands, QStringList{offered});
    if (take) {
        // Taken: song, play state and position are unchanged.
        QCOMPARE(player.track(), std::optional(queue.at(1)));
        QCOMPARE(player.isPlaying(), wasPlaying);
        QCOMPARE(player.position(), 0.0);
        QCOMPARE(harness.platform->calls, platformCalls);
        QCOMPARE(harness.web->calls, webCalls);
        return;
    }
    // Left: the player acts itself, as it does with no handler.
    if (command == "toggle") {
        QCOMPARE(player.isPlaying(), !wasPlaying);
        QCOMPARE(backend.calls.last(), wasPlaying ? QStringLiteral("pause") : QStringLiteral("resume"));
    } else if (command == "seek") {
        QCOMPARE(player.position(), 20.5);
        QCOMPARE(backend.calls.last(), QStringLiteral("seek 20.5"));
    } else {
        // From index 1: next goes to 2, previous to 0.
        QCOMPARE(player.track(), std::optional(queue.at(command == "next" ? 2 : 0)));
    }
}

void tst_MusicPlayerTransport::endOfSongOfferedFirst_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("repeatMode");
    QTest::addColumn<QStringList>("offered");

    // At the end of a song the session is offered "next", or with repeat mode 2, "seek 0" then
    // "play".
    QTest::newRow("platform, next") << Engine::Platform << 0 << QStringList{"next"};
    QTest::newRow("platform, repeat one") << Engine::Platform << 2 << QStringList{"seek 0", "play"};
    QTest::newRow("web, next") << Engine::Web << 0 << QStringList{"next"};
    QTest::newRow("web, repeat one") << Engine::Web << 2 << QStringList{"seek 0", "play"};
}

void tst_MusicPlayerTransport::endOfSongOfferedFirst()
{
    QFETCH(Engine, engine);
    QFETCH(int, repeatMode);
    QFETCH(QStringList, offered);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedBackend &backend = backendOf(harness, engine);
    player.setRepeatMode(repeatMode);
    const QList<Track> queue = songs(engine, 2);
    // Starts the first of two songs.
    QVERIFY(start(harness, engine, queue));
    // Places the song at 60 s, which must stay the player's position after the end.
    if (engine == Engine::Web)
        backend.report(60, 60, false);
    else
        backend.position = 60;
    // The handler takes every command.
    const std::shared_ptr<QStringList> commands = recordCommands(player, true);
    const QStringList calls = backend.calls;

    backend.finish();
    // Taken, the end of the song moves nothing: no backend call, the same track, stopped at 60 s.
    QCOMPARE(*commands, offered);
    QCOMPARE(player.track(), std::optional(queue.at(0)));
    QCOMPARE(backend.calls, calls);
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 60.0);
}

void tst_MusicPlayerTransport::sleepTimer_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QList<int>>("settings"); // minutes, in turn; `cancel` cancels
    QTest::addColumn<int>("stillPlayingAfter"); // minutes the clock moves before the player must still play
    QTest::addColumn<bool>("pauses");

    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        // Zero and negative minutes leave no time to wait, so the pause is immediate.
        QTest::addRow("%s, zero minutes", name) << engine << QList<int>{0} << 0 << true;
        QTest::addRow("%s, negative minutes", name) << engine << QList<int>{-5} << 0 << true;
        QTest::addRow("%s, one minute", name) << engine << QList<int>{1} << 0 << true;
        // The 1-minute timer is replaced by an 8-minute one: still playing at 4 minutes, paused at
        // 8.
        QTest::addRow("%s, replaced by a longer one", name) << engine << QList<int>{1, 8} << 4 << true;
        // Cancelled: 10 minutes pass with no pause and no pending timer.
        QTest::addRow("%s, cancelled", name) << engine << QList<int>{3, cancel} << 10 << false;
        // Cancelled then set to 1 minute: only the last setting counts.
        QTest::addRow("%s, cancelled then set", name) << engine << QList<int>{3, cancel, 1} << 0 << true;
    }
}

void tst_MusicPlayerTransport::sleepTimer()
{
    QFETCH(Engine, engine);
    QFETCH(QList<int>, settings);
    QFETCH(int, stillPlayingAfter);
    QFETCH(bool, pauses);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedBackend &backend = backendOf(harness, engine);
    // Starts before the handler, so the handler records only what happens after it is installed.
    QVERIFY(start(harness, engine, songs(engine, 1)));
    // A session that takes every command: the timer's pause is not one of them.
    const std::shared_ptr<QStringList> commands = recordCommands(player, true);

    // Applies each setting in turn; each one replaces the previous.
    for (const int minutes : settings)
        player.setSleepTimer(minutes == cancel ? std::nullopt : std::optional(minutes));
    if (stillPlayingAfter > 0) {
        // Past the replaced or cancelled timer's minute, which must not pause.
        harness.clock->advance(std::chrono::minutes(stillPlayingAfter));
        // Lets events made due by the clock's advance run before the check.
        QTest::qWait(0);
        QVERIFY(player.isPlaying());
        // Only a timer still to come is pending; a cancelled one is not.
        QCOMPARE(player.sleepTimerPending(), pauses);
    }
    if (!pauses)
        return;
    // Minutes left of the last timer set, counting from the clock's current time. For {1, 8} after
    // 4 minutes, 4 are left; for {0} or {-5}, std::max makes 0.
    const std::chrono::nanoseconds left = std::chrono::minutes(std::max(settings.last(), 0) - stillPlayingAfter);
    if (left > 0s) {
        // A second short of the last timer set, it still plays.
        harness.clock->advance(left - 1s);
        QTest::qWait(0);
        QVERIFY(player.isPlaying());
        // The last second reaches the timer's end.
        harness.clock->advance(1s);
    } else {
        // With nothing left, an advance of zero lets the timer that is already due fire.
        harness.clock->advance(0s);
    }
    SETTLE_VERIFY(!player.isPlaying());
    // Once fired, the timer is no longer pending.
    QVERIFY(!player.sleepTimerPending());
    QCOMPARE(backend.calls.last(), QStringLiteral("pause"));
    // The timer pauses the backend directly; it is never offered to the session.
    QVERIFY(commands->isEmpty());
    // It pauses once: playing again is left alone however long the clock then runs.
    player.setTransportHandler({});
    // Without a handler, the toggle resumes the engine.
    player.toggle();
    // A day later nothing has paused again: the timer fires once.
    harness.clock->advance(std::chrono::hours(24));
    QTest::qWait(0);
    QVERIFY(player.isPlaying());
    QCOMPARE(backend.calls.last(), QStringLiteral("resume"));
}

void tst_MusicPlayerTransport::sleepTimerOfAbsurdLength()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // Plays on the platform backend before setting the timer.
    QVERIFY(start(harness, Engine::Platform, songs(Engine::Platform, 1)));
    // More nanoseconds than a 64-bit count holds: the longest wait, not a wrapped-around short one.
    player.setSleepTimer(INT_MAX);
    // A hundred years later the longest wait has not run out.
    harness.clock->advance(std::chrono::hours(24 * 365 * 100));
    QTest::qWait(0);
    QVERIFY(player.isPlaying());
    QVERIFY(player.sleepTimerPending());
    // Zero replaces the pending timer and pauses at once.
    player.setSleepTimer(0);
    harness.clock->advance(0s);
    SETTLE_VERIFY(!player.isPlaying());
}

void tst_MusicPlayerTransport::stopEmptiesThePlayer_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("platform") << Engine::Platform;
    QTest::newRow("web") << Engine::Web;
}

void tst_MusicPlayerTransport::stopEmptiesThePlayer()
{
    QFETCH(Engine, engine);

    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // A short period, so the platform position comes in quickly.
    player.setTimeReportPeriod(reportPeriod);
    ScriptedBackend &backend = backendOf(harness, engine);
    const QList<Track> queue = songs(engine, 2);
    QVERIFY(start(harness, engine, queue));
    // 95 s of 200, playing, so stop() has a position and duration to reset.
    backend.report(95, 200, true);
    SETTLE_VERIFY(player.position() > 0);
    // Made just before stop(), so exactly one clearing is counted.
    QSignalSpy cleared(&player, &MusicPlayer::nowPlayingCleared);

    player.stop();
    QCOMPARE(player.track(), std::nullopt);
    QVERIFY(player.queue().isEmpty());
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.duration(), 0.0);
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.loading());
    // stop() leaves the playback mode as it was: web for web songs, platform otherwise.
    QCOMPARE(player.isYouTubePlayback(), engine == Engine::Web);
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!backend.playing);
    // Whatever the engine, the web backend's latest call is a pause.
    QCOMPARE(harness.web->calls.last(), QStringLiteral("pause"));
    // Reports of the paused video belong to no song any more.
    backend.report(96, 200, false);
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.duration(), 0.0);

    // Commands still go to the session first; left to the player they find nothing to act on.
    const std::shared_ptr<QStringList> commands = recordCommands(player, false);
    const QStringList platformCalls = harness.platform->calls;
    const QStringList webCalls = harness.web->calls;
    player.toggle();
    player.seek(12);
    player.next();
    player.previous();
    // Stopped, the toggle is offered as a play.
    QCOMPARE(*commands, (QStringList{"play", "seek 12", "next", "previous"}));
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.track(), std::nullopt);
    // Left to the player, with no song, the commands reach neither backend.
    QCOMPARE(harness.platform->calls, platformCalls);
    QCOMPARE(harness.web->calls, webCalls);

    // And the next song plays as from the start.
    QVERIFY(start(harness, engine, queue, 1));
    // Starting again takes the given queue afresh.
    QCOMPARE(player.queue(), queue);
}

void tst_MusicPlayerTransport::stopWhileResolvingStartsNothing()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    const Track song = BackendHarness::catalogTrack(QStringLiteral("StopEarly01"), "Detenida");
    // The resolution gives its stream only after a delay of 20 ms.
    harness.setStream(*song.cloudID, QUrl("http://127.0.0.1:9/song"), 30, {}, 20);

    player.play(song, {song});
    // Waits until the resolution has been asked once, so stop() falls while it runs.
    SETTLE_COMPARE(harness.resolutions->asked.size(), 1);
    player.stop();
    // stop() ends the loading at once rather than when the resolution returns.
    QVERIFY(!player.loading());
    // The finished resolution must start nothing: a fixed wait of three times its delay gives it the chance.
    QTest::qWait(60);
    QCOMPARE(player.track(), std::nullopt);
    QVERIFY(!player.isPlaying());
    // Neither backend ever got an item.
    QCOMPARE(harness.platform->currentItem, 0u);
    QCOMPARE(harness.web->currentItem, 0u);
}

void tst_MusicPlayerTransport::viewsReadTheSongAndQueue()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    // Before anything plays, hasTrack is false and track is a default Track.
    QVERIFY(!player.property("hasTrack").toBool());
    QCOMPARE(player.property("track").value<Track>(), Track());
    // The queue property is a model owned by the player; the same object is kept after stop().
    auto *queue = player.property("queue").value<TrackListModel *>();
    QVERIFY(queue);

    // A view starts a song of a list it shows.
    const QList<Track> list = songs(Engine::Platform, 3);
    TrackListModel shown;
    shown.setTracks(list);
    QSignalSpy trackChanged(&player, &MusicPlayer::trackChanged);
    // Called by name through the meta-object, as a view would call it: the song, and the model of
    // the list that shows it.
    QVERIFY(QMetaObject::invokeMethod(&player, "playFrom", Q_ARG(Track, list.at(1)),
                                      Q_ARG(TrackListModel *, &shown)));
    QCOMPARE(player.property("track").value<Track>(), list.at(1));
    QVERIFY(player.property("hasTrack").toBool());
    // The player's queue takes the shown model's tracks.
    QCOMPARE(queue->tracks(), list);
    // Exactly one trackChanged for the start.
    QCOMPARE(trackChanged.count(), 1);

    // Moving on within the same queue leaves the queue's rows alone.
    QSignalSpy queueRows(queue, &QAbstractItemModel::rowsInserted);
    QSignalSpy queueReset(queue, &QAbstractItemModel::modelReset);
    // Moves within the same queue, from index 1 to 2.
    player.next();
    QCOMPARE(player.property("track").value<Track>(), list.at(2));
    // No row insertions and no reset: the queue model is not rebuilt for a move.
    QCOMPARE(queueRows.count(), 0);
    QCOMPARE(queueReset.count(), 0);

    player.stop();
    QVERIFY(!player.property("hasTrack").toBool());
    // stop() empties the model, but the model object stays the one the views hold.
    QCOMPARE(queue->count(), 0);
    QCOMPARE(player.property("queue").value<TrackListModel *>(), queue);
}

void tst_MusicPlayerTransport::toggleWhileTheNextSongResolvesResumesNothing()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    const Track local = songs(Engine::Platform, 1).first();
    const Track next = BackendHarness::catalogTrack(QStringLiteral("NextSong001"), "Siguiente");
    const QUrl stream("http://127.0.0.1:9/next");
    // The next song's resolution returns its stream after 30 ms, with a length of 30 s.
    harness.setStream(*next.cloudID, stream, 30, {}, 30);
    QVERIFY(start(harness, Engine::Platform, {local, next}));

    player.next();
    // Moving to a song still resolving: loading, not playing.
    QVERIFY(player.loading());
    QVERIFY(!player.isPlaying());
    // The previous song's item is let go, not paused.
    QCOMPARE(harness.platform->calls.last(), QStringLiteral("release"));
    // A toggle while the song loads neither resumes the released item nor adds a call.
    player.toggle();
    QVERIFY(!player.isPlaying());
    QCOMPARE(harness.platform->calls.last(), QStringLiteral("release"));

    // Once resolved, the song starts on its stream and plays.
    SETTLE_VERIFY(!player.loading());
    QVERIFY(player.isPlaying());
    QCOMPARE(player.track(), std::optional(next));
    QCOMPARE(harness.platform->calls.last(), QStringLiteral("start ") + stream.toString());
    // The duration comes from the resolved stream's length.
    QCOMPARE(player.duration(), 30.0);
}

void tst_MusicPlayerTransport::timeObserverFollowsThePlatformClock()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    player.setTimeReportPeriod(reportPeriod);
    QVERIFY(start(harness, Engine::Platform, songs(Engine::Platform, 1)));
    // No length has been reported yet.
    QCOMPARE(player.duration(), 0.0);
    QSignalSpy published(&player, &MusicPlayer::nowPlayingChanged);

    // The platform backend's values are read by the player's time observer, not pushed.
    harness.platform->position = 3.5;
    harness.platform->length = 181;
    SETTLE_COMPARE(player.position(), 3.5);
    QCOMPARE(player.duration(), 181.0);
    // The reported position follows the observed one.
    QCOMPARE(player.reportedPosition(), 3.5);
    QVERIFY(!published.isEmpty());
    // Each observation is also published as now-playing.
    QCOMPARE(published.last().at(0).value<NowPlaying>().position, 3.5);

    // A pause settles the position where the engine stopped, and the observer rests.
    harness.platform->position = 3.75;
    player.toggle();
    // The position from the pause is 3.75 at once, not the last observed 3.5.
    QCOMPARE(player.position(), 3.75);
    // A later engine time that the resting observer must not read.
    harness.platform->position = 9;
    QTest::qWait(5 * int(reportPeriod.count())); // a fixed wait past a few periods: a resting observer reports nothing
    QCOMPARE(player.position(), 3.75);
}

void tst_MusicPlayerTransport::staleReportsChangeNothing()
{
    BackendHarness harness;
    MusicPlayer &player = *harness.player;
    const QList<Track> queue = songs(Engine::Web, 2);
    QVERIFY(start(harness, Engine::Web, queue, 0));
    // The first video's item, used for the late reports below.
    const quint64 oldVideo = harness.web->currentItem;
    player.next();
    QVERIFY(start(harness, Engine::Web, queue, 1));
    harness.web->report(5, 100, true);
    // Reports of the new item count.
    QCOMPARE(player.position(), 5.0);

    // The previous video's late reports: none counts.
    emit harness.web->itemProgress(oldVideo, 80, 90, false);
    // Signals tagged with the old item are ignored: position, duration, play state and track stay
    // those of the new item.
    emit harness.web->itemEnded(oldVideo);
    emit harness.web->itemFailed(oldVideo, QStringLiteral("late"));
    QCOMPARE(player.position(), 5.0);
    QCOMPARE(player.duration(), 100.0);
    QVERIFY(player.isPlaying());
    QCOMPARE(player.track(), std::optional(queue.at(1)));
    // The old item's late failure sets no playback error.
    QCOMPARE(player.playbackError(), std::nullopt);
}

ZZ_TEST_MAIN(tst_MusicPlayerTransport)
#include "tst_MusicPlayerTransport.moc"
