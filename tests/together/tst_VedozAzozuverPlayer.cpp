/*
 * Runs VedozAzozuverStore against a real MusicPlayer from PlayerHarness. A FakeTogetherHost sends
 * the welcome and room frames. The store turns them into the player's queue, and the media engine
 * plays the two songs from files MediaFileServer serves out of one generated WebM clip. Each test
 * goes through join(), which waits for the greeting, sends the welcome and a room, and then waits
 * until the room's current song is audibly playing. Checks compare the player and media against
 * the room, and read control_request frames on the host's connection 0 to see what the guest asked
 * for. init() builds a fresh host, harness, store and ManualClock for each test, and cleanup()
 * tears them down store first.
 */
#include "together/VedozAzozuverStore.h"

#include "AudioFixtures.h"
#include "FakeTogetherHost.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestMain.h"
#include "TogetherRoomMessage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Song identifiers of the room; init() maps each one to its own served URL, so the tests tell the
// songs apart by cloudID alone.
const QString firstID = QStringLiteral("Aaaaaaaaaa1");
const QString secondID = QStringLiteral("Bbbbbbbbbb2");
// The store's notice for a command the room forbids, compared verbatim with notice().
const QString refusedControlText = QStringLiteral("El anfitrión no permite controlar la reproducción.");
// Clip length in seconds. It is also each entry's durationSec, so room positions in milliseconds
// and media times in seconds refer to the same song length.
constexpr double songLength = 30.0;

// One queue entry as the host sends it; durationSec is sent as the integer 30.
QJsonObject entry(const QString &id, const QString &title)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("artists"), QJsonArray{QStringLiteral("Ana")}},
                       {QStringLiteral("durationSec"), int(songLength)}};
}

// Two songs, the first current and playing.
struct Room : TogetherRoomMessage
{
    Room() { queue = {entry(firstID, QStringLiteral("Primera")), entry(secondID, QStringLiteral("Segunda"))}; }
};

// Admits this guest at once as participant p2: isPending false means the store is joined without
// waiting for a host decision.
QJsonObject welcome()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("server_welcome")},
                       {QStringLiteral("participantId"), QStringLiteral("p2")},
                       {QStringLiteral("isPending"), false}};
}

// Collects the action object of every control_request the guest sent on connection 0, in send
// order. An empty list means the player asked the host for nothing.
QList<QJsonObject> actionsSent(const FakeTogetherHost &host)
{
    QList<QJsonObject> actions;
    for (const QJsonObject &request : host.connection(0).messagesOfType(QStringLiteral("control_request")))
        actions.append(request.value(QStringLiteral("action")).toObject());
    return actions;
}

} // namespace

// The session store driving the real player: the room's songs resolve through a stand-in yt-dlp to files
// of a local server and play on the media engine.
class tst_VedozAzozuverPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playerFollowsTheRoom();
    void commandsGoToTheHost();
    void songEndGoesToTheHost();
    void refusedCommandsLeaveThePlayerAlone();
    void afterTheSessionThePlayerActsAlone_data();
    void afterTheSessionThePlayerActsAlone();

private:
    // Joins the host's session and waits until the player plays the room's song.
    bool join(const Room &room);
    // Empty when no track is loaded, so a comparison against a song id fails instead of
    // dereferencing nothing.
    std::optional<QString> playing() const { return m_harness->player->track() ? m_harness->player->track()->cloudID : std::nullopt; }

    QTemporaryDir m_dir;
    MediaFileServer m_server;
    std::unique_ptr<FakeTogetherHost> m_host;
    std::unique_ptr<PlayerHarness> m_harness;
    std::unique_ptr<VedozAzozuverStore> m_store;
    // The store's heartbeat; it moves only when the test moves it.
    std::shared_ptr<ManualClock> m_clock;
};

void tst_VedozAzozuverPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any player exists. The value is a GStreamer sink description; with sync=true the
    // fakesink consumes buffers at clock pace, so currentTime moves with time rather than at
    // decoding speed.
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Eight times as fast as real time; positions keep their meaning.
    FastClock::install(8);
    // One clip is written once and served under two paths; it lasts songLength seconds, which the
    // end-of-song test relies on.
    QVERIFY(AudioFixtures::write(m_dir.filePath("song.webm"), AudioFixtures::Format::WebmOpus, songLength));
    m_server.serve("/first.webm", m_dir.filePath("song.webm"));
    m_server.serve("/second.webm", m_dir.filePath("song.webm"));
}

void tst_VedozAzozuverPlayer::init()
{
    m_host = std::make_unique<FakeTogetherHost>();
    m_harness = std::make_unique<PlayerHarness>();
    // The harness's yt-dlp resolves each id to its served URL and length; without these entries
    // neither song could load.
    m_harness->ytdlp().setStream(firstID, m_server.url("/first.webm"), songLength, {});
    m_harness->ytdlp().setStream(secondID, m_server.url("/second.webm"), songLength, {});
    m_store = std::make_unique<VedozAzozuverStore>(m_harness->defaults(), PlayerHarness::localConfig().catalogOrigin);
    m_clock = std::make_shared<ManualClock>();
    // Set before any join, so this store's heartbeat falls due only when a test advances m_clock.
    m_store->setClock(m_clock);
}

void tst_VedozAzozuverPlayer::cleanup()
{
    // The store goes first, while the player it was handed in join() and the host it is connected
    // to still exist.
    m_store.reset();
    m_harness.reset();
    m_host.reset();
}

bool tst_VedozAzozuverPlayer::join(const Room &room)
{
    // Connection 0 on the host. Waiting for its first text means the greeting has arrived before
    // the welcome and room are sent.
    m_store->join(m_host->pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QStringLiteral("Ana"), m_harness->player.get());
    if (!m_host->waitForTexts(0, 1))
        return false;
    m_host->send(0, welcome());
    m_host->send(0, room.message());
    // The id of the entry at the room's currentIndex is the song the player must end up on.
    const QString expected = room.queue.at(room.currentIndex).toObject().value(QStringLiteral("id")).toString();
    MusicPlayer &player = *m_harness->player;
    // Playing means the right song, loading finished and media time past zero. The 10 s bound
    // leaves time for resolving and buffering.
    return settle([&] { return playing() == expected && !player.loading() && m_harness->media->currentTime() > 0; },
                  10000);
}

void tst_VedozAzozuverPlayer::playerFollowsTheRoom()
{
    MusicPlayer &player = *m_harness->player;
    Room room;
    // The room starts the first song 5 s in.
    room.positionMs = 5000;
    QVERIFY(join(room));
    QCOMPARE(player.queue().size(), 2);
    QCOMPARE(player.queue().at(1).cloudID, std::optional(secondID));
    QVERIFY(player.isPlaying());
    QVERIFY(!player.isYouTubePlayback());
    // The lower bound shows playback moves on from the room's position, and the upper bound of 7.5
    // s shows it began near 5 s rather than at the start.
    SETTLE_VERIFY(m_harness->media->currentTime() > 5.2);
    QVERIFY(m_harness->media->currentTime() < 7.5);

    // The host pauses further on.
    room.isPlaying = false;
    room.positionMs = 20000;
    m_host->send(0, room.message());
    SETTLE_VERIFY(!player.isPlaying());
    QVERIFY(!m_harness->media->isPlaying());
    // position() reports the room's 20 s at once, while the media's own seek is only required to
    // settle within 50 ms of it.
    QCOMPARE(player.position(), 20.0);
    SETTLE_VERIFY(std::abs(m_harness->media->currentTime() - 20.0) < 0.05);
    QCOMPARE(playing(), std::optional(firstID));

    // The host goes on to the next song.
    room.currentIndex = 1;
    room.isPlaying = true;
    // The second song starts 3 s in, so the same kind of bounds as for the first song apply,
    // shifted to 3.2 and 5.5.
    room.positionMs = 3000;
    m_host->send(0, room.message());
    SETTLE_COMPARE_WITH_TIMEOUT(playing(), std::optional(secondID), 5000);
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && m_harness->media->currentTime() > 3.2, 10000);
    QVERIFY(m_harness->media->currentTime() < 5.5);

    // Following the room sent nothing back.
    QVERIFY(actionsSent(*m_host).isEmpty());
}

void tst_VedozAzozuverPlayer::commandsGoToTheHost()
{
    MusicPlayer &player = *m_harness->player;
    QVERIFY(join(Room()));
    // The media item id changes when anything new is loaded, so comparing it at the end proves no
    // command took effect locally.
    const quint64 item = m_harness->media->currentItem();

    // Each call goes to the store's transport handler instead of acting: next, then toggle of a
    // playing player as pause, seek 42 s as 42000 ms, then previous.
    player.next();
    player.toggle();
    player.seek(42);
    player.previous();
    const QList<QJsonObject> expected{
        {{QStringLiteral("type"), QStringLiteral("skip_next")}},
        {{QStringLiteral("type"), QStringLiteral("pause")}},
        {{QStringLiteral("type"), QStringLiteral("seek_to")}, {QStringLiteral("positionMs"), 42000}},
        {{QStringLiteral("type"), QStringLiteral("skip_previous")}},
    };
    // Five texts: the greeting followed by the four control requests.
    QVERIFY(m_host->waitForTexts(0, 5));
    SETTLE_COMPARE(actionsSent(*m_host), expected);
    // The host decides: nothing happened here.
    QCOMPARE(playing(), std::optional(firstID));
    QVERIFY(player.isPlaying());
    QVERIFY(m_harness->media->isPlaying());
    // Still under 10 s of a song started at the beginning, so the seek to 42 was not applied here.
    QVERIFY(player.position() < 10);
    QCOMPARE(m_harness->media->currentItem(), item);
}

void tst_VedozAzozuverPlayer::songEndGoesToTheHost()
{
    MusicPlayer &player = *m_harness->player;
    Room room;
    // Near enough to the end that it comes soon, at eight times real time.
    room.positionMs = qint64(songLength * 1000) - 200;
    QVERIFY(join(room));
    const quint64 item = m_harness->media->currentItem();

    const QList<QJsonObject> next{{{QStringLiteral("type"), QStringLiteral("skip_next")}}};
    // Reaching the end becomes one skip_next request instead of the player moving on by itself.
    SETTLE_COMPARE_WITH_TIMEOUT(actionsSent(*m_host), next, 5000);
    // The song stopped at its end; the next one is the host's to start.
    QVERIFY(!player.isPlaying());
    QCOMPARE(playing(), std::optional(firstID));
    QCOMPARE(m_harness->media->currentItem(), item);

    room.currentIndex = 1;
    // Back to the start of the second song; isPlaying keeps the room's default of playing.
    room.positionMs = 0;
    m_host->send(0, room.message());
    SETTLE_COMPARE_WITH_TIMEOUT(playing(), std::optional(secondID), 5000);
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && m_harness->media->currentTime() > 0.2, 10000);
}

void tst_VedozAzozuverPlayer::refusedCommandsLeaveThePlayerAlone()
{
    MusicPlayer &player = *m_harness->player;
    Room room;
    // The room forbids guest control, so commands are refused instead of sent.
    room.allowControl = false;
    QVERIFY(join(room));
    const quint64 item = m_harness->media->currentItem();

    player.next();
    // The refusal shows synchronously, within next() itself.
    QCOMPARE(m_store->notice(), std::optional(refusedControlText));
    player.toggle();
    QCOMPARE(playing(), std::optional(firstID));
    QVERIFY(player.isPlaying());
    QCOMPARE(m_harness->media->currentItem(), item);
    // Nothing may be sent to the host. A heartbeat sent once what the commands set going has run comes
    // after anything they sent.
    QCoreApplication::sendPostedEvents();
    // Five seconds after joining is the store's first heartbeat, so advancing the manual clock
    // makes one fall due now.
    m_clock->advance(std::chrono::seconds(5));
    QVERIFY(settle([&] { return !m_host->connection(0).messagesOfType(QStringLiteral("heartbeat_ping")).isEmpty(); }));
    QVERIFY(actionsSent(*m_host).isEmpty());
}

void tst_VedozAzozuverPlayer::afterTheSessionThePlayerActsAlone_data()
{
    // Each row ends the session a different way: an orderly leave() or the host dropping the
    // connection.
    QTest::addColumn<bool>("hostDrops");
    QTest::newRow("left") << false;
    QTest::newRow("connection dropped") << true;
}

void tst_VedozAzozuverPlayer::afterTheSessionThePlayerActsAlone()
{
    QFETCH(bool, hostDrops);

    MusicPlayer &player = *m_harness->player;
    QVERIFY(join(Room()));
    if (hostDrops) {
        m_host->drop(0);
        // A dropped connection leaves the store in Error rather than Idle; the player must be
        // released all the same.
        SETTLE_COMPARE(m_store->statusKind(), VedozAzozuverStore::StatusKind::Error);
    } else {
        m_store->leave();
        QVERIFY(m_host->waitForEnd(0));
    }
    // No transport handler: the player's commands no longer pass through the store.
    QVERIFY(!player.transportHandler());
    // The queue and playback stay as the room left them, and commands act here again.
    QCOMPARE(playing(), std::optional(firstID));
    QVERIFY(player.isPlaying());
    // next() now acts locally and moves to the second song synchronously.
    player.next();
    QCOMPARE(playing(), std::optional(secondID));
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading() && player.isPlaying(), 10000);
    QVERIFY(actionsSent(*m_host).isEmpty());
}

ZZ_TEST_MAIN(tst_VedozAzozuverPlayer)
#include "tst_VedozAzozuverPlayer.moc"
