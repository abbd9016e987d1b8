#include "together/TogetherSocket.h"

#include "platform/SystemClock.h"
#include "together/TogetherLog.h"

#include <QTimer>

namespace {
// How long a closing connection may wait for the host's answer before it is dropped.
constexpr int closingGraceMs = 3000;
} // namespace

TogetherSocket::TogetherSocket(QObject *parent, std::shared_ptr<Clock> clock)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
    // A host may not make the guest hold more than a room can need: a larger frame or message closes the
    // connection, which then ends as a broken one does.
    m_socket.setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    m_socket.setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        if (m_state != State::Opening)
            return;
        stopOpeningTimer();
        m_state = State::Open;
        const QStringList waiting = std::exchange(m_waiting, {});
        for (const QString &text : waiting)
            sendText(text);
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { emit received(text.toUtf8()); });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &TogetherSocket::received);
    connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this] { fail(m_socket.errorString()); });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { fail(QStringLiteral("the host closed the connection")); });
}

TogetherSocket::~TogetherSocket()
{
    m_socket.disconnect(this);
}

void TogetherSocket::open(const QUrl &url, std::chrono::milliseconds openingTimeout)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Opening;
    m_openingAlarm = new QObject(this);
    QObject *alarm = m_openingAlarm;
    m_clock->wakeAt(m_clock->now() + openingTimeout, alarm, [this, alarm] {
        // The clock may still be ringing through the alarm's context: it goes later.
        alarm->deleteLater();
        if (m_openingAlarm != alarm || m_state != State::Opening)
            return;
        m_openingAlarm = nullptr;
        // A host that takes the connection and never answers the handshake would otherwise hold the
        // opening until the host goes away.
        fail(QStringLiteral("the host did not answer the opening in time"));
        m_socket.abort();
    });
    m_socket.open(url);
}

void TogetherSocket::sendText(const QString &text)
{
    switch (m_state) {
    case State::Idle:
    case State::Opening:
        m_waiting.append(text);
        return;
    case State::Open:
        if (m_socket.sendTextMessage(text) < text.toUtf8().size()) {
            qCWarning(togetherLog) << "a message to the session's host was not sent whole:" << m_socket.errorString();
            reportSendFailure();
        }
        return;
    case State::Ended:
        // The connection's end has been logged already.
        qCDebug(togetherLog) << "a message to the session's host was dropped: the connection has ended";
        reportSendFailure();
        return;
    }
}

void TogetherSocket::closeAndDispose(QWebSocketProtocol::CloseCode code)
{
    const State state = std::exchange(m_state, State::Ended);
    stopOpeningTimer();
    m_waiting.clear();
    disconnect(this, nullptr, nullptr, nullptr);
    m_socket.disconnect(this);
    if (state != State::Open) {
        m_socket.abort();
        deleteLater();
        return;
    }
    connect(&m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(closingGraceMs, this, &QObject::deleteLater);
    m_socket.close(code);
}

void TogetherSocket::fail(const QString &reason)
{
    if (m_state == State::Ended)
        return;
    qCWarning(togetherLog) << "connection to the session's host lost:" << reason;
    m_state = State::Ended;
    stopOpeningTimer();
    const qsizetype dropped = m_waiting.size();
    m_waiting.clear();
    for (qsizetype i = 0; i < dropped; ++i)
        reportSendFailure();
    emit receiveFailed();
}

void TogetherSocket::stopOpeningTimer()
{
    delete std::exchange(m_openingAlarm, nullptr);
}

void TogetherSocket::reportSendFailure()
{
    // Sends complete later, never inside the caller's own call.
    QMetaObject::invokeMethod(this, &TogetherSocket::sendFailed, Qt::QueuedConnection);
}
