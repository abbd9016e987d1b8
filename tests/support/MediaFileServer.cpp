#include "MediaFileServer.h"

#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int tickMs = 20;

} // namespace

QByteArray MediaFileServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int MediaFileServer::Request::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &pair : headers)
        count += pair.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

// What is left of one response body; a child of its socket.
struct MediaFileServer::Transfer : QObject
{
    QByteArray data; // the whole file, shared
    qint64 next = 0;
    qint64 end = 0; // one past the last byte to send
    std::shared_ptr<qint64> sent; // the request's record of it
    QTimer timer;
};

MediaFileServer::MediaFileServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
}

QString MediaFileServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QUrl MediaFileServer::url(const QString &path) const
{
    return QUrl(origin() + path);
}

void MediaFileServer::serve(const QString &path, const QString &filePath)
{
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly))
        m_files.insert(path, file.readAll());
}

void MediaFileServer::readRequest(QTcpSocket *socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("answered", true);
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');

    Request request;
    request.method = requestLine.value(0);
    request.path = QUrl(QString::fromLatin1(requestLine.value(1))).path();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray range = request.header("Range");
    qint64 rangeEnd = -1;
    if (m_rangesAccepted && range.startsWith("bytes=")) {
        const QList<QByteArray> bounds = range.mid(6).split('-');
        bool ok = false;
        const qint64 start = bounds.value(0).toLongLong(&ok);
        if (ok)
            request.rangeStart = start;
        if (!bounds.value(1).isEmpty())
            rangeEnd = bounds.value(1).toLongLong();
    }

    bool allowed = true;
    for (const auto &[name, value] : m_required)
        allowed = allowed && request.headerCount(name) == 1 && request.header(name) == value;

    const auto file = m_files.constFind(request.path);
    QByteArray head;
    auto transfer = std::make_unique<Transfer>();
    if (!allowed) {
        request.status = 403;
        head = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n";
    } else if (file == m_files.cend() || (request.method != "GET" && request.method != "HEAD")) {
        request.status = 404;
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    } else {
        const qint64 size = file->size();
        const qint64 start = request.rangeStart.value_or(0);
        const qint64 last = rangeEnd >= 0 ? qMin(rangeEnd, size - 1) : size - 1;
        if (start >= size || last < start) {
            request.status = 416;
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(size)
                + "\r\nContent-Length: 0\r\n";
        } else {
            request.status = request.rangeStart ? 206 : 200;
            head = request.rangeStart ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
            if (request.rangeStart) {
                head += "Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(last) + '/'
                    + QByteArray::number(size) + "\r\n";
            }
            head += "Content-Length: " + QByteArray::number(last - start + 1) + "\r\n";
            if (request.method == "GET") {
                transfer->data = *file;
                transfer->next = start;
                transfer->end = last + 1;
                transfer->sent = request.sentCounter;
            }
        }
    }
    if (m_rangesAccepted)
        head += "Accept-Ranges: bytes\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    m_requests.append(request);

    socket->write(head);
    Transfer *body = transfer.release();
    body->setParent(socket);
    body->setObjectName(QStringLiteral("transfer"));
    body->timer.setInterval(tickMs);
    connect(&body->timer, &QTimer::timeout, this, [this, socket] { pump(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (m_rate == 0)
            pump(socket);
    });
    if (m_rate > 0)
        body->timer.start();
    pump(socket);
}

void MediaFileServer::pump(QTcpSocket *socket)
{
    auto *body = socket->findChild<Transfer *>(QStringLiteral("transfer"), Qt::FindDirectChildrenOnly);
    if (!body)
        return;
    // Keep little in the socket's buffer, so that the rate is the rate the client sees.
    const qint64 chunk = m_rate > 0 ? qMax<qint64>(1, m_rate * tickMs / 1000) : 64 * 1024;
    if (socket->bytesToWrite() < chunk && body->next < body->end) {
        const qint64 count = qMin(chunk, body->end - body->next);
        socket->write(body->data.constData() + body->next, count);
        body->next += count;
        *body->sent += count;
    }
    if (body->next >= body->end && socket->bytesToWrite() == 0) {
        body->timer.stop();
        delete body;
        socket->disconnectFromHost();
    }
}
