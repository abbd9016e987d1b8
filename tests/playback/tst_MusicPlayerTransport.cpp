#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <climits>
#include <cmath>

using namespace std::chrono_literals;
using Format = AudioFixtures::Format;

Q_DECLARE_METATYPE(TogetherControl)

namespace {

enum class Engine { Platform, Web };

constexpr double longLength = 30.0;
constexpr int cancel = INT_MIN;
constexpr double shortLength = 1.0;

QString describe(const TogetherControl &control)
{
    switch (control.kind) {
    case TogetherControl::Kind::Play:
        return QStringLiteral("play");
    case TogetherControl::Kind::Pause:
        return QStringLiteral("pause");
    case TogetherControl::Kind::Next:
        return QStringLiteral("next");
    case TogetherControl::Kind::Previous:
        return QStringLiteral("previous");
    case TogetherControl::Kind::Seek:
        return QStringLiteral("seek %1").arg(control.seconds);
    }
    return {};
}

// Installs a handler that records every command and takes them over or leaves them to the player.
QStringList *recordCommands(MusicPlayer &player, bool take)
{
    auto *offered = new QStringList;
    player.setTogetherControlHandler([offered, take](const TogetherControl &control) {
        offered->append(describe(control));
        return take;
    });
    return offered;
}

} // namespace

Q_DECLARE_METATYPE(Engine)

class tst_MusicPlayerTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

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
    void toggleWhileTheNextSongResolvesResumesNothing();

private:
    QUrl localFile(const QString &name) const { return QUrl::fromLocalFile(m_dir.filePath(name)); }
    // Songs that play on the engine: local files on the platform player, catalog songs without a stream
    // (they resolve to nothing) on the web player.
    QList<Track> songs(Engine engine, int count, const QString &file = QStringLiteral("long.wav")) const;
    // Plays queue[index] and waits until it sounds.
    bool start(PlayerHarness &harness, Engine engine, const QList<Track> &queue, qsizetype index = 0) const;
    bool sounds(PlayerHarness &harness, Engine engine, const Track &song) const;

    QTemporaryDir m_dir;
};

void tst_MusicPlayerTransport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    QVERIFY(AudioFixtures::write(m_dir.filePath("long.wav"), Format::Wav, longLength));
    QVERIFY(AudioFixtures::write(m_dir.filePath("short.wav"), Format::Wav, shortLength));
}

QList<Track> tst_MusicPlayerTransport::songs(Engine engine, int count, const QString &file) const
{
    QList<Track> list;
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("Canción %1").arg(i);
        list.append(engine == Engine::Platform
                        ? PlayerHarness::addressTrack(localFile(file), title)
                        : PlayerHarness::catalogTrack(QStringLiteral("WebSong%1xxx").arg(i), title));
    }
    return list;
}

bool tst_MusicPlayerTransport::start(PlayerHarness &harness, Engine engine, const QList<Track> &queue,
                                     qsizetype index) const
{
    const Track song = queue.at(index);
    harness.player->play(song, queue);
    return sounds(harness, engine, song);
}

bool tst_MusicPlayerTransport::sounds(PlayerHarness &harness, Engine engine, const Track &song) const
{
    MusicPlayer &player = *harness.player;
    if (player.track() != song)
        return false;
    if (engine == Engine::Platform)
        return QTest::qWaitFor([&] { return harness.media->currentTime() > 0.1 && player.isPlaying(); }, 10000);
    ScriptedWebPage &page = *harness.scriptedPage;
    if (!QTest::qWaitFor([&] { return player.isYouTubePlayback() && page.video == *song.cloudID && page.state == 1; },
                         10000))
        return false;
    // The player has heard from the new video once its reads have been answered.
    const int reads = page.snapshotReads;
    return QTest::qWaitFor([&] { return page.snapshotReads > reads + 2; }) && player.isPlaying();
}

void tst_MusicPlayerTransport::toggleFlipsTheEngine_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("platform") << Engine::Platform;
    QTest::newRow("web") << Engine::Web;
}

void tst_MusicPlayerTransport::toggleFlipsTheEngine()
{
    QFETCH(Engine, engine);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    QVERIFY(start(harness, engine, songs(engine, 1)));
    QSignalSpy flips(&player, &MusicPlayer::isPlayingChanged);

    player.toggle();
    QVERIFY(!player.isPlaying());
    if (engine == Engine::Platform) {
        QVERIFY(!harness.media->isPlaying());
        const double pausedAt = harness.media->currentTime();
        // Paused, the engine must not move: a fixed wait shows that.
        QTest::qWait(400);
        QVERIFY(std::abs(harness.media->currentTime() - pausedAt) < 0.05);
        QVERIFY(std::abs(player.position() - pausedAt) < 0.05);
    } else {
        QCOMPARE(page.scripts.last(), QStringLiteral("player.pauseVideo()"));
        QCOMPARE(page.state, 2);
        // The page's reports agree: a short fixed wait lets a few of them come without undoing the pause.
        QTest::qWait(100);
    }
    QVERIFY(!player.isPlaying());

    player.toggle();
    QVERIFY(player.isPlaying());
    if (engine == Engine::Platform) {
        QVERIFY(harness.media->isPlaying());
        const double resumedAt = player.position();
        QTRY_VERIFY(player.position() > resumedAt + 0.3);
    } else {
        QCOMPARE(page.scripts.last(), QStringLiteral("player.playVideo()"));
        QCOMPARE(page.state, 1);
    }
    // A snapshot read just before a command may still tell the old state once; the platform engine has none.
    if (engine == Engine::Platform)
        QCOMPARE(flips.size(), 2);
    // No late report may undo the resume: a short fixed wait gives one the chance.
    QTest::qWait(100);
    QVERIFY(player.isPlaying());
}

void tst_MusicPlayerTransport::seekMovesThePosition_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("position"); // negative: unchanged
    QTest::addColumn<QString>("script");  // the web player's seek; empty: none

    QTest::newRow("platform") << Engine::Platform << 20.0 << 20.0 << QString();
    QTest::newRow("platform, before the start") << Engine::Platform << -4.0 << 0.0 << QString();
    QTest::newRow("platform, not a number") << Engine::Platform << qQNaN() << -1.0 << QString();
    QTest::newRow("web") << Engine::Web << 30.0 << 30.0 << "player.seekTo(30.0, true)";
    QTest::newRow("web, fraction") << Engine::Web << 42.5 << 42.5 << "player.seekTo(42.5, true)";
    QTest::newRow("web, before the start") << Engine::Web << -1.0 << 0.0 << "player.seekTo(0.0, true)";
    QTest::newRow("web, infinite") << Engine::Web << qInf() << -1.0 << QString();
}

void tst_MusicPlayerTransport::seekMovesThePosition()
{
    QFETCH(Engine, engine);
    QFETCH(double, seconds);
    QFETCH(double, position);
    QFETCH(QString, script);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    QVERIFY(start(harness, engine, songs(engine, 1)));
    if (engine == Engine::Web) {
        page.position = 7;
        QTRY_COMPARE(player.position(), 7.0);
    }
    const QStringList scriptsBefore = page.scripts;

    player.seek(seconds);
    if (position < 0) {
        QVERIFY(player.position() < 8);
        QCOMPARE(page.scripts, scriptsBefore);
        return;
    }
    QCOMPARE(player.position(), position);
    if (engine == Engine::Platform) {
        QTRY_VERIFY(harness.media->currentTime() > position + 0.2);
        QVERIFY(harness.media->currentTime() < position + 2);
        QTRY_VERIFY(player.position() > position + 0.2);
        QVERIFY(player.position() < position + 2);
    } else {
        QCOMPARE(page.scripts.last(), script);
        QCOMPARE(page.position, position);
    }
}

void tst_MusicPlayerTransport::nextAndPrevious_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QList<quint32>>("draws");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<quint32>>("bounds"); // asked of the random source

    const QList<quint32> none;
    QTest::newRow("next") << 3 << 1 << false << none << true << 2 << none;
    QTest::newRow("previous") << 3 << 1 << false << none << false << 0 << none;
    QTest::newRow("next from the last wraps") << 3 << 2 << false << none << true << 0 << none;
    QTest::newRow("previous from the first wraps") << 3 << 0 << false << none << false << 2 << none;
    QTest::newRow("one song, next starts it again") << 1 << 0 << false << none << true << 0 << none;
    QTest::newRow("one song, previous starts it again") << 1 << 0 << false << none << false << 0 << none;
    QTest::newRow("shuffle of two, next") << 2 << 0 << true << none << true << 1 << QList<quint32>{1};
    QTest::newRow("shuffle of two, previous") << 2 << 0 << true << none << false << 1 << QList<quint32>{1};
    QTest::newRow("shuffle of one starts it again") << 1 << 0 << true << none << true << 0 << none;
    // Of five, from the middle: the four others, in order, one per draw.
    for (quint32 draw = 0; draw < 4; ++draw) {
        const int index = draw < 2 ? int(draw) : int(draw) + 1;
        QTest::addRow("shuffle of five, draw %u, next", draw)
            << 5 << 2 << true << QList<quint32>{draw} << true << index << QList<quint32>{4};
        QTest::addRow("shuffle of five, draw %u, previous", draw)
            << 5 << 2 << true << QList<quint32>{draw} << false << index << QList<quint32>{4};
    }
}

void tst_MusicPlayerTransport::nextAndPrevious()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, shuffle);
    QFETCH(QList<quint32>, draws);
    QFETCH(bool, forward);
    QFETCH(int, expected);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    harness.draws = draws;
    player.setShuffleEnabled(shuffle);
    const QList<Track> queue = songs(Engine::Platform, count);
    QVERIFY(start(harness, Engine::Platform, queue, current));
    const quint64 itemBefore = harness.media->currentItem();

    forward ? player.next() : player.previous();
    QCOMPARE(player.track(), std::optional(queue.at(expected)));
    QCOMPARE(player.queue(), queue);
    QTEST(harness.bounds, "bounds");
    // A new start in every case, also of the same song.
    QVERIFY(harness.media->currentItem() > itemBefore);
    QVERIFY(player.isPlaying());
    QCOMPARE(player.position(), 0.0);
    QTRY_VERIFY(player.position() > 0.2);
}

void tst_MusicPlayerTransport::nothingToMoveTo_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no song") << "none";
    QTest::newRow("empty queue") << "empty";
    QTest::newRow("song not in the queue") << "elsewhere";
}

void tst_MusicPlayerTransport::nothingToMoveTo()
{
    QFETCH(QString, situation);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    player.setShuffleEnabled(true);
    const QList<Track> list = songs(Engine::Platform, 3);
    if (situation == "empty")
        player.play(list.at(0), {});
    else if (situation == "elsewhere")
        player.play(list.at(0), {list.at(1), list.at(2)});
    const std::optional<Track> before = player.track();
    const quint64 item = harness.media->currentItem();

    player.next();
    player.previous();
    QCOMPARE(player.track(), before);
    QCOMPARE(harness.media->currentItem(), item);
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

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    player.setRepeatMode(repeatMode);
    const QList<Track> queue = songs(engine, 2, QStringLiteral("short.wav"));
    QVERIFY(start(harness, engine, queue, current));
    const quint64 item = harness.media->currentItem();
    QSignalSpy ended(harness.media, &MediaEngine::itemEnded);

    if (engine == Engine::Platform) {
        QVERIFY(ended.wait(5000));
    } else {
        page.position = 150;
        QTRY_COMPARE(player.position(), 150.0);
        page.end();
    }

    if (repeatMode == 2) {
        if (engine == Engine::Platform) {
            // The same item plays again from its start, to its end once more.
            QTRY_VERIFY(player.isPlaying());
            QVERIFY(ended.wait(5000));
            QCOMPARE(harness.media->currentItem(), item);
        } else {
            QTRY_VERIFY(page.scripts.contains(QStringLiteral("player.playVideo()")));
            const qsizetype seekAt = page.scripts.indexOf(QStringLiteral("player.seekTo(0.0, true)"));
            QVERIFY(seekAt >= 0);
            QVERIFY(seekAt < page.scripts.indexOf(QStringLiteral("player.playVideo()")));
            QTRY_VERIFY(player.isPlaying());
            QTRY_COMPARE(page.state, 1);
            QCOMPARE(player.position(), 0.0);
        }
        QCOMPARE(player.track(), std::optional(queue.at(current)));
        QVERIFY(player.isPlaying());
        return;
    }
    QTRY_COMPARE(player.track(), std::optional(queue.at(expected)));
    QVERIFY(sounds(harness, engine, queue.at(expected)));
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
            QTest::addRow("%s, pause %s", name, decision) << engine << "toggle" << false << take << "pause";
            QTest::addRow("%s, play %s", name, decision) << engine << "toggle" << true << take << "play";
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

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    const QList<Track> queue = songs(engine, 3);
    QVERIFY(start(harness, engine, queue, 1));
    if (paused) {
        player.toggle();
        QVERIFY(!player.isPlaying());
    }
    std::unique_ptr<QStringList> commands(recordCommands(player, take));
    const bool wasPlaying = player.isPlaying();
    const quint64 item = harness.media->currentItem();
    const QStringList scripts = page.scripts;

    if (command == "toggle")
        player.toggle();
    else if (command == "seek")
        player.seek(20.5);
    else if (command == "next")
        player.next();
    else
        player.previous();

    QCOMPARE(*commands, QStringList{offered});
    if (take) {
        QCOMPARE(player.track(), std::optional(queue.at(1)));
        QCOMPARE(player.isPlaying(), wasPlaying);
        QVERIFY(player.position() < 10);
        QCOMPARE(harness.media->currentItem(), item);
        QCOMPARE(harness.media->isPlaying(), engine == Engine::Platform && wasPlaying);
        QCOMPARE(page.scripts, scripts);
        return;
    }
    if (command == "toggle")
        QCOMPARE(player.isPlaying(), !wasPlaying);
    else if (command == "seek")
        QCOMPARE(player.position(), 20.5);
    else
        QCOMPARE(player.track(), std::optional(queue.at(command == "next" ? 2 : 0)));
}

void tst_MusicPlayerTransport::endOfSongOfferedFirst_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("repeatMode");
    QTest::addColumn<QStringList>("offered");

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

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    player.setRepeatMode(repeatMode);
    const QList<Track> queue = songs(engine, 2, QStringLiteral("short.wav"));
    QVERIFY(start(harness, engine, queue));
    std::unique_ptr<QStringList> commands(recordCommands(player, true));
    const quint64 item = harness.media->currentItem();
    QSignalSpy ended(harness.media, &MediaEngine::itemEnded);

    if (engine == Engine::Platform) {
        QVERIFY(ended.wait(5000));
    } else {
        page.end();
    }
    QTRY_COMPARE(*commands, offered);
    // The web page keeps reporting its ended video; the end counts once.
    const int reads = page.snapshotReads;
    QTRY_VERIFY(page.snapshotReads > reads + 5);
    QCOMPARE(*commands, offered);

    QCOMPARE(player.track(), std::optional(queue.at(0)));
    QCOMPARE(harness.media->currentItem(), item);
    QVERIFY(!player.isPlaying());
    if (engine == Engine::Platform) {
        QVERIFY(std::abs(player.position() - shortLength) < 0.1);
    } else {
        QCOMPARE(page.state, 0);
        QVERIFY(!page.scripts.contains(QStringLiteral("player.playVideo()")));
    }
}

void tst_MusicPlayerTransport::sleepTimer_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QList<int>>("settings"); // minutes of 50 ms each, in turn; `cancel` cancels
    QTest::addColumn<int>("stillPlayingAfterMs");
    QTest::addColumn<bool>("pauses");

    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        QTest::addRow("%s, zero minutes", name) << engine << QList<int>{0} << 0 << true;
        QTest::addRow("%s, negative minutes", name) << engine << QList<int>{-5} << 0 << true;
        QTest::addRow("%s, one minute", name) << engine << QList<int>{1} << 0 << true;
        QTest::addRow("%s, replaced by a longer one", name) << engine << QList<int>{1, 8} << 250 << true;
        QTest::addRow("%s, cancelled", name) << engine << QList<int>{3, cancel} << 600 << false;
        QTest::addRow("%s, cancelled then set", name) << engine << QList<int>{3, cancel, 1} << 0 << true;
    }
}

void tst_MusicPlayerTransport::sleepTimer()
{
    QFETCH(Engine, engine);
    QFETCH(QList<int>, settings);
    QFETCH(int, stillPlayingAfterMs);
    QFETCH(bool, pauses);

    PlayerHarness::Options options;
    options.sleepMinute = 50ms;
    PlayerHarness harness(options);
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    QVERIFY(start(harness, engine, songs(engine, 1)));
    // A session that takes every command: the timer's pause is not one of them.
    std::unique_ptr<QStringList> commands(recordCommands(player, true));

    for (const int minutes : settings)
        player.setSleepTimer(minutes == cancel ? std::nullopt : std::optional(minutes));
    if (stillPlayingAfterMs > 0) {
        // A replaced or cancelled timer must not pause: a fixed wait past it shows that.
        QTest::qWait(stillPlayingAfterMs);
        QVERIFY(player.isPlaying());
    }
    if (!pauses)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 3000);
    if (engine == Engine::Platform) {
        QVERIFY(!harness.media->isPlaying());
        const double pausedAt = harness.media->currentTime();
        // Paused, the engine must not move: a fixed wait shows that.
        QTest::qWait(300);
        QVERIFY(std::abs(harness.media->currentTime() - pausedAt) < 0.05);
    } else {
        QCOMPARE(page.scripts.last(), QStringLiteral("player.pauseVideo()"));
        QCOMPARE(page.state, 2);
        // The page's reports must not undo the pause: a short fixed wait lets a few come.
        QTest::qWait(100);
    }
    QVERIFY(!player.isPlaying());
    QVERIFY(commands->isEmpty());
    // It pauses once: playing again is left alone.
    player.setTogetherControlHandler({});
    player.toggle();
    // The timer must not pause a second time: a fixed wait past its interval shows that.
    QTest::qWait(300);
    QVERIFY(player.isPlaying());
}

void tst_MusicPlayerTransport::sleepTimerOfAbsurdLength()
{
    PlayerHarness harness; // minutes of a minute
    MusicPlayer &player = *harness.player;
    QVERIFY(start(harness, Engine::Platform, songs(Engine::Platform, 1)));
    // More nanoseconds than a 64-bit count holds: the longest wait, not a wrapped-around short one.
    player.setSleepTimer(INT_MAX);
    // A wrapped-around count would fire at once: a short fixed wait shows it does not.
    QTest::qWait(300);
    QVERIFY(player.isPlaying());
    player.setSleepTimer(0);
    QTRY_VERIFY(!player.isPlaying());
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

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    ScriptedWebPage &page = *harness.scriptedPage;
    const QList<Track> queue = songs(engine, 2);
    QVERIFY(start(harness, engine, queue));
    page.position = 95;
    QTRY_VERIFY(player.position() > 0);

    player.stop();
    QCOMPARE(player.track(), std::nullopt);
    QVERIFY(player.queue().isEmpty());
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.duration(), 0.0);
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.loading());
    QCOMPARE(player.isYouTubePlayback(), engine == Engine::Web);
    QVERIFY(!harness.media->isPlaying());
    QCOMPARE(page.scripts.last(), QStringLiteral("player.pauseVideo()"));
    // Reports of the paused web video belong to no song any more.
    const int reads = page.snapshotReads;
    QTRY_VERIFY(page.snapshotReads > reads + 5);
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.duration(), 0.0);
    QVERIFY(!player.isPlaying());

    // Commands still go to the session first; left to the player they find nothing to act on.
    std::unique_ptr<QStringList> commands(recordCommands(player, false));
    const QStringList scripts = page.scripts;
    player.toggle();
    player.seek(12);
    player.next();
    player.previous();
    QCOMPARE(*commands, (QStringList{"play", "seek 12", "next", "previous"}));
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.track(), std::nullopt);
    QVERIFY(!harness.media->isPlaying());
    QCOMPARE(page.scripts, scripts);

    // And the next song plays as from the start.
    QVERIFY(start(harness, engine, queue, 1));
    QCOMPARE(player.queue(), queue);
}

void tst_MusicPlayerTransport::stopWhileResolvingStartsNothing()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    MediaFileServer server;
    server.serve("/song.wav", m_dir.filePath("long.wav"));
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("StopEarly01"), "Detenida");
    harness.ytdlp().setStream(*song.cloudID, server.url("/song.wav"), 30, {}, 0.4);

    player.play(song, {song});
    QTRY_COMPARE(harness.ytdlp().runs().size(), 1);
    player.stop();
    QVERIFY(!player.loading());
    QTRY_VERIFY_WITH_TIMEOUT(harness.cache().value(*song.cloudID).has_value(), 5000);
    // The finished resolution must start nothing: a short fixed wait gives it the chance.
    QTest::qWait(300);
    QCOMPARE(player.track(), std::nullopt);
    QVERIFY(!player.isPlaying());
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(harness.scriptedPage->video, QString());
}

void tst_MusicPlayerTransport::toggleWhileTheNextSongResolvesResumesNothing()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    MediaFileServer server;
    server.serve("/song.wav", m_dir.filePath("long.wav"));
    const Track local = songs(Engine::Platform, 1).first();
    const Track next = PlayerHarness::catalogTrack(QStringLiteral("NextSong001"), "Siguiente");
    harness.ytdlp().setStream(*next.cloudID, server.url("/song.wav"), 30, {}, 0.5);
    QVERIFY(start(harness, Engine::Platform, {local, next}));

    player.next();
    QVERIFY(player.loading());
    QVERIFY(!player.isPlaying());
    QCOMPARE(harness.media->audioSink(), nullptr); // the previous song's item is gone
    player.toggle();
    QVERIFY(!player.isPlaying());
    QVERIFY(!harness.media->isPlaying());

    QTRY_VERIFY_WITH_TIMEOUT(!player.loading(), 5000);
    QVERIFY(player.isPlaying());
    QCOMPARE(player.track(), std::optional(next));
    QTRY_VERIFY(player.position() > 0.2);
}

ZZ_TEST_MAIN(tst_MusicPlayerTransport)
#include "tst_MusicPlayerTransport.moc"
