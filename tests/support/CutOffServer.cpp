/*
 * Serves HTTP on a free local port. Each complete request gets headers announcing the whole body
 * but only its first half, and then the connection closes. Bytes are gathered per socket until
 * requestLength finds the request whole.
 */
#include "CutOffServer.h"

#include <QTcpSocket>

namespace {

// The request's length when its head has arrived: head, blank line and the body it announces.
qsizetype requestLength(const QByteArray &data)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    qsizetype bodyLength = 0;
    for (const QByteArray &line : data.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            bodyLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    // Four bytes for the blank line; a missing Content-Length counts as zero, and the last one
    // wins. A 100-byte head with Content-Length: 20 needs 124 bytes.
    return headEnd + 4 + bodyLength;
}

} // namespace

CutOffServer::CutOffServer(QByteArray body, QByteArray contentType)
    : m_body(std::move(body))
    , m_contentType(std::move(contentType))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_received.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    // Port 0 lets the system pick a free port, which origin() reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("CutOffServer cannot listen on 127.0.0.1");
}

QString CutOffServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void CutOffServer::readRequest(QTcpSocket *socket)
{
    QByteArray &data = m_received[socket];
    data += socket->readAll();
    const qsizetype length = requestLength(data);
    if (length < 0 || data.size() < length)
        return;
    ++m_requestCount;
    data.clear();
    // The half rounds down: a 7-byte body is announced as 7 but sends 3.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType
                  + "\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                  + m_body.left(m_body.size() / 2));
    // Sends what was written, then closes: the client sees the connection end, not a reset.
    socket->disconnectFromHost();
}
