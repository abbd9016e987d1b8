/*
 * Tests how the music player appears to desktop media controls over MPRIS2 on a private D-Bus
 * daemon. One connection serves the Mpris object wired to the player; a second acts as the client
 * that reads properties, calls methods and records signals, and the external playerctl tool is run
 * against the same daemon. initTestCase writes two WAV fixtures, selects a clock-synchronized fake
 * sink and a fast clock, and opens both connections once; init builds a fresh Mpris object and
 * player harness for every test and cleanup drops them. Positions and lengths on the bus are in
 * microseconds, while the player's own are in seconds.
 */
#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "FastClock.h"
#include "MprisClient.h"
#include "PlayerHarness.h"
#include "PrivateSessionBus.h"
#include "PromptTry.h"
#include "Settle.h"
#include "TestMain.h"
#include "library/PlaylistBackup.h"
#include "session/MediaControls.h"
#include "platform/Mpris.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// Interface name used for method calls and property reads, and matched against the interface that
// PropertiesChanged names.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Length in seconds of song.wav; the tests compare it with mpris:length as songLength * 1e6, so 30
// s becomes 30000000.
constexpr double songLength = 30.0;
// Length of shorter.wav, which lets lengthFollowsTheNewSong tell the new song's length from the
// previous one's.
constexpr double shorterLength = 12.0;
// How many times as fast as real time the songs play.
constexpr int clockRate = 8;
// The player's time reports: often, so that each song's first comes soon.
constexpr std::chrono::milliseconds reportInterval{5};
// Their period in seconds.
const double reportPeriod = std::chrono::duration<double>(reportInterval).count();

// What a client of the bus sees of the player's property changes.
class BusSignals : public QObject
{
    Q_OBJECT
public:
    // One entry per PropertiesChanged signal for the Player interface, holding only the properties
    // that signal carried.
    QList<QVariantMap> changes;
    // Positions carried by Seeked signals, in microseconds, in the order they arrived.
    QList<qlonglong> seeks;

public slots:
    void seeked(qlonglong position) { seeks.append(position); }
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // Signals for other interfaces on the same object are dropped, so changes holds only
        // Player properties.
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes.append(changed);
    }
};

// Builds the object path the tests expect as mpris:trackid from the track's UUID. Letters and
// digits of the upper-cased, brace-less UUID stay as they are, and any other byte becomes "_" plus
// two upper-case hex digits, so each hyphen turns into "_2D" and the element holds only characters
// an object path allows.
QString trackPath(const Track &track)
{
    QString element;
    for (const char c : track.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            element += QLatin1Char(c);
        else
            element += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    // Every expected track path shares this prefix followed by the escaped UUID.
    return QStringLiteral("/org/zeduzizuz/Track/") + element;
}

} // namespace

// The player's song, state and commands as the desktop's media controls meet them, wired as the
// application wires them: over MPRIS2 on a bus of the test's own.
class tst_MusicPlayerNowPlaying : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, so the fixtures, the environment, the clock and both bus connections are shared
    // by every test.
    void initTestCase();
    // Runs before each test, so every test starts with a stopped player and a newly registered bus
    // object.
    void init();
    // Drops the bus object first, then the harness that owns the player it was connected to.
    void cleanup();

    void publishesTheSongAndItsState();
    void positionFollowsTheEngine_data();
    void positionFollowsTheEngine();
    void commandsFromTheBus_data();
    void commandsFromTheBus();
    void commandsTakenByTheSession();
    void propertiesChangedOnlyOnChanges();
    void playerctlShowsAndToggles();
    void restoredSongReachesTheControlsCleaned();
    void playerctlSeeksAndStops();
    void lengthFollowsTheNewSong();

private:
    // Sends a Player method to the service's bus name from the client connection and returns the
    // reply or error message, which callers check for ReplyMessage.
    QDBusMessage call(const QString &method, const QVariantList &arguments = {});
    QVariant property(const QString &name);
    // Metadata reaches the client as a QDBusArgument wrapping a{sv}; qdbus_cast unpacks it into a
    // map, which is empty while nothing is loaded.
    QVariantMap metadata();
    // Runs playerctl against the private daemon and returns its trimmed standard output, which is
    // empty if the process failed or was killed.
    QString playerctl(const QStringList &arguments);
    // Builds count tracks that all point to song.wav, with non-ASCII titles and artist so that
    // text encoding is exercised on the bus.
    QList<Track> songs(int count) const;
    // Plays queue[index] on the platform player and waits until its length is known.
    bool start(const QList<Track> &queue, qsizetype index = 0);

    // Holds the audio fixtures for the whole run.
    QTemporaryDir m_dir;
    PrivateSessionBus m_daemon;
    // The service and the client use separate connections under different names, so they are
    // distinct peers on the daemon and every call really crosses the bus.
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
    std::unique_ptr<Mpris> m_mpris;
    std::unique_ptr<PlayerHarness> m_harness;
    // Not owning: it points into m_harness and is cleared in cleanup when the harness goes.
    MusicPlayer *m_player = nullptr;
};

void tst_MusicPlayerNowPlaying::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With sync=true the fake sink plays at the clock's pace instead of consuming the file as fast
    // as it can, so positions advance in time.
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Four times as fast as real time; positions keep their meaning.
    FastClock::install(clockRate);
    QVERIFY(AudioFixtures::write(m_dir.filePath("song.wav"), AudioFixtures::Format::Wav, songLength));
    QVERIFY(AudioFixtures::write(m_dir.filePath("shorter.wav"), AudioFixtures::Format::Wav, shorterLength));

    // An empty address means the private daemon is not running, and every test after this would
    // fail on the bus.
    QVERIFY2(!m_daemon.address().isEmpty(), "dbus-daemon did not start");
    m_serviceBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-player")));
    m_clientBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-controls")));
    QVERIFY(m_serviceBus->isConnected());
    QVERIFY(m_clientBus->isConnected());
}

void tst_MusicPlayerNowPlaying::init()
{
    m_mpris = std::make_unique<Mpris>(*m_serviceBus);
    // Checks that the new object owns the well-known name, which requires the previous test's
    // object to have released it.
    QCOMPARE(m_mpris->serviceName(), Mpris::busName);
    PlayerHarness::Options options;
    // A 5 ms report period makes the first time report, and with it the song's length, arrive soon
    // after play.
    options.timeReportPeriod = reportInterval;
    m_harness = std::make_unique<PlayerHarness>(options);
    m_player = m_harness->player.get();
    // Wires the player to the bus object the same way the application does.
    MediaControls::connect(*m_player, *m_mpris);
}

void tst_MusicPlayerNowPlaying::cleanup()
{
    m_mpris.reset();
    m_harness.reset();
    m_player = nullptr;
}

QDBusMessage tst_MusicPlayerNowPlaying::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Mpris::busName, Mpris::objectPath, playerInterface, method);
    message.setArguments(arguments);
    return mprisCall(*m_clientBus, message);
}

QVariant tst_MusicPlayerNowPlaying::property(const QString &name)
{
    return mprisProperty(*m_clientBus, playerInterface, name);
}

QVariantMap tst_MusicPlayerNowPlaying::metadata()
{
    return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
}

QString tst_MusicPlayerNowPlaying::playerctl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(m_daemon.clientEnvironment());
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zeduzizuz")} + arguments);
    QSignalSpy finished(&process, &QProcess::finished);
    // Waits at most 10 s in real time; a hung playerctl is killed, and whatever it printed is
    // still returned.
    if (!finished.wait(10000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QList<Track> tst_MusicPlayerNowPlaying::songs(int count) const
{
    QList<Track> list;
    for (int i = 0; i < count; ++i) {
        // Every track uses the same file, so lengths and positions are alike for all of them.
        Track track = PlayerHarness::addressTrack(QUrl::fromLocalFile(m_dir.filePath("song.wav")),
                                                  QStringLiteral("Canción #%1 — “Ñ”").arg(i));
        track.artist = QStringLiteral("Ana & Los Ñandúes");
        list.append(track);
    }
    return list;
}

bool tst_MusicPlayerNowPlaying::start(const QList<Track> &queue, qsizetype index)
{
    m_player->play(queue.at(index), queue);
    // Duration alone is not enough: requiring a position above zero too means playback has really
    // started and a time report has arrived.
    return settle([&] { return m_player->duration() > 0 && m_player->position() > 0; }, 10000);
}

void tst_MusicPlayerNowPlaying::publishesTheSongAndItsState()
{
    // Before anything plays, the controls show a stopped player with no metadata.
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QVERIFY(metadata().isEmpty());

    const QList<Track> queue = songs(2);
    const Track &song = queue.at(0);
    QVERIFY(start(queue));
    // Retried, because the length is published only once the engine reports it; 30 s is expected
    // as 30000000 µs.
    ZZ_TRY_COMPARE(metadata().value("mpris:length").toLongLong(), qlonglong(songLength * 1e6));
    const QVariantMap map = metadata();
    QCOMPARE(map.value("xesam:title").toString(), song.title);
    QCOMPARE(map.value("xesam:artist").toStringList(), QStringList{song.artist});
    QCOMPARE(map.value("xesam:album").toString(), song.album);
    // The track id is an object path derived from the track's UUID, as trackPath builds it.
    QCOMPARE(map.value("mpris:trackid").value<QDBusObjectPath>().path(), trackPath(song));
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Playing"));

    // Compared without retry: the new status must already be visible to a client right after the
    // local toggle.
    m_player->toggle();
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Paused"));
    m_player->toggle();
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Playing"));

    // The next song is another one to the desktop.
    m_player->next();
    QCOMPARE(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), trackPath(queue.at(1)));
    QCOMPARE(metadata().value("xesam:title").toString(), queue.at(1).title);

    // The sleep timer's pause reaches the controls too, so that a media key can resume.
    m_player->setSleepTimer(0);
    // A zero advance of the harness clock lets the sleep timer set for zero fire now.
    m_harness->clock->advance(std::chrono::nanoseconds(0));
    ZZ_TRY_COMPARE(property("PlaybackStatus").toString(), QStringLiteral("Paused"));
    // PlayPause from the bus must resume playback that the sleep timer paused.
    QCOMPARE(call("PlayPause").type(), QDBusMessage::ReplyMessage);
    SETTLE_VERIFY(m_player->isPlaying());
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Playing"));

    m_player->stop();
    QCOMPARE(property("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QVERIFY(metadata().isEmpty());
    // After stop, the position reads 0 and the metadata is empty again.
    QCOMPARE(property("Position").toLongLong(), 0);
}

void tst_MusicPlayerNowPlaying::positionFollowsTheEngine_data()
{
    // Row "platform" plays a local file on the media engine; row "web" plays a catalog song on the
    // scripted web page.
    QTest::addColumn<bool>("web");
    QTest::newRow("platform") << false;
    QTest::newRow("web") << true;
}

void tst_MusicPlayerNowPlaying::positionFollowsTheEngine()
{
    QFETCH(bool, web);

    if (web) {
        // A catalog song without a stream plays on the web player.
        const Track song = PlayerHarness::catalogTrack(QStringLiteral("WebSong0001"), "Web");
        // The song is its own one-entry queue.
        m_player->play(song, {song});
        ScriptedWebPage &page = *m_harness->scriptedPage;
        // The page's video matching the song's cloudID shows that the web player loaded it.
        SETTLE_VERIFY_WITH_TIMEOUT(page.video == *song.cloudID, 10000);
        // Positions on the page are in seconds, so 42.5 s must be read as 42500000 µs and a length
        // of 180 s as 180000000 µs.
        page.position = 42.5;
        page.duration = 180;
        ZZ_TRY_COMPARE(property("Position").toLongLong(), 42500000);
        QCOMPARE(metadata().value("mpris:length").toLongLong(), 180000000);
        page.position = 43;
        ZZ_TRY_COMPARE(property("Position").toLongLong(), 43000000);
        return;
    }
    QVERIFY(start(songs(1)));
    // Three samples, each taken after the engine has advanced at least 0.15 s of song time.
    for (int i = 0; i < 3; ++i) {
        const double from = m_harness->media->currentTime();
        SETTLE_VERIFY_WITH_TIMEOUT(m_harness->media->currentTime() > from + 0.15, 5000);
        // The bus round trip takes real time (much more under the sanitizers): the shown position must lie
        // between the engine's positions before and after the call.
        const double before = m_harness->media->currentTime();
        // The bus value in microseconds, converted to seconds.
        const double shown = property("Position").toLongLong() / 1e6;
        const double engine = m_harness->media->currentTime();
        // Allows 0.05 s on either side of the window between the two engine readings.
        QVERIFY2(shown > before - 0.05 && shown < engine + 0.05,
                 qPrintable(QStringLiteral("%1 against %2 to %3").arg(shown).arg(before).arg(engine)));
        // The player's own position lags by at most its observer's period of real time, and a margin.
        QVERIFY2(std::abs(m_player->position() - engine) < (reportPeriod + 0.1) * clockRate,
                 qPrintable(QString::number(m_player->position())));
    }
}

void tst_MusicPlayerNowPlaying::commandsFromTheBus_data()
{
    // Each row names the MPRIS method, the paused state before it, the expected playing state and
    // queue index afterwards, and a target position, with -1 meaning the position is not checked.
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("paused"); // before the command
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("index");   // of the song afterwards
    QTest::addColumn<double>("position"); // afterwards, when not negative

    // Playback starts at index 1, so Next is expected to reach 2 and Previous 0; SetPosition keeps
    // the song and moves to 12.5 s.
    QTest::newRow("PlayPause while playing") << "PlayPause" << false << false << 1 << -1.0;
    QTest::newRow("PlayPause while paused") << "PlayPause" << true << true << 1 << -1.0;
    QTest::newRow("Play while playing") << "Play" << false << true << 1 << -1.0;
    QTest::newRow("Play while paused") << "Play" << true << true << 1 << -1.0;
    QTest::newRow("Pause while playing") << "Pause" << false << false << 1 << -1.0;
    QTest::newRow("Pause while paused") << "Pause" << true << false << 1 << -1.0;
    QTest::newRow("Next") << "Next" << false << true << 2 << -1.0;
    QTest::newRow("Previous") << "Previous" << false << true << 0 << -1.0;
    QTest::newRow("SetPosition") << "SetPosition" << false << true << 1 << 12.5;
}

void tst_MusicPlayerNowPlaying::commandsFromTheBus()
{
    QFETCH(QString, method);
    QFETCH(bool, paused);
    QFETCH(bool, playing);
    QFETCH(int, index);
    QFETCH(double, position);

    const QList<Track> queue = songs(3);
    // Starting in the middle of a three-song queue gives both Next and Previous a neighbour.
    QVERIFY(start(queue, 1));
    if (paused)
        m_player->toggle();
    // Created after the optional pause, so only flips caused by the bus command are counted.
    QSignalSpy flips(m_player, &MusicPlayer::isPlayingChanged);

    QVariantList arguments;
    if (method == "SetPosition")
        arguments << QVariant::fromValue(QDBusObjectPath(trackPath(queue.at(1)))) << qlonglong(position * 1e6);
    QCOMPARE(call(method, arguments).type(), QDBusMessage::ReplyMessage);
    // A round trip on the same connection, which is answered only after the command's call has
    // been handled.
    property("PlaybackStatus"); // the command has had its turn of the event loop
    SETTLE_COMPARE(m_player->track(), std::optional(queue.at(index)));
    SETTLE_COMPARE(m_player->isPlaying(), playing);
    if (position >= 0)
        SETTLE_VERIFY(std::abs(m_player->position() - position) < 0.3);
    // A play while playing or a pause while paused does nothing at all.
    if (method != "Next" && method != "Previous")
        QCOMPARE(flips.size(), playing == paused ? 1 : 0);
}

void tst_MusicPlayerNowPlaying::commandsTakenByTheSession()
{
    const QList<Track> queue = songs(3);
    QVERIFY(start(queue, 1));
    QStringList offered;
    // The handler takes every command it is offered by returning true, so the player itself must
    // not act on any of them.
    m_player->setTransportHandler([&offered](const TransportCommand &control) {
        offered << (control.kind == TransportCommand::Kind::Next   ? QStringLiteral("next")
                    : control.kind == TransportCommand::Kind::Seek ? QStringLiteral("seek %1").arg(control.seconds)
                    : control.kind == TransportCommand::Kind::Pause ? QStringLiteral("pause")
                                                                   : QStringLiteral("other"));
        return true;
    });
    // The engine's current item, kept to show later that no other item was loaded.
    const quint64 item = m_harness->media->currentItem();

    QCOMPARE(call("Next").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(call("PlayPause").type(), QDBusMessage::ReplyMessage);
    // 20500000 µs is offered to the handler as a seek to 20.5 s.
    const QVariantList to{QVariant::fromValue(QDBusObjectPath(trackPath(queue.at(1)))), qlonglong(20500000)};
    QCOMPARE(call("SetPosition", to).type(), QDBusMessage::ReplyMessage);
    // Commands reach the handler in the order they were sent.
    SETTLE_COMPARE(offered, (QStringList{"next", "pause", "seek 20.5"}));
    QCOMPARE(m_player->track(), std::optional(queue.at(1)));
    QVERIFY(m_player->isPlaying());
    // A position under 10 s shows the 20.5 s seek was not applied.
    QVERIFY(m_player->position() < 10);
    QCOMPARE(m_harness->media->currentItem(), item);
}

void tst_MusicPlayerNowPlaying::propertiesChangedOnlyOnChanges()
{
    BusSignals recorder;
    // Subscribes the client's recorder to the service's PropertiesChanged signals.
    QVERIFY(m_clientBus->connect(Mpris::busName, Mpris::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), &recorder,
                                 SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    const QList<Track> queue = songs(2);
    QVERIFY(start(queue));
    SETTLE_VERIFY(!recorder.changes.isEmpty());
    // The last change must carry the full length, 30000000 µs.
    SETTLE_COMPARE(qdbus_cast<QVariantMap>(recorder.changes.last().value("Metadata").value<QDBusArgument>())
                       .value("mpris:length")
                       .toLongLong(),
                   qlonglong(songLength * 1e6));
    bool sawPlaying = false;
    // Any one of the recorded changes may be the one that reported Playing.
    for (const QVariantMap &change : std::as_const(recorder.changes))
        sawPlaying = sawPlaying || change.value("PlaybackStatus").toString() == "Playing";
    QVERIFY(sawPlaying);

    // Steady playback changes nothing a client is told of, over eight of the observer's reports.
    recorder.changes.clear();
    QSignalSpy reports(m_player, &MusicPlayer::positionChanged);
    // Eight reports from the player's position observer mean playback has run for a while.
    SETTLE_VERIFY_WITH_TIMEOUT(reports.size() >= 8, 10000);
    property("PlaybackStatus"); // every signal sent before this answer has arrived
    // Position reports alone produce no PropertiesChanged at all.
    QCOMPARE(recorder.changes.size(), 0);

    m_player->toggle();
    // A pause produces exactly one change, holding PlaybackStatus alone.
    SETTLE_COMPARE(recorder.changes.size(), 1);
    QCOMPARE(recorder.changes.at(0).keys(), QStringList{"PlaybackStatus"});
    QCOMPARE(recorder.changes.at(0).value("PlaybackStatus").toString(), QStringLiteral("Paused"));

    recorder.changes.clear();
    m_player->next();
    SETTLE_VERIFY(!recorder.changes.isEmpty());
    // The first change after next must already carry the new song's metadata.
    const QVariantMap next = qdbus_cast<QVariantMap>(recorder.changes.first().value("Metadata").value<QDBusArgument>());
    QCOMPARE(next.value("xesam:title").toString(), queue.at(1).title);
}

void tst_MusicPlayerNowPlaying::playerctlShowsAndToggles()
{
    const QList<Track> queue = songs(1);
    QVERIFY(start(queue));
    QCOMPARE(playerctl({"metadata", "title"}), queue.at(0).title);
    QCOMPARE(playerctl({"status"}), QStringLiteral("Playing"));

    playerctl({"play-pause"});
    SETTLE_VERIFY(!m_player->isPlaying());
    // The bus command must reach the engine, not only the player's state.
    QVERIFY(!m_harness->media->isPlaying());
    QCOMPARE(playerctl({"status"}), QStringLiteral("Paused"));

    playerctl({"play-pause"});
    SETTLE_VERIFY(m_player->isPlaying());
    QVERIFY(m_harness->media->isPlaying());
    QCOMPARE(playerctl({"status"}), QStringLiteral("Playing"));
}

void tst_MusicPlayerNowPlaying::restoredSongReachesTheControlsCleaned()
{
    // A song from a backup file, as a user would restore it: D-Bus text ends at a NUL, and the desktop draws
    // an override as it finds it.
    const QJsonObject song{{"id", "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D"},
                           {"url", QUrl::fromLocalFile(m_dir.filePath("song.wav")).toString()},
                           {"title", QStringLiteral("Tra\u0000ck \u202EtsitrA")},
                           {"artist", QStringLiteral("\u001B[31mAna\u001B[0m")},
                           {"album", QStringLiteral("\u202E\u202E")},
                           {"isPreview", false}};
    const QJsonObject playlist{{"id", "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"}, {"name", "Lista"},
                               {"tracks", QJsonArray{song}}, {"createdAt", 1.5}};
    const auto restored = PlaylistBackup::decode(QJsonDocument(QJsonArray{playlist}).toJson());
    // The backup must decode to exactly one playlist holding one track.
    QVERIFY(restored && restored->size() == 1 && restored->first().tracks.size() == 1);

    QVERIFY(start(restored->first().tracks));

    const QVariantMap map = metadata();
    QCOMPARE(map.value("xesam:title").toString(), QStringLiteral("Track tsitrA"));
    QCOMPARE(map.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Ana")});
    QCOMPARE(map.value("xesam:album").toString(), QString());
    // playerctl must show the same cleaned title.
    QCOMPARE(playerctl({"metadata", "title"}), QStringLiteral("Track tsitrA"));
}

void tst_MusicPlayerNowPlaying::playerctlSeeksAndStops()
{
    const QList<Track> queue = songs(2);
    QVERIFY(start(queue, 1));

    // Forward 10 s from where it plays.
    const double before = m_player->position();
    // "10+" asks for a relative seek of 10 s forward, which must land within [before + 10, before
    // + 11).
    playerctl({"position", "10+"});
    SETTLE_VERIFY(m_player->position() >= before + 10);
    QVERIFY(m_player->position() < before + 11);
    // The engine must reach the new position too, not only the player.
    SETTLE_VERIFY(m_harness->media->currentTime() >= before + 10);
    // Back past the start: to the start.
    playerctl({"position", "25-"});
    // Going 25 s back from about 10 s would pass the start, so the position lands near 0.
    SETTLE_VERIFY(m_player->position() < 1);
    // Forward past the end: the next song.
    playerctl({"position", "60+"});
    // 60 s forward passes the end of a 30 s song, so playback moves on; from the last entry of the
    // two-song queue it wraps to queue.at(0).
    SETTLE_COMPARE(m_player->track(), std::optional(queue.at(0)));
    SETTLE_VERIFY_WITH_TIMEOUT(m_player->position() > 0.3, 10000);

    // Stop pauses at the start of the same song; play resumes it from there.
    playerctl({"stop"});
    SETTLE_VERIFY(!m_player->isPlaying());
    QCOMPARE(m_player->track(), std::optional(queue.at(0)));
    // Stop keeps both the song and the queue.
    QCOMPARE(m_player->queue(), queue);
    SETTLE_VERIFY(m_harness->media->currentTime() < 0.05);
    // After stop the controls report Paused, not Stopped.
    QCOMPARE(playerctl({"status"}), QStringLiteral("Paused"));
    playerctl({"play"});
    SETTLE_VERIFY(m_player->isPlaying());
    QCOMPARE(m_player->track(), std::optional(queue.at(0)));
    SETTLE_VERIFY(m_player->position() > 0.2);
    QVERIFY(m_player->position() < 3);
    QCOMPARE(playerctl({"status"}), QStringLiteral("Playing"));
    // playerctl prints the volume as a number, expected as 1.0.
    QCOMPARE(playerctl({"volume"}).toDouble(), 1.0);
}

void tst_MusicPlayerNowPlaying::lengthFollowsTheNewSong()
{
    BusSignals recorder;
    QVERIFY(m_clientBus->connect(Mpris::busName, Mpris::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), &recorder,
                                 SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    // Also records Seeked signals, which this test compares against the seek target.
    QVERIFY(m_clientBus->connect(Mpris::busName, Mpris::objectPath, playerInterface, QStringLiteral("Seeked"),
                                 &recorder, SLOT(seeked(qlonglong))));
    QList<Track> queue = songs(2);
    // The second song is the 12 s file, so its length differs from the first song's 30 s.
    queue[1].url = QUrl::fromLocalFile(m_dir.filePath("shorter.wav"));
    QVERIFY(start(queue));
    m_player->seek(20);
    SETTLE_VERIFY(m_player->position() > 20.2);
    property("PlaybackStatus"); // every signal sent before this answer has arrived
    // The seek announces itself. On a loaded machine the pipeline can stay at the target while the player
    // plays on for longer than the tolerance; the desktop is then told again where playback resumed, never a
    // position from before the seek. A start that stalled the same way was announced before it.
    const auto announced = std::find_if(recorder.seeks.cbegin(), recorder.seeks.cend(),
                                        [](qlonglong seek) { return seek >= qlonglong(20e6); });
    QVERIFY(announced != recorder.seeks.cend());
    for (auto seek = announced; seek != recorder.seeks.cend(); ++seek)
        QVERIFY2(*seek >= qlonglong(20e6) && *seek <= qlonglong(m_player->position() * 1e6),
                 qPrintable(QString::number(*seek)));
    // Seeks counted before next, so that the song change can be shown to add none.
    const qsizetype seeksBeforeNext = recorder.seeks.size();
    recorder.changes.clear();

    m_player->next();
    // Known at the new song's first time report; until then the length is absent, never the previous one's.
    ZZ_TRY_COMPARE(metadata().value("mpris:length").toLongLong(), qlonglong(shorterLength * 1e6));
    // playerctl prints the length as a whole number of microseconds, "12000000".
    ZZ_TRY_COMPARE(playerctl({"metadata", "mpris:length"}), QString::number(qlonglong(shorterLength * 1e6)));
    property("PlaybackStatus");
    QVERIFY(!recorder.changes.isEmpty());
    const QVariantMap first = qdbus_cast<QVariantMap>(recorder.changes.first().value("Metadata").value<QDBusArgument>());
    QCOMPARE(first.value("xesam:title").toString(), queue.at(1).title);
    // The first metadata after next has no length yet, rather than carrying the 30 s song's.
    QVERIFY(!first.contains("mpris:length"));
    for (const QVariantMap &change : std::as_const(recorder.changes)) {
        const QVariantMap map = qdbus_cast<QVariantMap>(change.value("Metadata").value<QDBusArgument>());
        // Changes without a length fall back to the expected value, so only a length that is
        // present and wrong fails this check.
        QVERIFY(map.value("mpris:length", qlonglong(shorterLength * 1e6)).toLongLong() == qlonglong(shorterLength * 1e6));
    }
    // A new song is no seek within one.
    QCOMPARE(recorder.seeks.size(), seeksBeforeNext);
}

ZZ_TEST_MAIN(tst_MusicPlayerNowPlaying)
#include "tst_MusicPlayerNowPlaying.moc"
