/*
 * Drives the MPRIS player object over a private dbus-daemon from both sides. One named connection
 * hosts the Mpris under test. A second acts as a desktop client: it reads properties, sends calls
 * and records signals. playerctl is run against the same daemon as an outside client. init builds
 * a fresh Mpris before every test function and cleanup destroys it, so each test starts holding
 * the well-known bus name with nothing playing. Song data goes in through update and clear,
 * commands come back as Mpris signals gathered by CommandLog, and bus signals are gathered by
 * BusSignals once roundTrip has let them arrive.
 */
#include "platform/Mpris.h"

#include "ManualClock.h"
#include "MprisClient.h"
#include "PrivateSessionBus.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <memory>

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");

// The song every test starts from. The text fields carry accents, quotes, a slash and an
// ampersand, so they check that strings pass through D-Bus and playerctl unchanged. Its 215.5 s
// length and 10 s position give the microsecond figures the tests expect, 215500000 and 10000000.
NowPlaying song()
{
    NowPlaying info;
    info.trackId = QStringLiteral("550E8400-E29B-41D4-A716-446655440000");
    info.title = QStringLiteral("Canción #1 — “Ñ”");
    info.artist = QStringLiteral("Ana & Los Ñandúes");
    info.album = QStringLiteral("Álbum: 1/2");
    info.duration = 215.5;
    info.position = 10;
    info.playing = true;
    return info;
}

// The object path the player gives this track id: the id under /org/zeduzizuz/Track/ with each
// hyphen written as _2D, as publishesTheSong checks in the mpris:trackid entry.
const QString songPath = QStringLiteral("/org/zeduzizuz/Track/550E8400_2DE29B_2D41D4_2DA716_2D446655440000");

} // namespace

// Lets NowPlaying be a test-data column and be fetched with QFETCH in
// propertiesChangedOnlyOnRealChanges.
Q_DECLARE_METATYPE(NowPlaying)

// What a client of the bus sees of the player's signals.
class BusSignals : public QObject
{
    Q_OBJECT
public:
    // One PropertiesChanged signal as received, kept whole so a test can check which interface it
    // named and exactly which keys it carried.
    struct Change
    {
        QString interface;
        QVariantMap changed;
        QStringList invalidated;
    };
    QList<Change> changes;
    // Positions from Seeked signals in order of arrival, in microseconds as sent.
    QList<qlonglong> seeks;

public slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
    {
        changes.append({interface, changed, invalidated});
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

// The commands that come out of the player's side, in order.
class CommandLog : public QObject
{
    Q_OBJECT
public:
    // Connects to the six command signals when built, so a log made after update records only what
    // follows; each entry names the command, with a seek's target in seconds.
    explicit CommandLog(Mpris *mpris)
    {
        connect(mpris, &Mpris::playRequested, this, [this] { entries << "play"; });
        connect(mpris, &Mpris::pauseRequested, this, [this] { entries << "pause"; });
        connect(mpris, &Mpris::nextRequested, this, [this] { entries << "next"; });
        connect(mpris, &Mpris::previousRequested, this, [this] { entries << "previous"; });
        connect(mpris, &Mpris::seekRequested, this,
                [this](double seconds) { entries << "seek " + QString::number(seconds); });
        connect(mpris, &Mpris::stopRequested, this, [this] { entries << "stop"; });
    }
    QStringList entries;
};

class tst_Mpris : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registersOnTheBus();
    void publishesTheSong_data();
    void publishesTheSong();
    void positionIsReadWhenAsked();
    void commandsFromAClient_data();
    void commandsFromAClient();
    void setPositionOnlyForTheCurrentSong_data();
    void setPositionOnlyForTheCurrentSong();
    void propertiesChangedOnlyOnRealChanges_data();
    void propertiesChangedOnlyOnRealChanges();
    void seekedOnlyWhenThePositionJumps_data();
    void seekedOnlyWhenThePositionJumps();
    void secondCopyTakesAnInstanceName();
    void withoutABusItStaysOff();

private:
    QDBusMessage call(const QDBusMessage &message);
    QVariant property(const QString &interface, const QString &name);
    QVariantMap metadata();
    // Runs playerctl against the player; the event loop keeps running, so the player can answer.
    QString playerctl(const QStringList &arguments, int *exitCode = nullptr);
    // A call that returns after every signal the player sent before it has reached the client.
    void roundTrip() { property(playerInterface, QStringLiteral("PlaybackStatus")); }
    void listen(BusSignals *recorder);

    // The daemon both connections and playerctl use, reached through its address and client
    // environment rather than the session bus.
    PrivateSessionBus m_daemon;
    // Handed to the player only in seekedOnlyWhenThePositionJumps, where the test moves time by
    // hand instead of waiting.
    ManualClock m_clock;
    // Two connections under different names, so the client's calls and the player's signals cross
    // the daemon as between two programs; pointers let them be opened after the daemon's address
    // is checked.
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
    // Recreated by init and destroyed by cleanup for each test; a test that drops it early leaves
    // cleanup resetting an empty pointer, which does nothing.
    std::unique_ptr<Mpris> m_mpris;
};

void tst_Mpris::initTestCase()
{
    QVERIFY2(!m_daemon.address().isEmpty(), "dbus-daemon did not start");
    m_serviceBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-service")));
    m_clientBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-client")));
    QVERIFY(m_serviceBus->isConnected());
    QVERIFY(m_clientBus->isConnected());
}

void tst_Mpris::init()
{
    // A fresh player per test, so no song, connection to a log or clock carries over; it must get
    // the plain bus name, which needs the previous test's player gone.
    m_mpris = std::make_unique<Mpris>(*m_serviceBus);
    QCOMPARE(m_mpris->serviceName(), Mpris::busName);
}

void tst_Mpris::cleanup()
{
    // Gives the bus name back before the next init asks for it again.
    m_mpris.reset();
}

QDBusMessage tst_Mpris::call(const QDBusMessage &message)
{
    return mprisCall(*m_clientBus, message);
}

QVariant tst_Mpris::property(const QString &interface, const QString &name)
{
    return mprisProperty(*m_clientBus, interface, name);
}

QVariantMap tst_Mpris::metadata()
{
    // Metadata arrives as a dictionary still wrapped in a QDBusArgument, not as a map, so it is
    // unpacked here.
    return qdbus_cast<QVariantMap>(property(playerInterface, QStringLiteral("Metadata")).value<QDBusArgument>());
}

QString tst_Mpris::playerctl(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    // Points playerctl at the private daemon instead of the user's session bus.
    process.setProcessEnvironment(m_daemon.clientEnvironment());
    // --player=zeduzizuz makes playerctl pick this player by name, not whatever else is on the
    // bus.
    process.start(QStringLiteral("playerctl"),
                  QStringList{QStringLiteral("--player=zeduzizuz")} + arguments);
    // A blocking waitForFinished here would stop the player in this process from answering until
    // playerctl gave up.
    QSignalSpy finished(&process, &QProcess::finished);
    // A playerctl that hangs is killed after 10 s, so the test fails on its output instead of
    // stalling.
    if (!finished.wait(10000))
        process.kill();
    if (exitCode)
        *exitCode = process.exitCode();
    // Trimming drops the trailing newline so the output compares against bare values such as
    // Stopped.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void tst_Mpris::listen(BusSignals *recorder)
{
    // The slot's argument types must match the signal's D-Bus signature, or connect fails and
    // QVERIFY reports it.
    QVERIFY(m_clientBus->connect(Mpris::busName, Mpris::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), recorder,
                                 SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_clientBus->connect(Mpris::busName, Mpris::objectPath, playerInterface, QStringLiteral("Seeked"),
                                 recorder, SLOT(seeked(qlonglong))));
}

void tst_Mpris::registersOnTheBus()
{
    QVERIFY(m_mpris->isActive());
    QVERIFY(m_clientBus->interface()->isServiceRegistered(Mpris::busName));

    QCOMPARE(property(rootInterface, "Identity").toString(), QStringLiteral("ZeduZizuz"));
    // The fixed answers: quitting, raising and a track list are not offered, while every playback
    // control is.
    for (const char *name : {"CanQuit", "CanRaise", "HasTrackList"})
        QCOMPARE(property(rootInterface, name), QVariant(false));
    for (const char *name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
        QCOMPARE(property(playerInterface, name), QVariant(true));
    QCOMPARE(property(playerInterface, "Rate").toDouble(), 1.0);
    // Nothing is playing yet.
    QCOMPARE(property(playerInterface, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QVERIFY(metadata().isEmpty());
    QCOMPARE(property(playerInterface, "Position").toLongLong(), 0);
    QCOMPARE(playerctl({"status"}), QStringLiteral("Stopped"));

    // Dropping the player must release the name, which the next test's init relies on.
    m_mpris.reset();
    QVERIFY(!m_clientBus->interface()->isServiceRegistered(Mpris::busName));
}

void tst_Mpris::publishesTheSong_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("playing");

    QTest::newRow("playing, length known") << 215.5 << true;
    QTest::newRow("paused, length known") << 215.5 << false;
    // A zero duration stands for an unknown length; this row checks that mpris:length is then left
    // out rather than sent as 0.
    QTest::newRow("length unknown") << 0.0 << true;
}

void tst_Mpris::publishesTheSong()
{
    QFETCH(double, duration);
    QFETCH(bool, playing);

    NowPlaying info = song();
    info.duration = duration;
    info.playing = playing;
    m_mpris->update(info);

    const QVariantMap map = metadata();
    QCOMPARE(map.value("xesam:title"), QVariant(info.title));
    // xesam:artist must be a list of strings even for one artist; a plain string would still pass
    // the value check below, because toStringList turns it into a one-item list.
    QCOMPARE(map.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
    QCOMPARE(map.value("xesam:artist").toStringList(), QStringList{info.artist});
    QCOMPARE(map.value("xesam:album"), QVariant(info.album));
    QCOMPARE(map.value("mpris:trackid").value<QDBusObjectPath>().path(), songPath);
    if (duration > 0) {
        // The length goes out as a 64-bit integer of microseconds: 215.5 s × 1,000,000 =
        // 215500000.
        QCOMPARE(map.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(map.value("mpris:length").toLongLong(), 215500000);
    } else {
        QVERIFY(!map.contains("mpris:length"));
    }
    const QString status = playing ? "Playing" : "Paused";
    QCOMPARE(property(playerInterface, "PlaybackStatus").toString(), status);

    // What a desktop client shows.
    QCOMPARE(playerctl({"status"}), status);
    // playerctl prints the track id path inside single quotes, hence the quotes around songPath.
    QCOMPARE(playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:trackid}}"}),
             info.title + '|' + info.artist + '|' + info.album + "|'" + songPath + "'");
    // With no length, playerctl prints nothing for the key, and trimming leaves an empty string.
    QCOMPARE(playerctl({"metadata", "mpris:length"}), duration > 0 ? QStringLiteral("215500000") : QString());

    // clear must bring back the first state that registersOnTheBus checks: Stopped and no
    // metadata.
    m_mpris->clear();
    QCOMPARE(property(playerInterface, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
    QVERIFY(metadata().isEmpty());
}

void tst_Mpris::positionIsReadWhenAsked()
{
    NowPlaying info = song();
    info.playing = false;
    m_mpris->update(info);
    // While paused, the position is the reported 10 s in microseconds, 10000000, however long the
    // read takes.
    QCOMPARE(property(playerInterface, "Position").toLongLong(), 10000000);

    // Playing, with no source of its own: carried forward from the last report by the time since, which the
    // clock started before the update bounds from above.
    info.playing = true;
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    m_mpris->update(info);
    // Waits until at least 20 ms of play has been added (10020000 µs), so the check proves the
    // position advances and does not just echo the report.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(property(playerInterface, "Position").toLongLong() >= 10020000, 10000);
    const qlonglong carried = property(playerInterface, "Position").toLongLong();
    // For example, 25 ms on the timer gives 10025000, and the read must not exceed it.
    const qlonglong latest = 10000000 + sinceUpdate.nsecsElapsed() / 1000;
    QVERIFY2(carried >= 10020000 && carried <= latest, qPrintable(QStringLiteral("%1 up to %2").arg(carried).arg(latest)));

    double engineTime = 42.5;
    // Once a provider is set, every read asks it: 42.5 s reads as 42500000 µs with no update
    // needed.
    m_mpris->setPositionProvider([&engineTime] { return engineTime; });
    QCOMPARE(property(playerInterface, "Position").toLongLong(), 42500000);
    engineTime = 61.25; // no update in between
    // 61.25 s now reads as 61250000, so the value is fetched per read, not kept from when the
    // provider was set.
    QCOMPARE(property(playerInterface, "Position").toLongLong(), 61250000);
    // playerctl carries a playing player's position forward by the time since it read it.
    const double shown = playerctl({"position"}).toDouble();
    // The 0.25 s of room covers playerctl's own start-up and reading.
    QVERIFY2(shown >= 61.25 && shown < 61.5, qPrintable(QString::number(shown)));

    m_mpris->clear();
    // After clear, the position reads 0 even though the provider would still answer 61.25.
    QCOMPARE(property(playerInterface, "Position").toLongLong(), 0);
}

void tst_Mpris::commandsFromAClient_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("play while paused") << QStringList{"play"} << false << QStringList{"play"};
    // Whether a play while playing does anything is the player's decision.
    QTest::newRow("play while playing") << QStringList{"play"} << true << QStringList{"play"};
    QTest::newRow("pause while playing") << QStringList{"pause"} << true << QStringList{"pause"};
    // play-pause reaches the player as pause or play, chosen by the state it last reported.
    QTest::newRow("play-pause while playing") << QStringList{"play-pause"} << true << QStringList{"pause"};
    QTest::newRow("play-pause while paused") << QStringList{"play-pause"} << false << QStringList{"play"};
    QTest::newRow("next") << QStringList{"next"} << true << QStringList{"next"};
    QTest::newRow("previous") << QStringList{"previous"} << false << QStringList{"previous"};
    QTest::newRow("to a position") << QStringList{"position", "42.5"} << true << QStringList{"seek 42.5"};
    QTest::newRow("stop") << QStringList{"stop"} << true << QStringList{"stop"};
    // Relative to the position (10 s, paused so that it stands still).
    QTest::newRow("forward") << QStringList{"position", "5+"} << false << QStringList{"seek 15"};
    QTest::newRow("back") << QStringList{"position", "2.5-"} << false << QStringList{"seek 7.5"};
    // From 10 s: 5+ gives 15 and 2.5- gives 7.5, while 30- would be -20 and is clamped to 0.
    QTest::newRow("back before the start") << QStringList{"position", "30-"} << false << QStringList{"seek 0"};
    // 205.5 s on lands exactly on the 215.5 s length and is still a seek; 206 s on gives 216, past
    // the end, and becomes next.
    QTest::newRow("forward to the very end") << QStringList{"position", "205.5+"} << false
                                             << QStringList{"seek 215.5"};
    QTest::newRow("forward past the end") << QStringList{"position", "206+"} << false << QStringList{"next"};
    // An absolute position past the end is dropped, with neither a seek nor a next.
    QTest::newRow("to a position past the end") << QStringList{"position", "300"} << true << QStringList{};
    // The player has neither: a write changes nothing and is no command.
    QTest::newRow("volume") << QStringList{"volume", "0.3"} << true << QStringList{};
}

void tst_Mpris::commandsFromAClient()
{
    QFETCH(QStringList, command);
    QFETCH(bool, playing);
    QFETCH(QStringList, expected);

    NowPlaying info = song();
    info.playing = playing;
    m_mpris->update(info);
    CommandLog log(m_mpris.get());

    int exitCode = -1;
    playerctl(command, &exitCode);
    QCOMPARE(exitCode, 0);
    roundTrip();
    QCOMPARE(log.entries, expected);
    // Writes such as volume 0.3 must leave Volume and Rate at 1.0 in every row.
    QCOMPARE(property(playerInterface, "Volume").toDouble(), 1.0);
    QCOMPARE(property(playerInterface, "Rate").toDouble(), 1.0);
}

void tst_Mpris::setPositionOnlyForTheCurrentSong_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<qlonglong>("position");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("current song") << songPath << 12500000LL << true << QStringList{"seek 12.5"};
    QTest::newRow("start") << songPath << 0LL << true << QStringList{"seek 0"};
    // 215500000 µs is exactly the 215.5 s length and is accepted; one microsecond more is refused.
    QTest::newRow("the very end") << songPath << 215500000LL << true << QStringList{"seek 215.5"};
    QTest::newRow("past the end") << songPath << 215500001LL << true << QStringList{};
    QTest::newRow("negative") << songPath << -1LL << true << QStringList{};
    // A track path other than songPath is ignored even with a valid position.
    QTest::newRow("another song") << QStringLiteral("/org/zeduzizuz/Track/other") << 12500000LL << true
                                  << QStringList{};
    // The song is cleared first, so even its own path is refused.
    QTest::newRow("no song") << songPath << 12500000LL << false << QStringList{};
}

void tst_Mpris::setPositionOnlyForTheCurrentSong()
{
    QFETCH(QString, track);
    QFETCH(qlonglong, position);
    QFETCH(bool, current);
    QFETCH(QStringList, expected);

    m_mpris->update(song());
    if (!current)
        m_mpris->clear();
    CommandLog log(m_mpris.get());

    QDBusMessage setPosition = QDBusMessage::createMethodCall(Mpris::busName, Mpris::objectPath, playerInterface,
                                                              QStringLiteral("SetPosition"));
    setPosition << QVariant::fromValue(QDBusObjectPath(track)) << position;
    // The call gets a plain reply even when nothing is done, so a client sees no error for an
    // ignored position.
    QCOMPARE(call(setPosition).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(log.entries, expected);
}

void tst_Mpris::propertiesChangedOnlyOnRealChanges_data()
{
    QTest::addColumn<NowPlaying>("next");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QStringList>("changed");

    const NowPlaying base = song();
    NowPlaying moved = base;
    // A position change alone is expected to raise no signal.
    moved.position += 0.25;
    NowPlaying paused = base;
    paused.playing = false;
    NowPlaying retitled = base;
    retitled.title = QStringLiteral("Otra");
    NowPlaying longer = base;
    longer.duration = 216;
    NowPlaying nearlyTheSame = base;
    nearlyTheSame.duration = 215.5000001; // the same in microseconds
    NowPlaying other = base;
    other.trackId = QStringLiteral("dQw4w9WgXcQ");
    other.position = 0;
    other.playing = false;

    QTest::newRow("the same again") << base << false << QStringList{};
    QTest::newRow("the position moves on") << moved << false << QStringList{};
    QTest::newRow("the length differs below a microsecond") << nearlyTheSame << false << QStringList{};
    QTest::newRow("paused") << paused << false << QStringList{"PlaybackStatus"};
    QTest::newRow("another title") << retitled << false << QStringList{"Metadata"};
    QTest::newRow("another length") << longer << false << QStringList{"Metadata"};
    QTest::newRow("another song, paused") << other << false << QStringList{"Metadata", "PlaybackStatus"};
    // Clearing sends both properties, since Metadata empties and the status turns Stopped.
    QTest::newRow("nothing playing") << base << true << QStringList{"Metadata", "PlaybackStatus"};
}

void tst_Mpris::propertiesChangedOnlyOnRealChanges()
{
    QFETCH(NowPlaying, next);
    QFETCH(bool, cleared);
    QFETCH(QStringList, changed);

    BusSignals bus;
    listen(&bus);
    m_mpris->update(song());
    roundTrip();
    // The first update announces both properties in one signal; the list is then emptied so each
    // row sees only what its own change sent.
    QCOMPARE(bus.changes.size(), 1);
    QCOMPARE(bus.changes.first().interface, playerInterface);
    // QVariantMap keys come sorted, so every expected list is written alphabetically.
    QCOMPARE(bus.changes.first().changed.keys(), (QStringList{"Metadata", "PlaybackStatus"}));
    bus.changes.clear();

    if (cleared)
        m_mpris->clear();
    else
        m_mpris->update(next);
    roundTrip();
    if (changed.isEmpty()) {
        QVERIFY(bus.changes.isEmpty());
        return;
    }
    QCOMPARE(bus.changes.size(), 1);
    const QVariantMap values = bus.changes.first().changed;
    // Exactly the expected keys: anything extra, such as Position, fails here.
    QCOMPARE(values.keys(), changed);
    if (values.contains("PlaybackStatus"))
        QCOMPARE(values.value("PlaybackStatus").toString(), property(playerInterface, "PlaybackStatus").toString());
    if (values.contains("Metadata")) {
        const QVariantMap sent = qdbus_cast<QVariantMap>(values.value("Metadata").value<QDBusArgument>());
        QCOMPARE(sent.value("xesam:title").toString(), cleared ? QString() : next.title);
        // The signal carries the whole new Metadata, with the same keys a read returns, not only
        // the changed fields.
        QCOMPARE(sent.keys(), metadata().keys());
    }
}

void tst_Mpris::seekedOnlyWhenThePositionJumps_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("trackId");
    QTest::addColumn<double>("position");
    QTest::addColumn<QList<qlonglong>>("seeks");

    const QString same = song().trackId;
    // Reports close to where play from 10 s would put them raise no Seeked: 10.25 right away, or
    // 11.5 after 1.5 s.
    QTest::newRow("playing on") << true << 0 << same << 10.25 << QList<qlonglong>{};
    QTest::newRow("playing on for a while") << true << 1500 << same << 11.5 << QList<qlonglong>{};
    // A jump to 60 s is sent as 60000000 µs.
    QTest::newRow("forward") << true << 0 << same << 60.0 << QList<qlonglong>{60000000};
    QTest::newRow("back to the start") << true << 0 << same << 0.0 << QList<qlonglong>{0};
    // Stuck for a while as it played (a slow seek, a stalled stream): the desktop's clock ran ahead.
    QTest::newRow("playing on after a stall") << true << 1500 << same << 10.25 << QList<qlonglong>{10250000};
    // While paused, time passing moves nothing: 10 raises no signal, while 11.5 is a jump.
    QTest::newRow("paused, still") << false << 1500 << same << 10.0 << QList<qlonglong>{};
    QTest::newRow("paused, moved") << false << 1500 << same << 11.5 << QList<qlonglong>{11500000};
    // A new track id starts its own position, so even 0 raises no Seeked.
    QTest::newRow("another song") << true << 0 << QStringLiteral("other") << 0.0 << QList<qlonglong>{};
}

void tst_Mpris::seekedOnlyWhenThePositionJumps()
{
    QFETCH(bool, playing);
    QFETCH(int, waitMs);
    QFETCH(QString, trackId);
    QFETCH(double, position);
    QFETCH(QList<qlonglong>, seeks);

    BusSignals bus;
    listen(&bus);
    // Time itself is the input: the song's playing time, against which the next report is judged.
    m_mpris->setClock(&m_clock);
    NowPlaying info = song();
    info.playing = playing;
    m_mpris->update(info);
    // The wait passes on the manual clock, so 1500 ms costs no real time.
    m_clock.advance(std::chrono::milliseconds(waitMs));
    info.trackId = trackId;
    info.position = position;
    m_mpris->update(info);
    roundTrip();
    QCOMPARE(bus.seeks, seeks);
}

void tst_Mpris::secondCopyTakesAnInstanceName()
{
    // A third connection, so the second player is a different peer and cannot share the first
    // one's name.
    QDBusConnection other = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-other"));
    {
        Mpris second(other);
        // The name it must fall back to is the plain name plus .instance and this process id, for
        // example ending in instance4242 for pid 4242.
        const QString instance = Mpris::busName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(second.serviceName(), instance);
        QVERIFY(m_clientBus->interface()->isServiceRegistered(instance));
        // The first player keeps the plain name; the second does not take it over.
        QCOMPARE(m_mpris->serviceName(), Mpris::busName);
        QVERIFY(m_clientBus->interface()->isServiceRegistered(Mpris::busName));
    }
    // Closed only after the block above has destroyed the second player.
    QDBusConnection::disconnectFromBus(QStringLiteral("zz-other"));
}

void tst_Mpris::withoutABusItStaysOff()
{
    // A connection object under a name that was never connected to any bus.
    QDBusConnection none(QStringLiteral("zz-not-connected"));
    QVERIFY(!none.isConnected());
    Mpris off(none);
    QVERIFY(!off.isActive());
    QVERIFY(off.serviceName().isEmpty());
    // The test passes if update and clear simply return with no bus behind them.
    off.update(song());
    off.clear();
}

ZZ_TEST_MAIN(tst_Mpris)
#include "tst_Mpris.moc"
