#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

// Serves media files over HTTP/1.1 on 127.0.0.1 (ephemeral port) the way a streaming CDN does: byte
// ranges, an optional transfer rate, and 403 Forbidden for a request that does not carry each required
// header exactly once with its value. Every request is recorded.
class MediaFileServer : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QString path;
        Headers headers;
        std::optional<qint64> rangeStart; // from "Range: bytes=N-" or "bytes=N-M"
        int status = 0;                   // the status answered
        // Bytes of the body sent so far; it grows while the answer is under way.
        qint64 bodySent() const { return *sentCounter; }
        std::shared_ptr<qint64> sentCounter = std::make_shared<qint64>(0); // shared with the answer

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
        int headerCount(const QByteArray &name) const;
    };

    MediaFileServer();

    QString origin() const; // http://127.0.0.1:PORT
    QUrl url(const QString &path) const;

    // Serves the file's bytes (read now) at this path.
    void serve(const QString &path, const QString &filePath);
    void requireHeaders(Headers headers) { m_required = std::move(headers); }
    // Bytes per second for response bodies; 0 sends them as fast as the socket takes them.
    void setRate(qint64 bytesPerSecond) { m_rate = bytesPerSecond; }
    // Off: the server ignores "Range" and answers every request with the whole file, without announcing
    // byte ranges, as a server that cannot seek does.
    void setRangesAccepted(bool accepted) { m_rangesAccepted = accepted; }

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    struct Transfer;

    void readRequest(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &head);
    void pump(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    Headers m_required;
    qint64 m_rate = 0;
    bool m_rangesAccepted = true;
    QList<Request> m_requests;
};
