/*
 * Checks VedozAzozuverStore, the guest side of a shared listening session, against a
 * FakeTogetherHost that speaks the session's JSON frames over a WebSocket and records every frame
 * the guest sends. A FakePlayer records each followRemote call and keeps the transport handler the
 * store installs, so tests can see what reached the player and call the handler as the player
 * would. joinHost() and joinRoom() bring a store to the greeting or to a followed room. A
 * ManualClock drives heartbeats and opening time limits so they fall due only when a test advances
 * it. Where nothing may happen, tests flush posted events before checking, because the store
 * reports rooms and failures through them.
 */
#include "together/VedozAzozuverStore.h"

#include "platform/Defaults.h"
#include "playback/RemotePlayback.h"
#include "together/TogetherOutgoingMessage.h"
#include "together/TogetherSocket.h"

#include "FakeTogetherHost.h"
#include "ManualClock.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "TogetherRoomMessage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using Status = VedozAzozuverStore::Status;

// Lets QTest data columns hold TransportCommand values in control_data.
Q_DECLARE_METATYPE(TransportCommand)

namespace {

// Only used here to build track URLs; no test here connects to this address.
const QString catalogOrigin = QStringLiteral("http://127.0.0.1:9");

// Texts the store shows, compared verbatim: an unusable link, a lost connection, a failed send,
// and a control the room forbids.
const QString invalidLinkText = QStringLiteral("Enlace de sesión inválido.");
const QString networkText = QStringLiteral("Revisa que ambos equipos estén en la misma red.");
const QString sendFailedText = QStringLiteral("No se pudo enviar información a la sesión.");
const QString refusedControlText = QStringLiteral("El anfitrión no permite controlar la reproducción.");

// Records what the store asks of the player.
class FakePlayer : public QObject, public RemotePlayback
{
public:
    // One followRemote call as recorded; index and position start at -1 so unset fields stand out.
    struct Application
    {
        QList<Track> queue;
        qsizetype index = -1;
        bool playing = false;
        double position = -1;
    };

    // Records the call instead of playing. The store calls this once for each room it applies, so
    // the list size counts applications.
    void followRemote(const QList<Track> &queue, qsizetype index, bool playing, double position) override
    {
        applications.append({queue, index, playing, position});
    }
    // Counts every set, clearing to an empty handler included, so tests can tell how often the
    // store installed or removed it.
    void setTransportHandler(TransportHandler newHandler) override
    {
        handler = std::move(newHandler);
        ++handlerChanges;
    }

    QList<Application> applications;
    TransportHandler handler;
    int handlerChanges = 0;
};

// Renders a status as a short string so failed comparisons show it. Error statuses carry their
// message after "error: ", matching errorOf().
QString describe(const Status &status)
{
    switch (status.kind) {
    case VedozAzozuverStore::StatusKind::Idle:
        return QStringLiteral("idle");
    case VedozAzozuverStore::StatusKind::Connecting:
        return QStringLiteral("connecting");
    case VedozAzozuverStore::StatusKind::WaitingApproval:
        return QStringLiteral("waitingApproval");
    case VedozAzozuverStore::StatusKind::Joined:
        return QStringLiteral("joined");
    case VedozAzozuverStore::StatusKind::Error:
        return QStringLiteral("error: ") + status.message;
    }
    // Reached only for a kind outside the enum.
    return {};
}

QString errorOf(const QString &text)
{
    return QStringLiteral("error: ") + text;
}

// Queue entry as the host sends it, with durationSec fixed at 200. thumbnailUrl is left out when
// the argument stays Undefined and sent as given otherwise, null included.
QJsonObject entry(const QString &id, const QString &title, const QStringList &artists, const QJsonValue &thumbnail = QJsonValue::Undefined)
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("artists"), QJsonArray::fromStringList(artists)},
                       {QStringLiteral("durationSec"), 200}};
    if (!thumbnail.isUndefined())
        object.insert(QStringLiteral("thumbnailUrl"), thumbnail);
    return object;
}

QJsonObject participant(const QString &id, bool pending, bool host = false)
{
    return TogetherRoomMessage::participant(id, pending, host);
}

// One song, current and playing.
struct Room : TogetherRoomMessage
{
    Room() { queue = {entry(QStringLiteral("Aaaaaaaaaa1"), QStringLiteral("Uno"), {QStringLiteral("A")})}; }
};

// An Undefined participantId leaves the field out. pending takes any JSON value, so tests can send
// a string where a bool belongs.
QJsonObject welcomeMessage(const QJsonValue &participantId = QStringLiteral("p2"), const QJsonValue &pending = false)
{
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("server_welcome")}, {QStringLiteral("isPending"), pending}};
    if (!participantId.isUndefined())
        object.insert(QStringLiteral("participantId"), participantId);
    return object;
}

// A frame with only a type, as kick and ban are sent.
QJsonObject ofType(const char *type)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}};
}

// Joins the host's session "s1" and waits for the greeting.
bool joinHost(VedozAzozuverStore &store, FakeTogetherHost &host, FakePlayer *player, qsizetype connection = 0)
{
    // Returns whether the greeting arrived on the given host connection.
    store.join(host.pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QStringLiteral("Ana"), player);
    return host.waitForTexts(connection, 1);
}

// Joins, has the host welcome this guest as "p2" and send a room, and waits until the player follows it.
bool joinRoom(VedozAzozuverStore &store, FakeTogetherHost &host, FakePlayer *player, const Room &room = Room(), qsizetype connection = 0)
{
    // Counted before joining, so the wait below asks for exactly one new application even if the
    // player already followed earlier rooms.
    const qsizetype applied = player ? player->applications.size() : 0;
    if (!joinHost(store, host, player, connection))
        return false;
    host.send(connection, welcomeMessage());
    host.send(connection, room.message());
    // Both must hold: the welcome alone can make the status joined before the room has been read.
    if (!FakeTogetherHost::settle([&] { return store.room().has_value() && store.status() == Status::joined(); }))
        return false;
    // With no player the application wait is skipped.
    return !player || FakeTogetherHost::settle([&] { return player->applications.size() == applied + 1; });
}

// A free port on 127.0.0.1 with nothing listening.
quint16 closedPort()
{
    // Binding port 0 takes a free port. The server closes when it goes out of scope, so
    // connections to that port are refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

class tst_VedozAzozuverStore : public QObject
{
    Q_OBJECT

private slots:

    void greetingGoesFirstAndWaitsForTheHandshake();
    void welcome_data();
    void welcome();
    void roomBecomesThePlayersQueue();
    void roomTextsAreCleaned_data();
    void roomTextsAreCleaned();
    void roomIndexAndPosition_data();
    void roomIndexAndPosition();
    void roomBeforeWelcomeJoins();
    void ownEntryDecidesTheStatus_data();
    void ownEntryDecidesTheStatus();
    void roomOfAnotherSessionIsIgnored();
    void emptyQueueLeavesThePlayerAlone();
    void hostDecisions_data();
    void hostDecisions();
    void unreadableFramesChangeNothing();
    void heartbeatGoesOnAfterKick();
    void firstHeartbeatAfterFiveSeconds();
    void control_data();
    void control();
    void refusedControlKeepsTheNoticeUntilTheNextJoin();
    void viewsReadTheRoom();
    void permissionsFollowTheRoom_data();
    void permissionsFollowTheRoom();
    void joinLinkCheck_data();
    void joinLinkCheck();
    void droppedConnection();
    void messageOverTheLimitEndsTheSession();
    void unreachableHost();
    void hostThatNeverAnswersEndsLikeARefusal_data();
    void hostThatNeverAnswersEndsLikeARefusal();
    void leavingWhileConnecting();
    void leaveSaysGoodbyeAndCloses_data();
    void leaveSaysGoodbyeAndCloses();
    void joiningAnotherSessionLeavesTheFirst();
    void oldConnectionFailuresChangeNothing();
    void invalidLinkKeepsTheSession_data();
    void invalidLinkKeepsTheSession();
    void goneObjectsAreLeftAlone();
};

void tst_VedozAzozuverStore::greetingGoesFirstAndWaitsForTheHandshake()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    // A 40 ms interval makes the 120 ms advance below bring exactly three beats due.
    store.setHeartbeatInterval(40ms);

    host.pause();
    // The link is padded with spaces and a newline and its key has an inner space; the display
    // name keeps its own spaces as sent.
    store.join(QStringLiteral(" %1 \n").arg(host.pipeLink(QStringLiteral("s1"), QStringLiteral("clave secreta"))), QStringLiteral(" Ana López "),
               &player);
    // join() sets connecting synchronously, before any network event.
    QCOMPARE(describe(store.status()), QStringLiteral("connecting"));
    // Three beats fall due while the handshake waits: they queue up behind the greeting.
    clock->advance(120ms);
    // While the host is paused no connection may complete: a short fixed wait gives one the chance.
    QTest::qWait(50);
    QCOMPARE(host.connectionCount(), 0);
    host.resume();

    // Four texts: the greeting and the three beats queued behind it.
    QVERIFY(host.waitForTexts(0, 4));
    const FakeTogetherHost::Connection &connection = host.connection(0);
    QCOMPARE(connection.path, QStringLiteral("/together"));

    const QList<QJsonObject> messages = connection.messages();
    const QString clientId = testDefaults().stringValue(QStringLiteral("togetherClientID")).value_or(QString());
    // The greeting's clientId must be the value kept in the defaults under togetherClientID, an
    // uppercase UUID.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(clientId).hasMatch());
    const QJsonObject hello{{QStringLiteral("type"), QStringLiteral("client_hello")},
                            {QStringLiteral("protocolVersion"), 1},
                            {QStringLiteral("sessionId"), QStringLiteral("s1")},
                            // The pipe form drops white space inside the link too.
                            {QStringLiteral("sessionKey"), QStringLiteral("clavesecreta")},
                            {QStringLiteral("clientId"), clientId},
                            {QStringLiteral("displayName"), QStringLiteral(" Ana López ")}};
    QCOMPARE(messages.at(0), hello);

    // The beats sent while the handshake waited follow the greeting, in order.
    qint64 previous = 0;
    for (qsizetype i = 1; i < messages.size(); ++i) {
        QCOMPARE(messages.at(i).value(QStringLiteral("type")).toString(), QStringLiteral("heartbeat_ping"));
        const qint64 ping = messages.at(i).value(QStringLiteral("pingId")).toInteger();
        // Ping ids never go down; equal ids are allowed, since beats can go out within the same
        // millisecond.
        QVERIFY(ping >= previous);
        previous = ping;
    }
    // A frame with non-ASCII text is written whole, not taken for a failed send. A failed send reports
    // through a posted event, and these were sent before the host read them.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(describe(store.status()), QStringLiteral("connecting"));
}

void tst_VedozAzozuverStore::welcome_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("participantID"); // empty: none

    QTest::newRow("admitted") << welcomeMessage() << false << "joined" << "p2";
    QTest::newRow("pending") << welcomeMessage(QStringLiteral("p2"), true) << false << "waitingApproval" << "p2";
    // The string "true" is not a bool, so the guest counts as admitted.
    QTest::newRow("pending as text") << welcomeMessage(QStringLiteral("p2"), QStringLiteral("true")) << false << "joined" << "p2";
    // Without participantId the store keeps no identifier but still honours isPending.
    QTest::newRow("without participant") << welcomeMessage(QJsonValue::Undefined, true) << false << "waitingApproval" << "";
    // A number is not taken as an identifier; the welcome still admits.
    QTest::newRow("numeric participant") << welcomeMessage(7) << false << "joined" << "";
    // A binary frame carrying JSON is read like a text frame.
    QTest::newRow("binary frame") << welcomeMessage(QStringLiteral("p9")) << true << "joined" << "p9";
}

void tst_VedozAzozuverStore::welcome()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, binary);
    QFETCH(QString, status);
    QFETCH(QString, participantID);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    // No handler before the welcome; the store installs one once welcomed, pending or not.
    QVERIFY(!player.handler);

    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // Raw bytes, so the row chooses the kind of frame.
    binary ? host.sendBinary(0, bytes) : host.sendText(0, bytes);
    SETTLE_COMPARE(describe(store.status()), status);
    QCOMPARE(store.participantID().value_or(QString()), participantID);
    // An empty expected column means no identifier at all, not an empty one.
    QCOMPARE(store.participantID().has_value(), !participantID.isEmpty());
    QVERIFY(player.handler);
}

void tst_VedozAzozuverStore::roomBecomesThePlayersQueue()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    Room room;
    // Three entries: two artists with artwork; no artists with null artwork; an id with
    // URL-reserved characters and a thumbnail that is no URL.
    room.queue = QJsonArray{entry(QStringLiteral("Aaaaaaaaaa1"), QStringLiteral("Canción"), {QStringLiteral("A"), QStringLiteral("B")},
                                  QStringLiteral("https://img.example/a.jpg")),
                            entry(QStringLiteral("Bbbbbbbbbb2"), QStringLiteral("Sin artistas"), {}, QJsonValue::Null),
                            entry(QStringLiteral("Cc c/?#&=%"), QStringLiteral("Identificador raro"), {QStringLiteral("C")}, QStringLiteral("no es una dirección"))};
    room.currentIndex = 1;
    // 2500 ms reaches the player as 2.5 s.
    room.positionMs = 2500;
    room.isPlaying = false;
    QVERIFY(joinRoom(store, host, &player, room));
    SETTLE_COMPARE(player.applications.size(), 1);

    const FakePlayer::Application &applied = player.applications.at(0);
    QCOMPARE(applied.index, 1);
    QCOMPARE(applied.playing, false);
    QCOMPARE(applied.position, 2.5);
    QCOMPARE(applied.queue.size(), 3);

    const Track &first = applied.queue.at(0);
    // Each track's URL is catalogOrigin followed by /watch?v= and the id.
    QCOMPARE(first.url, QUrl(catalogOrigin + QStringLiteral("/watch?v=Aaaaaaaaaa1")));
    QCOMPARE(first.title, QStringLiteral("Canción"));
    // Artists are joined with ", ", and every track gets the same fixed album label.
    QCOMPARE(first.artist, QStringLiteral("A, B"));
    QCOMPARE(first.album, QStringLiteral("Vedoz Azozuver"));
    QCOMPARE(first.artworkURL, std::optional<QUrl>(QUrl(QStringLiteral("https://img.example/a.jpg"))));
    QCOMPARE(first.isPreview, false);
    QCOMPARE(first.cloudID, std::optional<QString>(QStringLiteral("Aaaaaaaaaa1")));

    const Track &second = applied.queue.at(1);
    QCOMPARE(second.artist, QString());
    // A null thumbnail gives no artwork.
    QCOMPARE(second.artworkURL, std::nullopt);
    QCOMPARE(second.cloudID, std::optional<QString>(QStringLiteral("Bbbbbbbbbb2")));

    // An identifier that is no address as it stands is escaped; the entry keeps its place.
    const Track &third = applied.queue.at(2);
    QVERIFY(third.url.isValid());
    QCOMPARE(third.url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(third.url.path(), QStringLiteral("/watch"));
    QCOMPARE(QUrlQuery(third.url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), QStringLiteral("Cc c/?#&=%"));
    QCOMPARE(third.cloudID, std::optional<QString>(QStringLiteral("Cc c/?#&=%")));
    // A thumbnail text that is not a URL gives no artwork either.
    QCOMPARE(third.artworkURL, std::nullopt);

    // Every application makes new track identifiers.
    host.send(0, room.message());
    SETTLE_COMPARE(player.applications.size(), 2);
    QSet<QUuid> ids;
    for (const FakePlayer::Application &application : std::as_const(player.applications))
        for (const Track &track : application.queue)
            ids.insert(track.id);
    // Two applications of three tracks each give six distinct ids, none of them null.
    QCOMPARE(ids.size(), 6);
    QVERIFY(!ids.contains(QUuid()));
}

void tst_VedozAzozuverStore::roomTextsAreCleaned_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownArtist");

    QTest::newRow("plain") << QStringLiteral("Canción") << QStringList{QStringLiteral("A"), QStringLiteral("B")}
                           << QStringLiteral("Canción") << QStringLiteral("A, B");
    // The U+202E override is removed; the letters keep their stored order.
    QTest::newRow("override") << QStringLiteral("\u202En\u00F3icnaC") << QStringList{QStringLiteral("\u202EA"), QStringLiteral("B")}
                              << QStringLiteral("n\u00F3icnaC") << QStringLiteral("A, B");
    // ANSI escape sequences are removed whole, parameters and final letter included.
    QTest::newRow("escape sequences") << QStringLiteral("\u001B[31mCanción\u001B[0m") << QStringList{QStringLiteral("\u001B[1mA")}
                                      << QStringLiteral("Canción") << QStringLiteral("A");
    // NUL characters are removed and the text around them joins up.
    QTest::newRow("NUL") << QStringLiteral("Tra\u0000ck") << QStringList{QStringLiteral("A\u0000B")} << QStringLiteral("Track")
                         << QStringLiteral("AB");
    // When nothing is left after cleaning, title and artist fall back to the placeholder texts.
    QTest::newRow("only controls") << QStringLiteral("\u202E\u202E\u202E")
                                   << QStringList{QStringLiteral("\u0000"), QStringLiteral("\u001B[0m")}
                                   << QStringLiteral("Sin título") << QStringLiteral("Artista desconocido");
    // An artist name that cleans to nothing is dropped from the list instead of leaving an empty
    // slot in the join.
    QTest::newRow("one name of controls among others") << QStringLiteral("Canción")
                                                       << QStringList{QStringLiteral("\u202E"), QStringLiteral("B")}
                                                       << QStringLiteral("Canción") << QStringLiteral("B");
    // Emoji, flag pairs and joined emoji sequences pass through intact.
    QTest::newRow("emoji") << QStringLiteral("Fiesta 🎵🇲🇽") << QStringList{QStringLiteral("👩‍🎤")} << QStringLiteral("Fiesta 🎵🇲🇽")
                           << QStringLiteral("👩‍🎤");
}

void tst_VedozAzozuverStore::roomTextsAreCleaned()
{
    QFETCH(QString, title);
    QFETCH(QStringList, artists);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownArtist);
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    Room room;
    room.queue = QJsonArray{entry(QStringLiteral("Aaaaaaaaaa1"), title, artists)};

    QVERIFY(joinRoom(store, host, &player, room));

    QCOMPARE(player.applications.size(), 1);
    QCOMPARE(player.applications.first().queue.size(), 1);
    QCOMPARE(player.applications.first().queue.first().title, shownTitle);
    QCOMPARE(player.applications.first().queue.first().artist, shownArtist);
}

void tst_VedozAzozuverStore::roomIndexAndPosition_data()
{
    QTest::addColumn<qint64>("currentIndex");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<double>("position");

    // For five entries the index is clamped into 0..4: -3 gives 0 and 99 gives 4. Position is
    // positionMs / 1000 and is not clamped, so -500 gives -0.5.
    QTest::newRow("index below the queue") << qint64(-3) << qint64(61500) << true << qsizetype(0) << 61.5;
    QTest::newRow("index beyond the queue") << qint64(99) << qint64(0) << false << qsizetype(4) << 0.0;
    QTest::newRow("index within") << qint64(2) << qint64(1) << true << qsizetype(2) << 0.001;
    QTest::newRow("last index") << qint64(4) << qint64(-500) << true << qsizetype(4) << -0.5;
    // 2^32 and the qint64 maximum still clamp to 4, so the index is not cut to 32 bits before
    // clamping.
    QTest::newRow("index beyond 32 bits") << (qint64(1) << 32) << qint64(0) << true << qsizetype(4) << 0.0;
    QTest::newRow("huge index") << std::numeric_limits<qint64>::max() << qint64(3600000) << true << qsizetype(4) << 3600.0;
}

void tst_VedozAzozuverStore::roomIndexAndPosition()
{
    QFETCH(qint64, currentIndex);
    QFETCH(qint64, positionMs);
    QFETCH(bool, playing);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    Room room;
    room.queue = {};
    for (int i = 0; i < 5; ++i)
        room.queue.append(entry(QStringLiteral("Video%1aaaaa").arg(i), QStringLiteral("Canción %1").arg(i), {}));
    room.currentIndex = currentIndex;
    room.positionMs = positionMs;
    room.isPlaying = playing;
    QVERIFY(joinRoom(store, host, &player, room));
    SETTLE_COMPARE(player.applications.size(), 1);

    QCOMPARE(player.applications.at(0).queue.size(), 5);
    QTEST(player.applications.at(0).index, "index");
    QTEST(player.applications.at(0).position, "position");
    QCOMPARE(player.applications.at(0).playing, playing);
    // The store's room keeps the host's raw index; only the player gets the clamped one.
    QCOMPARE(store.room()->currentIndex, currentIndex);
}

void tst_VedozAzozuverStore::roomBeforeWelcomeJoins()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));

    // A room with no welcome before it still makes the guest joined, without a participant
    // identifier.
    host.send(0, Room().message());
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("joined"));
    QVERIFY(!store.participantID());
    QVERIFY(store.room());
    SETTLE_COMPARE(player.applications.size(), 1);
}

void tst_VedozAzozuverStore::ownEntryDecidesTheStatus_data()
{
    QTest::addColumn<QJsonValue>("participantId"); // of the welcome
    QTest::addColumn<QJsonArray>("participants");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("applied");

    const QJsonObject hostEntry = participant(QStringLiteral("h1"), false, true);
    QTest::newRow("own entry pending") << QJsonValue(QStringLiteral("p2"))
                                       << QJsonArray{hostEntry, participant(QStringLiteral("p2"), true)} << "waitingApproval" << false;
    QTest::newRow("own entry admitted") << QJsonValue(QStringLiteral("p2"))
                                        << QJsonArray{hostEntry, participant(QStringLiteral("p3"), true), participant(QStringLiteral("p2"), false)}
                                        << "joined" << true;
    // With p2 listed twice, only the first entry counts.
    QTest::newRow("first matching entry counts") << QJsonValue(QStringLiteral("p2"))
                                                 << QJsonArray{participant(QStringLiteral("p2"), true), participant(QStringLiteral("p2"), false)}
                                                 << "waitingApproval" << false;
    // Without an own entry the room alone admits the guest.
    QTest::newRow("no own entry") << QJsonValue(QStringLiteral("p2")) << QJsonArray{hostEntry, participant(QStringLiteral("p3"), true)}
                                  << "joined" << true;
    // With no identifier from the welcome, an entry with an empty id is not taken for the guest's
    // own.
    QTest::newRow("no participant identifier") << QJsonValue(QJsonValue::Undefined)
                                               << QJsonArray{hostEntry, participant(QString(), true)} << "joined" << true;
}

void tst_VedozAzozuverStore::ownEntryDecidesTheStatus()
{
    QFETCH(QJsonValue, participantId);
    QFETCH(QJsonArray, participants);
    QFETCH(QString, status);
    QFETCH(bool, applied);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    // Pending at first, so that only the room can make it joined.
    host.send(0, welcomeMessage(participantId, true));
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("waitingApproval"));

    Room room;
    room.participants = participants;
    host.send(0, room.message());
    SETTLE_VERIFY(store.room());
    // The status is checked at once: it changes as the room is read, while the application is
    // posted.
    QCOMPARE(describe(store.status()), status);
    // A room is applied only while joined. Its application is posted when the room comes: where it is not
    // applied, a stray application shows once the posted events have run.
    if (applied) {
        SETTLE_COMPARE(player.applications.size(), 1);
    } else {
        QCoreApplication::sendPostedEvents();
        QCOMPARE(player.applications.size(), 0);
    }
}

void tst_VedozAzozuverStore::roomOfAnotherSessionIsIgnored()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    host.send(0, welcomeMessage(QStringLiteral("p2"), true));
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("waitingApproval"));

    QSignalSpy statusChanges(&store, &VedozAzozuverStore::statusChanged);
    QSignalSpy roomChanges(&store, &VedozAzozuverStore::roomChanged);
    Room other;
    other.sessionId = QStringLiteral("s2");
    host.send(0, other.message());
    Room differentCase;
    // Session ids compare case-sensitively, so S1 is not s1.
    differentCase.sessionId = QStringLiteral("S1");
    host.send(0, differentCase.message());
    // Frames are handled in order: once this one is seen, the two rooms have been too.
    host.send(0, welcomeMessage(QStringLiteral("sentinel"), true));
    SETTLE_COMPARE(store.participantID(), std::optional<QString>(QStringLiteral("sentinel")));

    // The sentinel welcome is pending like the first, so it sets the identifier without changing
    // the status. Any change seen here would come from the two rooms.
    QCOMPARE(statusChanges.size(), 0);
    QCOMPARE(roomChanges.size(), 0);
    QVERIFY(!store.room());
    // Nothing may reach the player, to which a room goes through a posted event.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(player.applications.size(), 0);
}

void tst_VedozAzozuverStore::emptyQueueLeavesThePlayerAlone()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    host.send(0, welcomeMessage(QStringLiteral("p2"), true));
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("waitingApproval"));

    Room room;
    room.queue = {};
    // A room with no songs still admits the guest and is kept, but is not passed to the player.
    host.send(0, room.message());
    SETTLE_VERIFY(store.room());
    QCOMPARE(describe(store.status()), QStringLiteral("joined"));
    QVERIFY(store.room()->queue.isEmpty());
    // Nothing may reach the player, to which a room goes through a posted event.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(player.applications.size(), 0);
}

void tst_VedozAzozuverStore::hostDecisions_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("status");

    QTest::newRow("approved") << QJsonObject{{QStringLiteral("type"), QStringLiteral("join_decision")}, {QStringLiteral("approved"), true}}
                              << "joined";
    QTest::newRow("refused") << QJsonObject{{QStringLiteral("type"), QStringLiteral("join_decision")}, {QStringLiteral("approved"), false}}
                             << errorOf(QStringLiteral("El anfitrión rechazó la solicitud."));
    // approved must be a JSON bool; the string "true" counts as a refusal.
    QTest::newRow("approved as text") << QJsonObject{{QStringLiteral("type"), QStringLiteral("join_decision")}, {QStringLiteral("approved"), QStringLiteral("true")}}
                                      << errorOf(QStringLiteral("El anfitrión rechazó la solicitud."));
    QTest::newRow("kick") << ofType("kick") << errorOf(QStringLiteral("El anfitrión te retiró de la sesión."));
    QTest::newRow("ban") << ofType("ban") << errorOf(QStringLiteral("El anfitrión bloqueó este equipo."));
    QTest::newRow("server error") << QJsonObject{{QStringLiteral("type"), QStringLiteral("server_error")}, {QStringLiteral("message"), QStringLiteral("Sesión llena")}}
                                  << errorOf(QStringLiteral("Sesión llena"));
    // Controls and escapes are cleaned from the host's message as from room texts.
    QTest::newRow("server error with controls")
        << QJsonObject{{QStringLiteral("type"), QStringLiteral("server_error")},
                       {QStringLiteral("message"), QStringLiteral("\u202EanelL \u001B[31mn\u00F3isesS\u0000")}}
        << errorOf(QStringLiteral("anelL n\u00F3isesS"));
    // A message that cleans to nothing, like one that is not a string, falls back to the generic
    // session error.
    QTest::newRow("server error of controls only")
        << QJsonObject{{QStringLiteral("type"), QStringLiteral("server_error")}, {QStringLiteral("message"), QStringLiteral("\u202E\u0000")}}
        << errorOf(QStringLiteral("Error de sesión."));
    QTest::newRow("server error without text") << QJsonObject{{QStringLiteral("type"), QStringLiteral("server_error")}, {QStringLiteral("message"), 42}}
                                               << errorOf(QStringLiteral("Error de sesión."));
}

void tst_VedozAzozuverStore::hostDecisions()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, status);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    host.send(0, welcomeMessage(QStringLiteral("p2"), true));
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("waitingApproval"));

    host.send(0, message);
    SETTLE_COMPARE(describe(store.status()), status);
    // Only the status changes: the session, its identifier and the player's handler stay.
    QCOMPARE(store.participantID(), std::optional<QString>(QStringLiteral("p2")));
    QVERIFY(player.handler);
    // Installed once at the welcome; the decision neither reinstalls nor clears it.
    QCOMPARE(player.handlerChanges, 1);
    QVERIFY(!host.connection(0).ended);

    // A later room sets the status again.
    host.send(0, Room().message());
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("joined"));
    SETTLE_COMPARE(player.applications.size(), 1);
}

void tst_VedozAzozuverStore::unreadableFramesChangeNothing()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinRoom(store, host, &player));
    SETTLE_COMPARE(player.applications.size(), 1);

    QSignalSpy statusChanges(&store, &VedozAzozuverStore::statusChanged);
    QSignalSpy roomChanges(&store, &VedozAzozuverStore::roomChanged);
    QSignalSpy noticeChanges(&store, &VedozAzozuverStore::noticeChanged);
    QJsonObject brokenRoom = Room().message();
    // A room without queueHash and with index 3. It must be rejected whole, so the kept index
    // stays 0.
    QJsonObject brokenState = brokenRoom.value(QStringLiteral("state")).toObject();
    brokenState.remove(QStringLiteral("queueHash"));
    brokenState.insert(QStringLiteral("currentIndex"), 3);
    brokenRoom.insert(QStringLiteral("state"), brokenState);

    // Each frame is unreadable in its own way: a top-level array, non-JSON text, invalid UTF-8 in
    // a binary frame, a non-string type, a type in the wrong case, and a state that is not an
    // object.
    host.sendText(0, "[{\"type\":\"kick\"}]");
    host.sendText(0, "kick");
    host.sendBinary(0, QByteArray("\xff\xfe{", 3));
    host.sendText(0, R"({"type":3})");
    host.sendText(0, R"({"type":"KICK"})");
    host.sendText(0, R"({"type":"room_state","state":5})");
    host.send(0, brokenRoom);
    // Frames are handled in order, so once this identifier shows, every frame above has been
    // handled.
    host.send(0, welcomeMessage(QStringLiteral("sentinel")));
    SETTLE_COMPARE(store.participantID(), std::optional<QString>(QStringLiteral("sentinel")));

    QCOMPARE(statusChanges.size(), 0);
    QCOMPARE(roomChanges.size(), 0);
    QCOMPARE(noticeChanges.size(), 0);
    QCOMPARE(store.room()->currentIndex, qint64(0));
    QCOMPARE(player.applications.size(), 1);
}

void tst_VedozAzozuverStore::heartbeatGoesOnAfterKick()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    store.setHeartbeatInterval(50ms);
    QVERIFY(joinHost(store, host, &player));
    host.send(0, welcomeMessage());
    host.send(0, ofType("kick"));
    SETTLE_COMPARE(describe(store.status()), errorOf(QStringLiteral("El anfitrión te retiró de la sesión.")));

    const qsizetype before = host.connection(0).messagesOfType(QStringLiteral("heartbeat_ping")).size();
    // 150 ms at a 50 ms interval brings three more beats due.
    clock->advance(150ms);
    SETTLE_VERIFY(host.connection(0).messagesOfType(QStringLiteral("heartbeat_ping")).size() >= before + 3);

    const qint64 now = TogetherOutgoingMessage::uptimeMilliseconds();
    qint64 previous = 0;
    for (const QJsonObject &ping : host.connection(0).messagesOfType(QStringLiteral("heartbeat_ping"))) {
        // Four fields: type, sessionId, pingId and clientElapsedRealtimeMs, the last equal to
        // pingId.
        QCOMPARE(ping.size(), 4);
        QCOMPARE(ping.value(QStringLiteral("sessionId")).toString(), QStringLiteral("s1"));
        const QJsonValue id = ping.value(QStringLiteral("pingId"));
        QVERIFY(id.isDouble());
        QCOMPARE(ping.value(QStringLiteral("clientElapsedRealtimeMs")), id);
        QVERIFY(id.toInteger() >= previous);
        // Ids are uptime milliseconds taken during this test: not ahead of now and within the last
        // 10 s.
        QVERIFY(id.toInteger() <= now && id.toInteger() > now - 10000);
        previous = id.toInteger();
    }
    QCOMPARE(describe(store.status()), errorOf(QStringLiteral("El anfitrión te retiró de la sesión.")));
}

void tst_VedozAzozuverStore::firstHeartbeatAfterFiveSeconds()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    // Read before joining, so the deadline can be checked against it.
    const qint64 joined = clock->seconds();
    QVERIFY(joinHost(store, host, &player));

    // The one beat due is five seconds after joining; a moment before it nothing goes out.
    QCOMPARE(clock->deadlines(), QList<qint64>{joined + 5});
    clock->advance(4999ms);
    QCOMPARE(clock->deadlines(), QList<qint64>{joined + 5});
    clock->advance(1ms);
    // Waits for the beat, then checks there is exactly one besides the greeting.
    SETTLE_VERIFY(host.connection(0).texts.size() >= 2);
    QCOMPARE(host.connection(0).texts.size(), 2);
    QCOMPARE(host.connection(0).messages().at(1).value(QStringLiteral("type")).toString(), QStringLiteral("heartbeat_ping"));
    // And the next five seconds after that.
    QCOMPARE(clock->deadlines(), QList<qint64>{joined + 10});
}

void tst_VedozAzozuverStore::control_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("status"); // before the command
    QTest::addColumn<TransportCommand>("control");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("action"); // empty: no request sent
    QTest::addColumn<bool>("notice");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString kicked = errorOf(QStringLiteral("El anfitrión te retiró de la sesión."));
    // result is what the handler returns: true means the store took the command, false leaves it
    // to the player.
    QTest::newRow("play") << "allowed" << "joined" << TransportCommand::play() << true << QByteArray(R"({"type":"play"})") << false;
    QTest::newRow("pause") << "allowed" << "joined" << TransportCommand::pause() << true << QByteArray(R"({"type":"pause"})") << false;
    QTest::newRow("next") << "allowed" << "joined" << TransportCommand::next() << true << QByteArray(R"({"type":"skip_next"})") << false;
    QTest::newRow("previous") << "allowed" << "joined" << TransportCommand::previous() << true << QByteArray(R"({"type":"skip_previous"})") << false;
    // 12.3456 s goes out as 12345 ms: truncated, not rounded.
    QTest::newRow("seek") << "allowed" << "joined" << TransportCommand::seek(12.3456) << true
                          << QByteArray(R"({"type":"seek_to","positionMs":12345})") << false;
    // A seek to NaN is taken but sends nothing.
    QTest::newRow("seek to no number") << "allowed" << "joined" << TransportCommand::seek(nan) << true << QByteArray() << false;
    // Forbidden by the room: taken, nothing sent, and the notice set.
    QTest::newRow("host forbids") << "forbidden" << "joined" << TransportCommand::next() << true << QByteArray() << true;
    // With no identifier from the welcome, the command is taken but nothing is sent and no notice
    // is set.
    QTest::newRow("no participant identifier") << "anonymous" << "joined" << TransportCommand::play() << true << QByteArray() << false;
    // Pending, kicked, or welcomed without a room: the handler returns false.
    QTest::newRow("waiting for approval") << "pending" << "waitingApproval" << TransportCommand::play() << false << QByteArray() << false;
    QTest::newRow("after a kick") << "kicked" << kicked << TransportCommand::pause() << false << QByteArray() << false;
    QTest::newRow("welcomed without a room") << "roomless" << "joined" << TransportCommand::pause() << false << QByteArray() << false;
}

void tst_VedozAzozuverStore::control()
{
    QFETCH(QString, setup);
    QFETCH(QString, status);
    QFETCH(TransportCommand, control);
    QFETCH(bool, result);
    QFETCH(QByteArray, action);
    QFETCH(bool, notice);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    Room room;
    // Builds each setup: forbidden turns control off, pending lists p2 as pending, anonymous
    // welcomes without an identifier, roomless sends no room, and kicked sends a kick after the
    // room.
    room.allowControl = setup != QLatin1String("forbidden");
    if (setup == QLatin1String("pending"))
        room.participants = QJsonArray{participant(QStringLiteral("p2"), true)};
    host.send(0, setup == QLatin1String("anonymous") ? welcomeMessage(QJsonValue::Undefined) : welcomeMessage());
    if (setup != QLatin1String("roomless")) {
        host.send(0, room.message());
        SETTLE_VERIFY(store.room());
    }
    if (setup == QLatin1String("kicked"))
        host.send(0, ofType("kick"));
    SETTLE_COMPARE(describe(store.status()), status);
    QVERIFY(player.handler);

    // Called as the player would call it.
    QCOMPARE(player.handler(control), result);
    QCOMPARE(store.notice(), notice ? std::optional<QString>(refusedControlText) : std::nullopt);

    // The goodbye follows anything the command sent.
    store.leave();
    // The connection has ended, so every frame the guest sent has been recorded.
    QVERIFY(host.waitForEnd(0));
    const QList<QJsonObject> requests = host.connection(0).messagesOfType(QStringLiteral("control_request"));
    if (action.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        QCOMPARE(requests.size(), 1);
        // A request names the session and the participant and wraps the row's action.
        const QJsonObject expected{{QStringLiteral("type"), QStringLiteral("control_request")},
                                   {QStringLiteral("sessionId"), QStringLiteral("s1")},
                                   {QStringLiteral("participantId"), QStringLiteral("p2")},
                                   {QStringLiteral("action"), QJsonDocument::fromJson(action).object()}};
        QCOMPARE(requests.at(0), expected);
    }
}

void tst_VedozAzozuverStore::refusedControlKeepsTheNoticeUntilTheNextJoin()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    Room room;
    room.allowControl = false;
    QVERIFY(joinRoom(store, host, &player, room));

    QSignalSpy noticeChanges(&store, &VedozAzozuverStore::noticeChanged);
    // A refused seek still returns true: the store takes it and shows the notice.
    QVERIFY(store.handleControl(TransportCommand::seek(30)));
    QCOMPARE(store.notice(), std::optional<QString>(refusedControlText));
    QCOMPARE(store.noticeText(), refusedControlText);

    store.leave();
    // leave() goes idle but keeps the notice, so noticeChanged has fired only once, at the
    // refusal.
    QCOMPARE(store.notice(), std::optional<QString>(refusedControlText));
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
    QCOMPARE(noticeChanges.size(), 1);

    // The second join uses host connection 1; joining clears the notice, firing noticeChanged a
    // second time.
    QVERIFY(joinHost(store, host, &player, 1));
    QCOMPARE(store.notice(), std::nullopt);
    QCOMPARE(noticeChanges.size(), 2);
}

void tst_VedozAzozuverStore::viewsReadTheRoom()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    // Read through properties, as a page would. The participants model exists before any join and
    // is empty.
    auto *participants = store.property("participants").value<TogetherParticipantListModel *>();
    QVERIFY(participants);
    QVERIFY(!store.property("hasRoom").toBool());
    QCOMPARE(participants->count(), 0);

    Room room;
    room.allowControl = false;
    QVERIFY(joinRoom(store, host, &player, room));
    QVERIFY(store.property("hasRoom").toBool());
    const auto shown = store.property("room").value<TogetherRoomState>();
    QCOMPARE(shown, *store.room());
    QCOMPARE(shown.settings.allowGuestsToControlPlayback, false);
    // Reads settings through the gadget's meta-object, as QML does; it must equal the C++ field.
    const QMetaObject &gadget = TogetherRoomState::staticMetaObject;
    const QVariant settings = gadget.property(gadget.indexOfProperty("settings")).readOnGadget(&shown);
    QCOMPARE(settings.value<TogetherRoomSettings>(), shown.settings);
    QCOMPARE(participants->count(), 2);
    // Rows follow the room's list: the host first, then p2.
    QCOMPARE(participants->data(participants->index(0), TogetherParticipantListModel::IsHostRole).toBool(), true);
    QCOMPARE(participants->data(participants->index(1), TogetherParticipantListModel::IdRole).toString(),
             QStringLiteral("p2"));

    // A newcomer joins the room: one row is inserted, the others stay.
    QSignalSpy inserted(participants, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(participants, &QAbstractItemModel::modelReset);
    room.participants.append(participant(QStringLiteral("p3"), true));
    host.send(0, room.message());
    SETTLE_COMPARE(participants->count(), 3);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(participants->data(participants->index(2), TogetherParticipantListModel::IsPendingRole).toBool(), true);

    // The page's alert clears the notice.
    QVERIFY(store.handleControl(TransportCommand::seek(30)));
    QVERIFY(store.property("hasNotice").toBool());
    QSignalSpy noticeChanges(&store, &VedozAzozuverStore::noticeChanged);
    // clearNotice is invoked by name, as from QML; it clears with one noticeChanged.
    QVERIFY(QMetaObject::invokeMethod(&store, "clearNotice"));
    QVERIFY(!store.property("hasNotice").toBool());
    QCOMPARE(store.notice(), std::nullopt);
    QCOMPARE(noticeChanges.size(), 1);

    // leave() empties the model and hasRoom at once.
    store.leave();
    QVERIFY(!store.property("hasRoom").toBool());
    QCOMPARE(participants->count(), 0);
}

void tst_VedozAzozuverStore::permissionsFollowTheRoom_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("addTracks");
    QTest::newRow("both") << true << true;
    QTest::newRow("control only") << true << false;
    QTest::newRow("add tracks only") << false << true;
    QTest::newRow("neither") << false << false;
}

void tst_VedozAzozuverStore::permissionsFollowTheRoom()
{
    QFETCH(bool, control);
    QFETCH(bool, addTracks);
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    // With no room both permissions read false.
    QCOMPARE(store.property("allowGuestsToControlPlayback").toBool(), false);
    QCOMPARE(store.property("allowGuestsToAddTracks").toBool(), false);

    Room room;
    room.allowControl = control;
    room.allowAddTracks = addTracks;
    QSignalSpy roomChanges(&store, &VedozAzozuverStore::roomChanged);
    QVERIFY(joinRoom(store, host, &player, room));
    QVERIFY(roomChanges.size() >= 1);
    QCOMPARE(store.property("allowGuestsToControlPlayback").toBool(), control);
    QCOMPARE(store.property("allowGuestsToAddTracks").toBool(), addTracks);

    // The host changes its mind: the page hears of it through the room's signal.
    room.allowControl = !control;
    room.allowAddTracks = !addTracks;
    roomChanges.clear();
    host.send(0, room.message());
    QVERIFY(roomChanges.wait(5000));
    QCOMPARE(store.property("allowGuestsToControlPlayback").toBool(), !control);
    QCOMPARE(store.property("allowGuestsToAddTracks").toBool(), !addTracks);

    store.leave();
    // After leave() both fall back to false.
    QCOMPARE(store.property("allowGuestsToControlPlayback").toBool(), false);
    QCOMPARE(store.property("allowGuestsToAddTracks").toBool(), false);
}

void tst_VedozAzozuverStore::joinLinkCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("  \n ") << false;
    // The pipe form is host|port|session|key, trimmed of surrounding white space; an empty key is
    // refused.
    QTest::newRow("pipe form") << QStringLiteral("10.0.0.5|8765|s|k") << true;
    QTest::newRow("pipe form in white space") << QStringLiteral("\n 10.0.0.5|8765|s|k \n") << true;
    QTest::newRow("pipe form without key") << QStringLiteral("10.0.0.5|8765|s|") << false;
    // The link form needs both sid and key in its query.
    QTest::newRow("link") << QStringLiteral("zeduzizuz://together?host=h&port=8765&sid=s&key=k") << true;
    QTest::newRow("link without session") << QStringLiteral("zeduzizuz://together?host=h&port=8765&key=k") << false;
    QTest::newRow("link without key") << QStringLiteral("zeduzizuz://together?host=h&port=8765&sid=s") << false;
    // A link of another scheme is refused.
    QTest::newRow("a web page") << QStringLiteral("https://example.test/") << false;
}

// The page's rule for offering "Unirse", as QML calls it on the store.
void tst_VedozAzozuverStore::joinLinkCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    bool result = !accepted;
    QVERIFY(QMetaObject::invokeMethod(&store, "isJoinLink", Q_RETURN_ARG(bool, result), Q_ARG(QString, text)));
    QCOMPARE(result, accepted);
    // Checking a link never starts a join: the status stays idle.
    QCOMPARE(store.statusKind(), VedozAzozuverStore::StatusKind::Idle);
}

void tst_VedozAzozuverStore::droppedConnection()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    store.setHeartbeatInterval(100ms);
    QStringList statuses;
    // Records every status in emission order, so the order of the two errors can be checked.
    connect(&store, &VedozAzozuverStore::statusChanged, this, [&] { statuses.append(describe(store.status())); });
    QVERIFY(joinRoom(store, host, &player));
    QVERIFY(player.handler);

    host.drop(0);
    // The loss is reported with the network text, and the handler is removed.
    SETTLE_VERIFY(statuses.contains(errorOf(networkText)));
    QVERIFY(!player.handler);
    // No reconnection: the session's records stay until leave().
    QVERIFY(store.room());
    QCOMPARE(store.participantID(), std::optional<QString>(QStringLiteral("p2")));
    QCOMPARE(host.connectionCount(), 1);
    // The player acts locally again, and the store no longer takes commands either.
    QVERIFY(!store.handleControl(TransportCommand::play()));

    // The heartbeat goes on, and its sends fail.
    clock->advance(100ms);
    SETTLE_COMPARE(statuses.constLast(), errorOf(sendFailedText));
    // The failed send comes right after the network error, with no status between them.
    QCOMPARE(statuses.indexOf(errorOf(sendFailedText)), statuses.indexOf(errorOf(networkText)) + 1);

    store.leave();
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
    // Left for good: past a few beats, no late failure shows once the store has let go of the connection
    // and the posted events have run.
    clock->advance(500ms);
    // Waits until the socket object is destroyed, then flushes posted events so any late report
    // would show.
    SETTLE_VERIFY(store.findChildren<TogetherSocket *>().isEmpty());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
}

void tst_VedozAzozuverStore::messageOverTheLimitEndsTheSession()
{
    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinRoom(store, host, &player));
    QVERIFY(player.handler);

    // A room whose state is far larger than any room needs, in one frame.
    Room huge;
    // A title of maxIncomingMessageBytes characters alone makes the message larger than the limit.
    huge.queue.append(entry(QStringLiteral("Bbbbbbbbbb2"), QString(qsizetype(TogetherSocket::maxIncomingMessageBytes), QLatin1Char('x')),
                            {QStringLiteral("B")}));
    // Allows frames of up to twice the limit, so the oversized message leaves the host as one
    // frame.
    host.setOutgoingFrameSize(0, 2 * TogetherSocket::maxIncomingMessageBytes);
    host.send(0, huge.message());
    // The store ends the session with the network error and closes the connection; the first room
    // stays the only one applied.
    SETTLE_COMPARE(describe(store.status()), errorOf(networkText));
    QVERIFY(host.waitForEnd(0));
    QVERIFY(!player.handler);
    QCOMPARE(player.applications.size(), 1);
}

void tst_VedozAzozuverStore::unreachableHost()
{
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QStringList statuses;
    connect(&store, &VedozAzozuverStore::statusChanged, this, [&] { statuses.append(describe(store.status())); });

    // A pipe link to a port with nothing listening.
    store.join(QStringLiteral("127.0.0.1|%1|s1|k1").arg(closedPort()), QStringLiteral("Ana"), &player);
    QCOMPARE(describe(store.status()), QStringLiteral("connecting"));
    // Both the greeting's send and the receive fail; each reports its own error.
    SETTLE_VERIFY(statuses.contains(errorOf(networkText)) && statuses.contains(errorOf(sendFailedText)));
    QVERIFY(store.status().kind == VedozAzozuverStore::StatusKind::Error);
    QVERIFY(!player.handler);
}

namespace {

// Accepts connections on 127.0.0.1 and never says a word, so a WebSocket opening handshake never ends.
struct SilentListener
{
    QTcpServer server;
    // QTcpServer makes each accepted socket its child, so they go with the listener.
    QList<QTcpSocket *> accepted;
    // Counts accepted sockets that the guest side closed.
    int closedByPeer = 0;

    SilentListener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Takes every pending connection, since one signal can stand for several.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                accepted.append(socket);
                QObject::connect(socket, &QTcpSocket::disconnected, &server, [this] { ++closedByPeer; });
            }
        });
    }
    QString link() const { return QStringLiteral("127.0.0.1|%1|s1|k1").arg(server.serverPort()); }
};

} // namespace

void tst_VedozAzozuverStore::hostThatNeverAnswersEndsLikeARefusal_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("refused") << false;
    QTest::newRow("accepted, never answered") << true;
}

// However the opening fails, the user sees the same thing: the network error, then the greeting's lost send.
void tst_VedozAzozuverStore::hostThatNeverAnswersEndsLikeARefusal()
{
    QFETCH(bool, silent);
    SilentListener listener;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    // A 400 ms opening limit, measured on the manual clock.
    store.setOpeningTimeout(400ms);
    QStringList statuses;
    connect(&store, &VedozAzozuverStore::statusChanged, this, [&] { statuses.append(describe(store.status())); });

    store.join(silent ? listener.link() : QStringLiteral("127.0.0.1|%1|s1|k1").arg(closedPort()), QStringLiteral("Ana"), &player);
    if (silent) {
        SETTLE_COMPARE(listener.accepted.size(), 1);
        // The opening waits out its whole time limit.
        clock->advance(399ms);
        QCoreApplication::processEvents();
        QCOMPARE(statuses, QStringList{QStringLiteral("connecting")});
        clock->advance(1ms);
    }
    const QStringList expected{QStringLiteral("connecting"), errorOf(networkText), errorOf(sendFailedText)};
    SETTLE_COMPARE(statuses, expected);
    if (silent) {
        // The guest gives the connection up; it does not linger until the host goes away.
        SETTLE_COMPARE(listener.closedByPeer, 1);
    }
    QVERIFY(!player.handler);
    // Nothing more comes of the failed opening, past its time limit (short of the first beat) either. Its
    // socket was refused or aborted, and so hears nothing more from the network; a late report from it
    // would be a posted event.
    clock->advance(1s);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(statuses, expected);
    // A refused connection never reaches the listener.
    QCOMPARE(listener.accepted.size(), silent ? 1 : 0);
}

void tst_VedozAzozuverStore::leavingWhileConnecting()
{
    SilentListener listener;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    store.setOpeningTimeout(300ms);
    QStringList statuses;
    connect(&store, &VedozAzozuverStore::statusChanged, this, [&] { statuses.append(describe(store.status())); });
    store.join(listener.link(), QStringLiteral("Ana"), &player);
    SETTLE_COMPARE(listener.accepted.size(), 1);
    QCOMPARE(describe(store.status()), QStringLiteral("connecting"));

    // Leaving during the opening goes idle at once and closes the TCP connection.
    store.leave();
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
    SETTLE_COMPARE(listener.closedByPeer, 1);
    // The bound of the opening given up passes without a word, also once the store has let go of the
    // connection and the posted events have run.
    clock->advance(1s);
    SETTLE_VERIFY(store.findChildren<TogetherSocket *>().isEmpty());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(statuses, (QStringList{QStringLiteral("connecting"), QStringLiteral("idle")}));
}

void tst_VedozAzozuverStore::leaveSaysGoodbyeAndCloses_data()
{
    QTest::addColumn<bool>("identified");
    QTest::newRow("with a participant identifier") << true;
    QTest::newRow("without a participant identifier") << false;
}

void tst_VedozAzozuverStore::leaveSaysGoodbyeAndCloses()
{
    QFETCH(bool, identified);

    FakeTogetherHost host;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QVERIFY(joinHost(store, host, &player));
    host.send(0, identified ? welcomeMessage() : welcomeMessage(QJsonValue::Undefined));
    host.send(0, Room().message());
    SETTLE_COMPARE(player.applications.size(), 1);
    QVERIFY(player.handler);

    // leave() clears the room, identifier and handler synchronously, and the store refuses
    // commands from then on.
    store.leave();
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
    QVERIFY(!store.room());
    QVERIFY(!store.participantID());
    QVERIFY(!player.handler);
    QVERIFY(!store.handleControl(TransportCommand::play()));

    QVERIFY(host.waitForEnd(0));
    // The connection ends with a normal close.
    QCOMPARE(host.connection(0).closeCode, std::optional(QWebSocketProtocol::CloseCodeNormal));
    const QList<QJsonObject> messages = host.connection(0).messages();
    const QList<QJsonObject> goodbyes = host.connection(0).messagesOfType(QStringLiteral("client_leave"));
    // client_leave is sent, as the last frame, only when the store holds a participant identifier.
    if (identified) {
        QCOMPARE(goodbyes.size(), 1);
        QCOMPARE(messages.constLast(), (QJsonObject{{QStringLiteral("type"), QStringLiteral("client_leave")},
                                                    {QStringLiteral("sessionId"), QStringLiteral("s1")},
                                                    {QStringLiteral("participantId"), QStringLiteral("p2")}}));
    } else {
        QCOMPARE(goodbyes.size(), 0);
    }

    // A second leave sends and closes nothing; the closing itself reports no failure.
    const qsizetype sent = host.connection(0).texts.size();
    const int handlerChanges = player.handlerChanges;
    store.leave();
    // Nothing may be sent or reported. The host has seen the connection end, and a failure reports through a
    // posted event; once the store has let go of the closed connection, nothing of it is left to come.
    SETTLE_VERIFY(store.findChildren<TogetherSocket *>().isEmpty());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.connection(0).texts.size(), sent);
    QCOMPARE(host.connectionCount(), 1);
    QCOMPARE(describe(store.status()), QStringLiteral("idle"));
    // The second leave() still clears the handler once more, which counts as a change.
    QCOMPARE(player.handlerChanges, handlerChanges + 1);
    QVERIFY(!player.handler);
}

void tst_VedozAzozuverStore::joiningAnotherSessionLeavesTheFirst()
{
    FakeTogetherHost first;
    FakeTogetherHost second;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    Room room;
    room.allowControl = false;
    QVERIFY(joinRoom(store, first, &player, room));
    QVERIFY(store.handleControl(TransportCommand::play()));
    QVERIFY(store.notice());

    // Joining while joined resets notice, room and identifier synchronously and says goodbye to
    // the first host.
    store.join(second.pipeLink(QStringLiteral("s2"), QStringLiteral("k2")), QStringLiteral("Ana"), &player);
    QCOMPARE(describe(store.status()), QStringLiteral("connecting"));
    QVERIFY(!store.notice());
    QVERIFY(!store.room());
    QVERIFY(!store.participantID());

    QVERIFY(first.waitForEnd(0));
    QCOMPARE(first.connection(0).closeCode, std::optional(QWebSocketProtocol::CloseCodeNormal));
    QCOMPARE(first.connection(0).messages().constLast().value(QStringLiteral("type")).toString(), QStringLiteral("client_leave"));

    QVERIFY(second.waitForTexts(0, 1));
    const QJsonObject hello = second.connection(0).messages().at(0);
    QCOMPARE(hello.value(QStringLiteral("type")).toString(), QStringLiteral("client_hello"));
    QCOMPARE(hello.value(QStringLiteral("sessionId")).toString(), QStringLiteral("s2"));
    QCOMPARE(hello.value(QStringLiteral("sessionKey")).toString(), QStringLiteral("k2"));
    // The client id stays the same across sessions.
    QCOMPARE(hello.value(QStringLiteral("clientId")), first.connection(0).messages().at(0).value(QStringLiteral("clientId")));

    // The first session's rooms no longer count.
    Room old;
    second.send(0, welcomeMessage(QStringLiteral("p7")));
    // Its default session s1 no longer matches, so this room is ignored.
    second.send(0, old.message());
    Room current;
    current.sessionId = QStringLiteral("s2");
    current.participants = QJsonArray{participant(QStringLiteral("p7"), false)};
    second.send(0, current.message());
    // Two applications: one from the first session, one from the s2 room.
    SETTLE_COMPARE(player.applications.size(), 2);
    QCOMPARE(store.room()->sessionId, QStringLiteral("s2"));
    QCOMPARE(describe(store.status()), QStringLiteral("joined"));
}

void tst_VedozAzozuverStore::oldConnectionFailuresChangeNothing()
{
    FakeTogetherHost stalled;
    FakeTogetherHost second;
    FakePlayer player;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    QStringList statuses;
    connect(&store, &VedozAzozuverStore::statusChanged, this, [&] { statuses.append(describe(store.status())); });

    // The first connection still waits for its handshake, its greeting queued, when the next join drops it.
    stalled.pause();
    store.join(stalled.pipeLink(QStringLiteral("s1"), QStringLiteral("k1")), QStringLiteral("Ana"), &player);
    // Not a check: the first opening gets under way against the paused host (on loopback, within a few
    // milliseconds).
    QTest::qWait(20);
    // The second join drops the stalled connection, which shows as idle followed by connecting.
    QVERIFY(joinHost(store, second, &player));
    stalled.resume();
    second.send(0, welcomeMessage());
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("joined"));

    // A leave while the old closing handshake may still be under way: the old end reports nothing either.
    store.leave();
    // The old ends must report nothing: once the store has let go of every connection it opened, and the
    // paused host has seen the end of each one it took, nothing of theirs is left to come.
    SETTLE_VERIFY(store.findChildren<TogetherSocket *>().isEmpty());
    SETTLE_VERIFY([&] {
        for (qsizetype i = 0; i < stalled.connectionCount(); ++i) {
            if (!stalled.connection(i).ended)
                return false;
        }
        return true;
    }());
    // Each replacement and the final leave give one idle; the stalled connection adds nothing.
    QCOMPARE(statuses, (QStringList{QStringLiteral("connecting"), QStringLiteral("idle"), QStringLiteral("connecting"), QStringLiteral("joined"),
                                    QStringLiteral("idle")}));
    // The stalled host received no frame, not even the greeting, because its connection was
    // dropped before the handshake finished.
    for (qsizetype i = 0; i < stalled.connectionCount(); ++i)
        QCOMPARE(stalled.connection(i).texts.size(), 0);
}

void tst_VedozAzozuverStore::invalidLinkKeepsTheSession_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("not a link") << "no es un enlace";
    // A custom scheme whose host part is not together is refused.
    QTest::newRow("custom scheme with another host") << "zeduzizuz://join?host=10.0.0.5&sid=s&key=k";
    // The host decodes to a name with a space, which makes no address.
    QTest::newRow("decodes but makes no address") << "zeduzizuz://together?host=a%20b&sid=s&key=k";
}

void tst_VedozAzozuverStore::invalidLinkKeepsTheSession()
{
    QFETCH(QString, link);

    FakeTogetherHost host;
    FakePlayer player;
    FakePlayer other;
    VedozAzozuverStore store(testDefaults(), catalogOrigin);
    auto clock = std::make_shared<ManualClock>();
    store.setClock(clock);
    store.setHeartbeatInterval(50ms);
    QVERIFY(joinRoom(store, host, &player));

    // An invalid link shows the error but keeps all of the running session, and the other player
    // is never touched.
    store.join(link, QStringLiteral("Ana"), &other);
    QCOMPARE(describe(store.status()), errorOf(invalidLinkText));
    QVERIFY(store.room());
    QCOMPARE(store.participantID(), std::optional<QString>(QStringLiteral("p2")));
    QVERIFY(player.handler);
    QCOMPARE(other.handlerChanges, 0);

    const qsizetype pings = host.connection(0).messagesOfType(QStringLiteral("heartbeat_ping")).size();
    clock->advance(100ms);
    // Beats go on at 50 ms; more than one new beat shows the session still runs.
    SETTLE_VERIFY(host.connection(0).messagesOfType(QStringLiteral("heartbeat_ping")).size() > pings + 1);
    QCOMPARE(host.connection(0).messagesOfType(QStringLiteral("client_leave")).size(), 0);
    QVERIFY(!host.connection(0).ended);

    // A fresh room makes the status joined again.
    host.send(0, Room().message());
    SETTLE_COMPARE(describe(store.status()), QStringLiteral("joined"));
    SETTLE_COMPARE(player.applications.size(), 2);
    QCOMPARE(other.applications.size(), 0);
}

void tst_VedozAzozuverStore::goneObjectsAreLeftAlone()
{
    FakeTogetherHost host;
    auto player = std::make_unique<FakePlayer>();
    auto store = std::make_unique<VedozAzozuverStore>(testDefaults(), catalogOrigin);
    QVERIFY(joinRoom(*store, host, player.get()));
    SETTLE_COMPARE(player->applications.size(), 1);

    // The player goes: rooms still become the store's room, and nothing reaches the player.
    RemotePlayback::TransportHandler handler = player->handler;
    player.reset();
    Room room;
    room.positionMs = 5000;
    host.send(0, room.message());
    SETTLE_COMPARE(store->room()->positionMs, qint64(5000));
    store->leave();
    QCOMPARE(describe(store->status()), QStringLiteral("idle"));

    // The store goes: the handler it left behind lets the player act.
    QVERIFY(joinRoom(*store, host, nullptr, Room(), 1));
    // While the store lives, the old handler still takes the command.
    QVERIFY(handler(TransportCommand::play()));
    store.reset();
    // Once the store is gone the handler returns false, leaving commands to the player.
    QVERIFY(!handler(TransportCommand::play()));
}

ZZ_TEST_MAIN(tst_VedozAzozuverStore)
#include "tst_VedozAzozuverStore.moc"
