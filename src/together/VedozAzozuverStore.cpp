/*
 * Runs the guest side of a listening session: join decodes a link, opens a TogetherSocket, sends
 * the hello and starts a heartbeat that re-arms itself until leave stops it. Incoming messages set
 * the status, the participant id and the room, and each room state is handed to the player in a
 * later event. A connection counter, raised by join and leave, makes queued work and send failures
 * from an older socket do nothing. While the session lasts, the player's transport commands go to
 * handleControl, which refuses them with a notice or forwards them as control requests.
 */
#include "together/VedozAzozuverStore.h"

#include "catalog/VideoID.h"
#include "platform/Defaults.h"
#include "platform/JsonReader.h"
#include "platform/OutsideName.h"
#include "platform/SystemClock.h"
#include "playback/MusicPlayer.h"
#include "playback/RemotePlayback.h"
#include "together/TogetherIdentity.h"
#include "together/TogetherIncomingMessage.h"
#include "together/TogetherJoinInfo.h"
#include "together/TogetherOutgoingMessage.h"
#include "together/TogetherSocket.h"

#include <QUuid>

#include <algorithm>
#include <utility>

namespace {

const QString invalidLinkText = QStringLiteral("Enlace de sesión inválido.");
const QString networkText = QStringLiteral("Revisa que ambos equipos estén en la misma red.");
const QString sendFailedText = QStringLiteral("No se pudo enviar información a la sesión.");
const QString rejectedText = QStringLiteral("El anfitrión rechazó la solicitud.");
const QString kickedText = QStringLiteral("El anfitrión te retiró de la sesión.");
const QString bannedText = QStringLiteral("El anfitrión bloqueó este equipo.");
const QString sessionErrorText = QStringLiteral("Error de sesión.");
const QString controlRefusedText = QStringLiteral("El anfitrión no permite controlar la reproducción.");
const QString untitledText = QStringLiteral("Sin título");
const QString unknownArtistText = QStringLiteral("Artista desconocido");

// The host's artist names as one line: each cleaned, and those left empty dropped. No names give the empty
// text; names that were all control characters give the placeholder.
QString artistText(const QStringList &artists)
{
    QStringList shown;
    bool anyText = false;
    for (const QString &name : artists) {
        anyText = anyText || !name.isEmpty();
        if (QString kept = OutsideName::cleaned(name); !kept.isEmpty())
            shown.append(std::move(kept));
    }
    // With ["", ""] anyText stays false, so the result is the empty text, not the placeholder.
    if (shown.isEmpty() && anyText)
        return unknownArtistText;
    return shown.join(QStringLiteral(", "));
}

} // namespace

// The clock starts as the system clock; setClock replaces it only for sockets and heartbeats
// created afterwards.
VedozAzozuverStore::VedozAzozuverStore(Defaults &defaults, QString catalogOrigin, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_catalogOrigin(std::move(catalogOrigin))
    , m_participantModel(new TogetherParticipantListModel(this))
    , m_clock(std::make_shared<SystemClock>())
{
}

VedozAzozuverStore::~VedozAzozuverStore() = default;

// Takes effect at the next arming; a heartbeat already waiting keeps its time.
void VedozAzozuverStore::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    m_heartbeatInterval = interval;
}

void VedozAzozuverStore::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

// Used by the next join; a connection already opening keeps its limit.
void VedozAzozuverStore::setOpeningTimeout(std::chrono::milliseconds timeout)
{
    m_openingTimeout = timeout;
}

// Only decoding is checked, so a link accepted here can still fail in join when it yields no
// WebSocket address.
bool VedozAzozuverStore::isJoinLink(const QString &text)
{
    return TogetherJoinInfo::decode(text).has_value();
}

void VedozAzozuverStore::join(const QString &link, const QString &displayName, MusicPlayer *player)
{
    // A MusicPlayer is passed on as its RemotePlayback.
    join(link, displayName, static_cast<RemotePlayback *>(player));
}

void VedozAzozuverStore::join(const QString &link, const QString &displayName, RemotePlayback *player)
{
    const auto info = TogetherJoinInfo::decode(link);
    const auto address = info ? info->webSocketURL() : std::nullopt;
    // A link that decodes but yields no address is refused too; both return before leave, so the
    // current session stays as it was.
    if (!info || !address) {
        setStatus(Status::error(invalidLinkText));
        return;
    }

    // Ends any current session first, sending its leave and disposing its socket, so only one
    // connection is live.
    leave();

    m_player = player;
    // player() hands out the player only when this pointer is set, so a player that is not a
    // QObject counts as none.
    m_playerObject = dynamic_cast<QObject *>(player);
    Q_ASSERT_X(!player || m_playerObject, "VedozAzozuverStore::join", "the player must be a QObject");

    m_sessionID = info->sessionID;
    setStatus(Status::connecting());
    setNotice(std::nullopt);

    // A new connection number; handlers and queued work tagged with an older one do nothing.
    ++m_connection;
    m_socket = new TogetherSocket(this, m_clock);
    connect(m_socket, &TogetherSocket::received, this, &VedozAzozuverStore::handle);
    connect(m_socket, &TogetherSocket::receiveFailed, this, &VedozAzozuverStore::receiveFailed);
    const quint64 connection = m_connection;
    connect(m_socket, &TogetherSocket::sendFailed, this, [this, connection] {
        if (connection == m_connection)
            setStatus(Status::error(sendFailedText));
    });
    // The hello below is sent after open(); the socket holds it until the handshake finishes.
    m_socket->open(*address, m_openingTimeout);

    const QString chosenName = TogetherIdentity::displayName(displayName, TogetherIdentity::computerName());
    send(TogetherOutgoingMessage::clientHello(info->sessionID, info->key, persistentClientID(), chosenName));

    // The heartbeat starts before the host's welcome and keeps running until leave stops it.
    armHeartbeat();
}

void VedozAzozuverStore::leave()
{
    // A leave message goes out only once the host has given a participant id; if the connection is
    // still opening, closeAndDispose drops it with the other waiting frames.
    if (m_sessionID && m_participantID)
        send(TogetherOutgoingMessage::clientLeave(*m_sessionID, *m_participantID));

    stopHeartbeat();
    // Raised so a queued apply or a late sendFailed from the old socket does nothing.
    ++m_connection;
    if (m_socket) {
        // Cut off before closing, so the closing socket's signals no longer reach this store.
        disconnect(m_socket, nullptr, this, nullptr);
        std::exchange(m_socket, nullptr)->closeAndDispose(QWebSocketProtocol::CloseCodeNormal);
    }

    setRoom(std::nullopt);
    setParticipantID(std::nullopt);
    m_sessionID.reset();
    setStatus(Status::idle());

    // The empty handler stops sending the player's commands to this store.
    if (auto *hooks = player())
        hooks->setTransportHandler({});
}

// Returns false when not joined or without a room; otherwise true, even when the command is only
// answered with a notice or cannot be written.
bool VedozAzozuverStore::handleControl(const TransportCommand &control)
{
    if (m_status != Status::joined() || !m_room)
        return false;
    if (!m_room->settings.allowGuestsToControlPlayback) {
        setNotice(controlRefusedText);
        return true;
    }
    const auto action = TogetherOutgoingMessage::controlAction(control);
    // A seek that controlAction cannot write is dropped but still counts as handled.
    if (action && m_sessionID && m_participantID)
        send(TogetherOutgoingMessage::controlRequest(*m_sessionID, *m_participantID, *action));
    return true;
}

void VedozAzozuverStore::send(const QJsonObject &payload)
{
    // With no socket, which means no session, the message is dropped.
    if (!m_socket)
        return;
    m_socket->sendText(TogetherOutgoingMessage::encode(payload));
}

void VedozAzozuverStore::handle(const QByteArray &bytes)
{
    const auto message = TogetherIncomingMessage::decode(bytes);
    // A message that does not decode is ignored and changes nothing.
    if (!message)
        return;

    switch (message->type) {
    case TogetherIncomingMessage::Type::ServerWelcome: {
        setParticipantID(message->participantId);
        setStatus(message->isPending ? Status::waitingApproval() : Status::joined());
        if (auto *hooks = player()) {
            // The handler holds a QPointer, so a command arriving after the store is destroyed
            // returns false instead of touching it.
            hooks->setTransportHandler([store = QPointer<VedozAzozuverStore>(this)](const TransportCommand &control) {
                return store ? store->handleControl(control) : false;
            });
        }
        return;
    }
    case TogetherIncomingMessage::Type::RoomState: {
        const TogetherRoomState &state = *message->state;
        // A state for any other session is ignored.
        if (!m_sessionID || state.sessionId != *m_sessionID)
            return;
        setRoom(state);
        // Pending only when this guest is listed and marked pending; with no id yet, or not
        // listed, the guest counts as joined.
        bool pending = false;
        if (m_participantID) {
            const auto own = std::find_if(state.participants.cbegin(), state.participants.cend(),
                                          [this](const TogetherParticipant &p) { return p.id == *m_participantID; });
            pending = own != state.participants.cend() && own->isPending;
        }
        setStatus(pending ? Status::waitingApproval() : Status::joined());
        const quint64 connection = m_connection;
        // apply runs in a later event, once the status and room signals above have been handled;
        // the state is captured by value, and the captured number drops the call if the session
        // changed in between.
        QMetaObject::invokeMethod(
            this,
            [this, connection, state] {
                if (connection == m_connection)
                    apply(state);
            },
            Qt::QueuedConnection);
        return;
    }
    case TogetherIncomingMessage::Type::JoinDecision:
        setStatus(message->approved ? Status::joined() : Status::error(rejectedText));
        return;
    case TogetherIncomingMessage::Type::Kick:
        setStatus(Status::error(kickedText));
        return;
    case TogetherIncomingMessage::Type::Ban:
        setStatus(Status::error(bannedText));
        return;
    case TogetherIncomingMessage::Type::ServerError:
        // The host's message is cleaned before it is shown; the generic text stands in when the
        // host sends none.
        setStatus(Status::error(message->message ? OutsideName::cleanedOr(*message->message, sessionErrorText)
                                                 : sessionErrorText));
        return;
    }
}

void VedozAzozuverStore::apply(const TogetherRoomState &state)
{
    auto *hooks = player();
    // Nothing happens unless joined, with a non-empty queue and a player; an empty queue leaves
    // the player's queue as it was.
    if (m_status != Status::joined() || state.queue.isEmpty() || !hooks)
        return;

    QList<Track> queue;
    queue.reserve(state.queue.size());
    for (const TogetherTrack &entry : state.queue) {
        const auto url = VideoID::watchAddressEscaped(m_catalogOrigin, entry.id);
        // One entry without a watch address abandons the whole update, so the player never gets a
        // partial queue.
        if (!url)
            return;
        Track track;
        // Each build gives every track a fresh id, so the same host entry gets a new id with every
        // state.
        track.id = QUuid::createUuid();
        track.url = *url;
        track.title = OutsideName::cleanedOr(entry.title, untitledText);
        track.artist = artistText(entry.artists);
        track.album = QStringLiteral("Vedoz Azozuver");
        track.artworkURL = entry.thumbnailUrl ? JsonReader::urlFromText(*entry.thumbnailUrl) : std::nullopt;
        track.isPreview = false;
        track.cloudID = entry.id;
        queue.append(track);
    }

    // Kept within the queue, which is non-empty here: with 3 tracks, -1 becomes 0 and 7 becomes 2.
    const qsizetype index = std::clamp<qint64>(state.currentIndex, 0, queue.size() - 1);
    // The position goes from milliseconds to seconds: 1500 becomes 1.5.
    hooks->followRemote(queue, index, state.isPlaying, double(state.positionMs) / 1000.0);
}

void VedozAzozuverStore::receiveFailed()
{
    // The socket is kept until leave or the next join disposes it.
    setStatus(Status::error(networkText));
    if (auto *hooks = player())
        hooks->setTransportHandler({});
}

void VedozAzozuverStore::armHeartbeat()
{
    // Any earlier alarm is deleted first, so at most one heartbeat is pending.
    stopHeartbeat();
    m_heartbeatAlarm = new QObject(this);
    QObject *alarm = m_heartbeatAlarm;
    m_clock->wakeAt(m_clock->now() + m_heartbeatInterval, alarm, [this, alarm] {
        // The clock may still be ringing through the alarm's context: it goes later.
        alarm->deleteLater();
        // The callback of an alarm that was replaced or stopped does nothing.
        if (m_heartbeatAlarm != alarm)
            return;
        m_heartbeatAlarm = nullptr;
        heartbeat();
    });
}

void VedozAzozuverStore::stopHeartbeat()
{
    delete std::exchange(m_heartbeatAlarm, nullptr);
}

void VedozAzozuverStore::heartbeat()
{
    // Re-armed before sending, so pings keep coming at the interval until stopHeartbeat.
    armHeartbeat();
    if (m_sessionID)
        send(TogetherOutgoingMessage::heartbeatPing(*m_sessionID, TogetherOutgoingMessage::uptimeMilliseconds()));
}

QString VedozAzozuverStore::persistentClientID() const
{
    return TogetherIdentity::clientID(m_defaults);
}

RemotePlayback *VedozAzozuverStore::player() const
{
    return m_playerObject ? m_player : nullptr;
}

// Each setter here signals only on a real change, so a repeated status, such as the same error
// text, emits nothing.
void VedozAzozuverStore::setStatus(const Status &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void VedozAzozuverStore::setRoom(const std::optional<TogetherRoomState> &room)
{
    if (m_room == room)
        return;
    m_room = room;
    // The participant model follows the room and is emptied when the room is cleared.
    m_participantModel->setParticipants(m_room ? m_room->participants : QList<TogetherParticipant>());
    emit roomChanged();
}

void VedozAzozuverStore::setParticipantID(const std::optional<QString> &participantID)
{
    if (m_participantID == participantID)
        return;
    m_participantID = participantID;
    emit participantIDChanged();
}

void VedozAzozuverStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}
