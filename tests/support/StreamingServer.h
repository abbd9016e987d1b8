#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

// A raw HTTP/1.1 server on 127.0.0.1 (ephemeral port, plain or TLS) whose 200 answers are produced piece by
// piece as they are sent: bodies that never end, that trickle, or that are far larger than what is kept to
// make them, which QtHttpServer cannot serve. Each answer closes its connection when its body ends.
class StreamingServer : public QObject
{
    Q_OBJECT
public:
    // The next piece of one answer's body; empty when the body has ended.
    using Body = std::function<QByteArray()>;
    struct Answer
    {
        QList<std::pair<QByteArray, QByteArray>> headers; // sent as given: a Content-Length only when here
        std::function<Body()> start;                      // a fresh body for each request
        std::chrono::milliseconds pause{0};               // between two pieces
    };

    StreamingServer();
    explicit StreamingServer(const QSslConfiguration &tls);
    ~StreamingServer() override;

    QString origin() const; // http://127.0.0.1:PORT, or https://
    void route(const QString &path, Answer answer);
    int requestCount(const QString &path) const { return m_requests.value(path); }
    // Body bytes handed to the connections of this path so far.
    qint64 bytesSent(const QString &path) const { return m_sent.value(path); }

    // Zeros without end and without a length.
    static Answer endless();
    // body whole, announced or not.
    static Answer whole(const QByteArray &body, bool announced,
                        QList<std::pair<QByteArray, QByteArray>> headers = {});
    // body one byte at a time, each after pause, with its length announced.
    static Answer dripping(const QByteArray &body, std::chrono::milliseconds pause);
    // A gzip Content-Encoding of body, its compressed length announced.
    static Answer gzipped(const QByteArray &body);
    // A gzip Content-Encoding of `inflated` zero bytes, rounded down to whole MiB (about a thousandth of that
    // on the wire), made as it is sent; its compressed length announced or not.
    static Answer gzipOfZeros(qint64 inflated, bool announced);
    // How many bytes gzipOfZeros(inflated, ...) sends.
    static qint64 gzipOfZerosSize(qint64 inflated);

private:
    struct Connection;
    void accept(QTcpSocket *socket);
    void readRequest(Connection &connection);
    void pump(Connection &connection);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QString, Answer> m_routes;
    QHash<QString, int> m_requests;
    QHash<QString, qint64> m_sent;
    QList<std::shared_ptr<Connection>> m_connections;
};
