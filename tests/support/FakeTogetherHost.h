#pragma once

#include "Settle.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <optional>
#include <utility>

// A listening-session host on 127.0.0.1 (ephemeral port) that a test scripts: it records every frame
// and the close code of each guest connection, sends frames of the test's choosing and can drop a
// connection. While paused it leaves new connections waiting in their opening handshake.
// Header-only and without Q_OBJECT, so that the support library needs no WebSocket module itself.
class FakeTogetherHost
{
public:
    struct Connection
    {
        QWebSocket *socket = nullptr;
        QString path;
        QStringList texts;
        int binaryFrames = 0;
        bool ended = false;
        std::optional<QWebSocketProtocol::CloseCode> closeCode;

        QList<QJsonObject> messages() const
        {
            QList<QJsonObject> objects;
            for (const QString &text : texts)
                objects.append(QJsonDocument::fromJson(text.toUtf8()).object());
            return objects;
        }
        QList<QJsonObject> messagesOfType(const QString &type) const
        {
            QList<QJsonObject> objects;
            for (const QJsonObject &object : messages())
                if (object.value(QStringLiteral("type")).toString() == type)
                    objects.append(object);
            return objects;
        }
    };

    FakeTogetherHost()
        : m_server(QStringLiteral("fake together host"), QWebSocketServer::NonSecureMode)
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("the fake together host could not listen");
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection())
                adopt(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString pipeLink(const QString &sessionID, const QString &key) const
    {
        return QStringLiteral("127.0.0.1|%1|%2|%3").arg(port()).arg(sessionID, key);
    }

    void pause() { m_server.pauseAccepting(); }
    void resume() { m_server.resumeAccepting(); }

    qsizetype connectionCount() const { return m_connections.size(); }
    const Connection &connection(qsizetype index) const { return *m_connections.at(index); }
    const Connection &last() const { return *m_connections.constLast(); }

    // Runs the event loop until `done` holds, checking it after every event.
    template <typename Predicate>
    static bool settle(Predicate done, int timeoutMs = 5000)
    {
        return ::settle(std::move(done), timeoutMs);
    }

    bool waitForConnections(qsizetype count, int timeoutMs = 5000) const
    {
        return settle([&] { return m_connections.size() >= count; }, timeoutMs);
    }
    bool waitForTexts(qsizetype index, qsizetype count, int timeoutMs = 5000) const
    {
        return settle([&] { return m_connections.size() > index && m_connections.at(index)->texts.size() >= count; },
                      timeoutMs);
    }
    bool waitForEnd(qsizetype index, int timeoutMs = 5000) const
    {
        return settle([&] { return m_connections.size() > index && m_connections.at(index)->ended; }, timeoutMs);
    }

    void sendText(qsizetype index, const QByteArray &json) { m_connections.at(index)->socket->sendTextMessage(QString::fromUtf8(json)); }
    void sendBinary(qsizetype index, const QByteArray &bytes) { m_connections.at(index)->socket->sendBinaryMessage(bytes); }
    void send(qsizetype index, const QJsonObject &message)
    {
        sendText(index, QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    // How many bytes each frame the host sends may carry: a longer message goes out in several frames.
    void setOutgoingFrameSize(qsizetype index, quint64 bytes) { m_connections.at(index)->socket->setOutgoingFrameSize(bytes); }
    // Ends the TCP connection without a closing handshake, as a host that goes away does.
    void drop(qsizetype index) { m_connections.at(index)->socket->abort(); }

private:
    void adopt(QWebSocket *socket)
    {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->path = socket->requestUrl().path();
        socket->setParent(&m_server);
        // Frames sent one after another go out at once, not each behind the guest's delayed acknowledgement of
        // the one before (about 40 ms). The server keeps the connections' TCP sockets.
        for (QTcpSocket *tcp : m_server.findChildren<QTcpSocket *>())
            tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Connection *raw = connection.get();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [raw](const QString &text) { raw->texts.append(text); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [raw](const QByteArray &) { ++raw->binaryFrames; });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [raw, socket] {
            raw->ended = true;
            raw->closeCode = socket->closeCode();
        });
        m_connections.append(connection);
    }

    // Declared first so that it outlives the server, whose sockets still report their end when it goes.
    QList<std::shared_ptr<Connection>> m_connections;
    QWebSocketServer m_server;
};
