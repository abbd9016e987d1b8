#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <memory>

// One client WebSocket connection to a session host. QWebSocket drops frames sent while its opening
// handshake runs and reports no completion per send, so this keeps what is sent before the connection
// opens and hands it over in order once it does, and reports failed sends itself: a frame written only
// in part, a frame sent after the connection ended, and every waiting frame that a failed opening drops.
class TogetherSocket : public QObject
{
    Q_OBJECT
public:
    // The largest message (and frame) taken from the host: far more than any room's state.
    static constexpr quint64 maxIncomingMessageBytes = 1024 * 1024;

    // The opening's time limit runs on `clock` (the boot clock when none is given).
    explicit TogetherSocket(QObject *parent = nullptr, std::shared_ptr<Clock> clock = nullptr);
    ~TogetherSocket() override;

    // Starts the connection (no extra headers, no subprotocols). An opening handshake still unfinished
    // after `openingTimeout` fails as a refused connection does.
    void open(const QUrl &url, std::chrono::milliseconds openingTimeout = std::chrono::seconds(10));
    // Sends one text frame, now or once the connection opens. A failure comes later, through sendFailed.
    void sendText(const QString &text);
    // Ends the connection with the close code and no reason, and reports nothing more. The object
    // deletes itself once the closing handshake is over (or soon after, when the host does not answer).
    void closeAndDispose(QWebSocketProtocol::CloseCode code);

signals:
    // One incoming message: a text frame's UTF-8 bytes or a binary frame's bytes.
    void received(const QByteArray &bytes);
    // The connection could not open, ended without closeAndDispose(), or was closed because the host sent
    // more than maxIncomingMessageBytes at once; reported once.
    void receiveFailed();
    // One frame was not sent.
    void sendFailed();

private:
    enum class State { Idle, Opening, Open, Ended };

    // Logs why, once: the first report of a connection that ends is its cause.
    void fail(const QString &reason);
    void reportSendFailure();
    void stopOpeningTimer();

    QWebSocket m_socket;
    std::shared_ptr<Clock> m_clock;
    // The context of the opening's time limit: deleting it calls the limit off.
    QObject *m_openingAlarm = nullptr;
    State m_state = State::Idle;
    QStringList m_waiting;
};
