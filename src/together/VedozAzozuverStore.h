#pragma once

#include "platform/Clock.h"
#include "playback/TransportCommand.h"
#include "together/TogetherParticipantListModel.h"
#include "together/TogetherRoomState.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Defaults;
class MusicPlayer;
class RemotePlayback;
class TogetherSocket;

// The guest side of a listening session hosted on another device: joins from a pasted link, keeps one
// WebSocket connection to the host with a heartbeat, brings the player in step with the host's room and
// forwards the player's transport commands to the host when the host allows it. The store keeps the
// feature's own name; the types it works with are named Together* for what they are.
class VedozAzozuverStore : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_PROPERTY(StatusKind statusKind READ statusKind NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(QString participantID READ participantIDText NOTIFY participantIDChanged)
    // Empty when there is none.
    Q_PROPERTY(QString notice READ noticeText RESET clearNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    // An empty room when there is none.
    Q_PROPERTY(TogetherRoomState room READ roomOrEmpty NOTIFY roomChanged)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY roomChanged)
    // The room's participants in its order; none without a room.
    Q_PROPERTY(TogetherParticipantListModel *participants READ participantModel CONSTANT)
    // The host's permissions for guests; false without a room.
    Q_PROPERTY(bool allowGuestsToControlPlayback READ allowGuestsToControlPlayback NOTIFY roomChanged)
    Q_PROPERTY(bool allowGuestsToAddTracks READ allowGuestsToAddTracks NOTIFY roomChanged)

public:
    enum class StatusKind { Idle, Connecting, WaitingApproval, Joined, Error };
    Q_ENUM(StatusKind)

    struct Status
    {
        StatusKind kind = StatusKind::Idle;
        // The Spanish text of an error; empty for the other kinds.
        QString message;

        static Status idle() { return {StatusKind::Idle, {}}; }
        static Status connecting() { return {StatusKind::Connecting, {}}; }
        static Status waitingApproval() { return {StatusKind::WaitingApproval, {}}; }
        static Status joined() { return {StatusKind::Joined, {}}; }
        static Status error(const QString &message) { return {StatusKind::Error, message}; }

        friend bool operator==(const Status &, const Status &) = default;
    };

    // Keeps this guest's client identifier in `defaults`, which must outlive the store; builds the room's
    // songs on the catalog's watch pages at `catalogOrigin`.
    VedozAzozuverStore(Defaults &defaults, QString catalogOrigin, QObject *parent = nullptr);
    ~VedozAzozuverStore() override;

    Status status() const { return m_status; }
    const std::optional<TogetherRoomState> &room() const { return m_room; }
    std::optional<QString> participantID() const { return m_participantID; }
    std::optional<QString> notice() const { return m_notice; }

    StatusKind statusKind() const { return m_status.kind; }
    QString statusMessage() const { return m_status.message; }
    QString participantIDText() const { return m_participantID.value_or(QString()); }
    QString noticeText() const { return m_notice.value_or(QString()); }
    bool hasNotice() const { return m_notice.has_value(); }
    Q_INVOKABLE void clearNotice() { setNotice(std::nullopt); }
    TogetherRoomState roomOrEmpty() const { return m_room.value_or(TogetherRoomState()); }
    bool hasRoom() const { return m_room.has_value(); }
    TogetherParticipantListModel *participantModel() const { return m_participantModel; }
    bool allowGuestsToControlPlayback() const { return m_room && m_room->settings.allowGuestsToControlPlayback; }
    bool allowGuestsToAddTracks() const { return m_room && m_room->settings.allowGuestsToAddTracks; }

    // Whether the text reads as a join link; the join form offers joining only then.
    Q_INVOKABLE static bool isJoinLink(const QString &text);

    // Joins the session of the link and has the player follow its room. The player must be a QObject;
    // it is held weakly. Problems show in status.
    void join(const QString &link, const QString &displayName, RemotePlayback *player);
    // The same from a view, with the application's player.
    Q_INVOKABLE void join(const QString &link, const QString &displayName, MusicPlayer *player);
    // Ends the session, if any; the notice, the player's queue and its playback stay as they are.
    Q_INVOKABLE void leave();
    // The decision on a transport command the player hands over: true when the session took it.
    bool handleControl(const TransportCommand &control);

    // Time between two heartbeats (5 s unless a test shortens it); applies from the next join.
    void setHeartbeatInterval(std::chrono::milliseconds interval);
    // The clock the heartbeat and the opening's time limit wait on (the boot clock unless a test brings
    // its own).
    void setClock(std::shared_ptr<Clock> clock);
    // How long a connection may take to open before it counts as refused (10 s unless a test shortens
    // it); applies from the next join.
    void setOpeningTimeout(std::chrono::milliseconds timeout);

signals:
    void statusChanged();
    void roomChanged();
    void participantIDChanged();
    void noticeChanged();

private:
    void send(const QJsonObject &payload);
    void handle(const QByteArray &bytes);
    void apply(const TogetherRoomState &state);
    void receiveFailed();
    void heartbeat();
    void armHeartbeat();
    void stopHeartbeat();
    QString persistentClientID() const;

    RemotePlayback *player() const;
    void setStatus(const Status &status);
    void setRoom(const std::optional<TogetherRoomState> &room);
    void setParticipantID(const std::optional<QString> &participantID);
    void setNotice(const std::optional<QString> &notice);

    Defaults &m_defaults;
    QString m_catalogOrigin;
    Status m_status;
    std::optional<TogetherRoomState> m_room;
    std::optional<QString> m_participantID;
    std::optional<QString> m_notice;
    TogetherParticipantListModel *m_participantModel;
    std::optional<QString> m_sessionID;
    TogetherSocket *m_socket = nullptr;
    // The boot clock by default, so that a suspension counts towards the wait.
    std::shared_ptr<Clock> m_clock;
    // The context of the next heartbeat's alarm: deleting it calls the beat off.
    QObject *m_heartbeatAlarm = nullptr;
    std::chrono::nanoseconds m_heartbeatInterval = std::chrono::seconds(5);
    std::chrono::milliseconds m_openingTimeout = std::chrono::seconds(10);
    // Counts joins and leaves, so that work started for one connection does nothing for a later one.
    quint64 m_connection = 0;
    RemotePlayback *m_player = nullptr;
    QPointer<QObject> m_playerObject;
};
