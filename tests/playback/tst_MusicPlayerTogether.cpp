/*
 * Tests how MusicPlayer follows a listening room through followRemote, with a stub in place of the
 * session that records every transport command and takes it. init() builds a fresh PlayerHarness
 * for each test, and each test then starts songs on one of two engines. On the platform engine,
 * catalog songs resolve through a scripted yt-dlp to one WebmOpus file on a local server; on the
 * web engine, the scripted page plays them. The test then hands the player a room state (queue,
 * index, play state, position). It checks the track, queue, play state and position the player
 * lands on, and the scripts it sends to the page. cleanup() fails any test in which following the
 * room offered a command back to the session.
 */
#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestMain.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

// The engine a song sounds on: the platform media engine playing a resolved stream, or the web
// player page.
enum class Engine { Platform, Web };

// Long enough for the seeks to 20 s to need range requests.
constexpr double songLength = 30.0;

// The room's copy of songs: new tracks for the same videos, as a session builds them from each state.
QList<Track> roomCopy(const QList<Track> &songs)
{
    // Tracks are taken by value, so the originals are untouched. Only the id differs between a
    // song and its copy, which lets the tests check what the player matches on when the room's
    // tracks are new objects for the same videos.
    QList<Track> copy;
    for (Track track : songs) {
        track.id = QUuid::createUuid();
        copy.append(track);
    }
    return copy;
}

} // namespace

// Lets Engine travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Engine)

// The player's side of a listening session, with a stub in place of the session.
class tst_MusicPlayerTogether : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsInPlaceWithinTheDrift_data();
    void followsInPlaceWithinTheDrift();
    void playStateFollowsTheRoom_data();
    void playStateFollowsTheRoom();
    void anotherSongStartsAtTheRoomsPosition_data();
    void anotherSongStartsAtTheRoomsPosition();
    void sameSongInAnotherQueueStartsAgain();
    void indexOutsideTheQueueChangesNothing_data();
    void indexOutsideTheQueueChangesNothing();
    void targetWaitsForItsSong();
    void songWithoutIdentifierIsKeyedByItsId();

private:
    // Catalog songs: with `streams` they resolve to the local server's file, else they go to the web player.
    QList<Track> catalogSongs(int count, bool streams);
    // Plays queue[index] and waits until it sounds on its engine.
    bool start(Engine engine, const QList<Track> &queue, qsizetype index = 0);
    // Valid only between init() and cleanup(), since the harness is recreated in one and destroyed
    // in the other.
    ScriptedWebPage &page() { return *m_harness->scriptedPage; }

    // Created once for the run; holds song.webm for every test.
    QTemporaryDir m_dir;
    // Serves the one file whose URL every streamed catalog song resolves to.
    MediaFileServer m_server;
    // Recreated in init() so no player state, cache or scripted page carries from one test to the
    // next.
    std::unique_ptr<PlayerHarness> m_harness;
    // Borrowed from m_harness and reset along with it; never deleted here.
    MusicPlayer *m_player = nullptr;
    QStringList m_offered; // commands the stub session was offered; it takes them all
};

void tst_MusicPlayerTogether::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sends the engine's sound to a fakesink with sync=true, so playback time follows the clock
    // instead of running as fast as data arrives.
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Eight times as fast as real time; positions keep their meaning.
    FastClock::install(8);
    // One 30 s file serves every streamed song of every test.
    QVERIFY(AudioFixtures::write(m_dir.filePath("song.webm"), AudioFixtures::Format::WebmOpus, songLength));
    m_server.serve("/song.webm", m_dir.filePath("song.webm"));
}

void tst_MusicPlayerTogether::init()
{
    // Assigning the new harness destroys the previous one if cleanup() returned early on a failed
    // check.
    m_harness = std::make_unique<PlayerHarness>();
    m_player = m_harness->player.get();
    m_offered.clear();
    // The handler returns true, so the stub takes every command and the player does not act on it.
    // Seeks are recorded with their seconds so a stray seek shows its target, and other kinds by
    // their enum number.
    m_player->setTransportHandler([this](const TransportCommand &control) {
        m_offered.append(control.kind == TransportCommand::Kind::Seek ? QStringLiteral("seek %1").arg(control.seconds)
                                                                     : QStringLiteral("command %1").arg(int(control.kind)));
        return true;
    });
}

void tst_MusicPlayerTogether::cleanup()
{
    // Nothing the player did while following a room went back to the session.
    QCOMPARE(m_offered, QStringList());
    // Reached only when the check passes; otherwise the next init() replaces the harness.
    m_harness.reset();
}

QList<Track> tst_MusicPlayerTogether::catalogSongs(int count, bool streams)
{
    QList<Track> songs;
    for (int i = 0; i < count; ++i) {
        // For example, count 2 with streams gives "RoomS0xxxxx" and "RoomS1xxxxx". Calling it
        // again gives the same video IDs, which indexOutsideTheQueueChangesNothing relies on for a
        // room of the same videos.
        const QString videoID = QStringLiteral("Room%1%2xxxxx").arg(streams ? 'S' : 'W').arg(i);
        songs.append(PlayerHarness::catalogTrack(videoID, QStringLiteral("Canción %1").arg(i)));
        // All streamed songs resolve to the same served file, each with the full 30 s length.
        if (streams)
            m_harness->ytdlp().setStream(videoID, m_server.url("/song.webm"), songLength, {});
    }
    return songs;
}

bool tst_MusicPlayerTogether::start(Engine engine, const QList<Track> &queue, qsizetype index)
{
    const Track song = queue.at(index);
    m_player->play(song, queue);
    // The platform counts as started once the engine's own time passes 0.1 s and the player
    // reports playing.
    if (engine == Engine::Platform)
        return settle([&] { return m_harness->media->currentTime() > 0.1 && m_player->isPlaying(); }, 10000);
    // The web player counts as loaded once playback switched to it and the page holds this song's
    // video.
    if (!settle([&] { return m_player->isYouTubePlayback() && page().video == *song.cloudID; }, 10000))
        return false;
    // Counts reads taken after the load, so the player's state comes from page snapshots of the
    // running video.
    const int reads = page().snapshotReads;
    // More than two further reads, so at least three; settle uses its default timeout here.
    return settle([&] { return page().snapshotReads > reads + 2; });
}

void tst_MusicPlayerTogether::followsInPlaceWithinTheDrift_data()
{
    // The play state shared by the player and the room.
    QTest::addColumn<bool>("playing");
    QTest::addColumn<double>("playerAt");
    QTest::addColumn<double>("roomAt");
    // Whether following the room must seek the page to the room's position.
    QTest::addColumn<bool>("seeks");

    // The rows bracket the drift the player tolerates in either direction: while playing, 2 s is
    // followed in place and 2.5 s seeks; while paused, 0.1 s stays and 0.3 s seeks.
    QTest::newRow("playing, 1.5 s behind") << true << 61.0 << 62.5 << false;
    QTest::newRow("playing, 2 s behind") << true << 61.0 << 63.0 << false;
    QTest::newRow("playing, 2.5 s behind") << true << 61.0 << 63.5 << true;
    QTest::newRow("playing, 2.5 s ahead") << true << 63.5 << 61.0 << true;
    QTest::newRow("paused, 0.1 s behind") << false << 10.0 << 10.1 << false;
    QTest::newRow("paused, 0.3 s behind") << false << 10.0 << 10.3 << true;
    QTest::newRow("paused, 0.3 s ahead") << false << 10.3 << 10.0 << true;
}

void tst_MusicPlayerTogether::followsInPlaceWithinTheDrift()
{
    QFETCH(bool, playing);
    QFETCH(double, playerAt);
    QFETCH(double, roomAt);
    QFETCH(bool, seeks);

    const QList<Track> queue = catalogSongs(2, false);
    QVERIFY(start(Engine::Web, queue));
    page().position = playerAt;
    // The scripted page reports state 1 for playing and 2 for paused.
    page().state = playing ? 1 : 2;
    // Waits until the player has read the scripted position and state back from the page.
    SETTLE_VERIFY(m_player->position() == playerAt && m_player->isPlaying() == playing);
    // Scripts sent so far, so only what followRemote adds is compared.
    const QStringList scripts = page().scripts;

    m_player->followRemote(roomCopy(queue), 0, playing, roomAt);
    QCOMPARE(m_player->track(), std::optional(queue.at(0))); // followed in place: the queue stays the player's
    QCOMPARE(m_player->queue(), queue);
    QCOMPARE(m_player->isPlaying(), playing);
    if (seeks) {
        // A seek is exactly one script, with the position at one decimal: roomAt 63.5 gives
        // "player.seekTo(63.5, true)". The player's position takes the room's value at once.
        QCOMPARE(page().scripts.mid(scripts.size()),
                 QStringList{QStringLiteral("player.seekTo(%1, true)").arg(QString::number(roomAt, 'f', 1))});
        QCOMPARE(m_player->position(), roomAt);
    } else {
        // Within the drift, no script is sent and the position stays the player's.
        QCOMPARE(page().scripts, scripts);
        QCOMPARE(m_player->position(), playerAt);
    }
}

void tst_MusicPlayerTogether::playStateFollowsTheRoom_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("playerPlays");
    QTest::addColumn<bool>("roomPlays");

    // Every combination of player and room state, on both engines.
    for (const Engine engine : {Engine::Platform, Engine::Web}) {
        const char *name = engine == Engine::Platform ? "platform" : "web";
        QTest::addRow("%s, paused, room plays", name) << engine << false << true;
        QTest::addRow("%s, playing, room paused", name) << engine << true << false;
        QTest::addRow("%s, both play", name) << engine << true << true;
        QTest::addRow("%s, both paused", name) << engine << false << false;
    }
}

void tst_MusicPlayerTogether::playStateFollowsTheRoom()
{
    QFETCH(Engine, engine);
    QFETCH(bool, playerPlays);
    QFETCH(bool, roomPlays);

    // Only platform songs get streams; web songs have none.
    const QList<Track> queue = catalogSongs(2, engine == Engine::Platform);
    // Starts at index 1 so the room, at index 1 too, names the song already playing.
    QVERIFY(start(engine, queue, 1));
    if (!playerPlays) {
        // Without a handler the toggle pauses the engine itself instead of being taken by the
        // stub.
        m_player->setTransportHandler({});
        m_player->toggle();
        // Reinstalled after the pause, recording "offered", so cleanup() fails if followRemote
        // hands any command to the session.
        m_player->setTransportHandler([this](const TransportCommand &) {
            m_offered.append(QStringLiteral("offered"));
            return true;
        });
    }
    QVERIFY(m_player->isPlaying() == playerPlays);
    // Read on both engines, but compared only in the web branches.
    const QStringList scripts = page().scripts;
    // The current item, to prove that following the room does not start the song again.
    const quint64 item = m_harness->media->currentItem();

    // Within the drift wherever the engine stands.
    m_player->followRemote(roomCopy(queue), 1, roomPlays, m_player->position() + 0.1);
    QCOMPARE(m_player->isPlaying(), roomPlays);
    // The same item: the song was followed in place, not restarted.
    QCOMPARE(m_harness->media->currentItem(), item);
    if (engine == Engine::Platform) {
        QCOMPARE(m_harness->media->isPlaying(), roomPlays);
    } else if (playerPlays == roomPlays) {
        QCOMPARE(page().scripts, scripts);
    } else {
        QCOMPARE(page().scripts.mid(scripts.size()),
                 QStringList{roomPlays ? QStringLiteral("player.playVideo()") : QStringLiteral("player.pauseVideo()")});
    }
}

void tst_MusicPlayerTogether::anotherSongStartsAtTheRoomsPosition_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("roomPlays");

    QTest::newRow("platform, room plays") << Engine::Platform << true;
    QTest::newRow("platform, room paused") << Engine::Platform << false;
    QTest::newRow("web, room plays") << Engine::Web << true;
    QTest::newRow("web, room paused") << Engine::Web << false;
}

void tst_MusicPlayerTogether::anotherSongStartsAtTheRoomsPosition()
{
    QFETCH(Engine, engine);
    QFETCH(bool, roomPlays);

    const QList<Track> queue = catalogSongs(2, engine == Engine::Platform);
    // The player plays song 0 while the room is on song 1 at 12.5 s.
    QVERIFY(start(engine, queue, 0));
    const QList<Track> room = roomCopy(queue);

    m_player->followRemote(room, 1, roomPlays, 12.5);
    // A different song: the player takes the room's tracks and queue, unlike following in place.
    QCOMPARE(m_player->track(), std::optional(room.at(1)));
    QCOMPARE(m_player->queue(), room);
    // Waits for the room's song to finish loading before checking its play state and position.
    SETTLE_VERIFY_WITH_TIMEOUT(!m_player->loading(), 10000);
    QCOMPARE(m_player->isPlaying(), roomPlays);
    // Starts within a second past the room's position; on failure the message shows the player's
    // position.
    QVERIFY2(m_player->position() >= 12.5 && m_player->position() < 13.5, qPrintable(QString::number(m_player->position())));
    if (engine == Engine::Platform) {
        QVERIFY(!m_player->isYouTubePlayback());
        QCOMPARE(m_harness->media->isPlaying(), roomPlays);
        // The engine's own time reached the room's position, not only the player's.
        SETTLE_VERIFY(m_harness->media->currentTime() >= 12.5);
        // The position must not run off (nor move while paused): a fixed wait lets the engine go on for 0.3 s.
        QTest::qWait(int(FastClock::realMs(0.3)));
        // From at least 12.5, 0.3 s of engine time reaches about 12.8; 14.5 leaves room for
        // latency while catching a position that runs off.
        QVERIFY(m_harness->media->currentTime() < 14.5);
        if (!roomPlays)
            QVERIFY(std::abs(m_harness->media->currentTime() - 12.5) < 0.05);
    } else {
        QVERIFY(m_player->isYouTubePlayback());
        // The last load of the room's video; everything after it must be the seek, then the pause
        // when the room is paused, and nothing else.
        const qsizetype load = page().scripts.lastIndexOf(QStringLiteral("loadFennVideo('%1')").arg(*room.at(1).cloudID));
        QVERIFY(load >= 0);
        QStringList expected{QStringLiteral("player.seekTo(12.5, true)")};
        if (!roomPlays)
            expected << QStringLiteral("player.pauseVideo()");
        QCOMPARE(page().scripts.mid(load + 1), expected);
    }
}

void tst_MusicPlayerTogether::sameSongInAnotherQueueStartsAgain()
{
    // Three streamed songs: the player's queue holds the first two, the room's copy holds all
    // three.
    const QList<Track> queue = catalogSongs(3, true);
    QVERIFY(start(Engine::Platform, queue.mid(0, 2), 0));
    const quint64 item = m_harness->media->currentItem();

    // A song was added to the room.
    const QList<Track> room = roomCopy(queue);
    // The room's song is the one playing, but in a longer queue: the player takes the room's queue
    // and starts the song again at 20 s.
    m_player->followRemote(room, 0, true, 20);
    QCOMPARE(m_player->queue(), room);
    // A new item shows a fresh start rather than an in-place follow.
    SETTLE_VERIFY_WITH_TIMEOUT(m_harness->media->currentItem() > item && !m_player->loading(), 10000);
    QCOMPARE(m_player->track(), std::optional(room.at(0)));
    QVERIFY(m_player->isPlaying());
    // The new item starts at the room's position: past 20 s and under 22 s.
    SETTLE_VERIFY(m_harness->media->currentTime() > 20);
    QVERIFY(m_harness->media->currentTime() < 22);
}

void tst_MusicPlayerTogether::indexOutsideTheQueueChangesNothing_data()
{
    QTest::addColumn<int>("index");
    // -1 and 2 both lie outside a queue of two songs.
    QTest::newRow("negative") << -1;
    QTest::newRow("the queue's length") << 2;
}

void tst_MusicPlayerTogether::indexOutsideTheQueueChangesNothing()
{
    QFETCH(int, index);

    const QList<Track> queue = catalogSongs(2, false);
    QVERIFY(start(Engine::Web, queue));
    // Puts the player at 30 s on the page, so an applied room would show in the position.
    page().position = 30;
    SETTLE_COMPARE(m_player->position(), 30.0);
    const QStringList scripts = page().scripts;

    // A room of the same videos with new ids: with the index outside its queue, the paused state
    // and 99 s position are ignored as well.
    m_player->followRemote(roomCopy(catalogSongs(2, false)), index, false, 99);
    QCOMPARE(m_player->track(), std::optional(queue.at(0)));
    QCOMPARE(m_player->queue(), queue);
    QVERIFY(m_player->isPlaying());
    QCOMPARE(m_player->position(), 30.0);
    QCOMPARE(page().scripts, scripts);

    // The player is not left applying a room: its own commands still go to the session.
    m_player->toggle();
    QCOMPARE(m_offered, QStringList{QStringLiteral("command %1").arg(int(TransportCommand::Kind::Pause))});
    // Cleared so cleanup()'s check covers only what followed from the room.
    m_offered.clear();
}

void tst_MusicPlayerTogether::targetWaitsForItsSong()
{
    // The second song's resolution fails with a delay of 0.05 s per attempt.
    const QList<Track> queue = catalogSongs(2, false);
    QVERIFY(start(Engine::Web, queue));
    const Track local = PlayerHarness::addressTrack(QUrl::fromLocalFile(m_dir.filePath("song.webm")), "Local");
    m_harness->ytdlp().setFailure(*queue.at(1).cloudID, 0.05);

    // The room's song is replaced before it starts: its position waits.
    m_player->followRemote(roomCopy(queue), 1, false, 30);
    // A local song is played before the room's song has started.
    m_player->play(local, {local});
    // The local song sounds on the platform engine.
    SETTLE_VERIFY(m_harness->media->currentTime() > 0.3);
    // The room's resolution, if it ran, must end for nothing: a fixed wait past its three attempts of 0.05 s
    // lets it end.
    QTest::qWait(250);
    // The local song stays, plays and is near its start, so the room's target was never applied to
    // it.
    QCOMPARE(m_player->track(), std::optional(local));
    QVERIFY(m_player->isPlaying());
    QVERIFY(m_harness->media->currentTime() < 5);

    // A later start of that video applies it.
    m_harness->ytdlp().setFailure(*queue.at(1).cloudID);
    // Script count before the later start; the comparison skips the one script after it.
    const qsizetype before = page().scripts.size();
    m_player->play(queue.at(1), queue);
    SETTLE_VERIFY_WITH_TIMEOUT(m_player->isYouTubePlayback(), 10000);
    // The target was kept for that video: the load is followed by the seek to 30 s and the room's
    // pause.
    QCOMPARE(page().scripts.mid(before + 1),
             (QStringList{QStringLiteral("loadFennVideo('%1')").arg(*queue.at(1).cloudID),
                          QStringLiteral("player.seekTo(30.0, true)"), QStringLiteral("player.pauseVideo()")}));
    // Paused, as the room was.
    QVERIFY(!m_player->isPlaying());

    // Only once.
    m_player->setTransportHandler({});
    // The second start of the same video finds no target left, so it plays from 0 s.
    m_player->play(queue.at(1), queue);
    SETTLE_VERIFY_WITH_TIMEOUT(m_player->isYouTubePlayback(), 10000);
    QVERIFY(m_player->isPlaying());
    QCOMPARE(m_player->position(), 0.0);
}

void tst_MusicPlayerTogether::songWithoutIdentifierIsKeyedByItsId()
{
    // One streamed song, started on the platform engine.
    const QList<Track> queue = catalogSongs(1, true);
    QVERIFY(start(Engine::Platform, queue));
    // An address track has no video identifier, so the room can name it only by its id.
    const Track local = PlayerHarness::addressTrack(QUrl::fromLocalFile(m_dir.filePath("song.webm")), "Local");

    // The room's queue holds the playing song and the local track; at index 1 the player switches
    // to the local track, paused at 5 s.
    m_player->followRemote({queue.at(0), local}, 1, false, 5);
    QCOMPARE(m_player->track(), std::optional(local));
    QVERIFY(!m_player->isPlaying());
    QVERIFY(!m_harness->media->isPlaying());
    // The position is the room's at once, before the engine reports.
    QCOMPARE(m_player->position(), 5.0);
    // Paused, the engine must not move: a fixed wait of 0.5 s of its time shows that.
    QTest::qWait(int(FastClock::realMs(0.5)));
    // The engine's own time stays within 0.05 s of 5 s.
    QVERIFY(std::abs(m_harness->media->currentTime() - 5.0) < 0.05);
}

ZZ_TEST_MAIN(tst_MusicPlayerTogether)
#include "tst_MusicPlayerTogether.moc"
