/*
 * Serves HTTP answers that are made while they are sent. Each accepted socket gets a Connection
 * held in m_connections. readRequest waits for the whole request head, finds the route, writes the
 * status line and headers, creates the body and starts the connection's timer. On each tick pump
 * writes the body's next piece unless the socket's backlog is too large. An empty piece closes the
 * connection, and a disconnect drops its record.
 */
#include "StreamingServer.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

// body is empty until the head has been answered, and readRequest also uses it as its marker that
// this connection's one request is taken.
struct StreamingServer::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray received;
    QString path;
    Body body;
    QTimer timer;
};

namespace {

// What a socket may hold unsent before the body's next piece is made.
constexpr qint64 backlogBytes = 256 * 1024;

// One run is 1 MiB of zeros, and one piece carries 64 runs, which is 64 MiB once inflated.
constexpr qint64 zeroSegmentBytes = 1 << 20;
constexpr int segmentsPerPiece = 64;

// Deflated zeros in independent runs: each run of zeroSegmentBytes ends with a full flush, so every run
// compresses to the same bytes and a long stream is those bytes repeated.
struct ZeroDeflate
{
    QByteArray header{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10};
    QByteArray segment;
    QByteArray finish; // the final empty block

    ZeroDeflate()
    {
        // Negative window bits make a raw deflate stream, so the gzip header and trailer are added
        // by hand.
        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("deflateInit2 failed");
        const QByteArray zeros(zeroSegmentBytes, '\0');
        const auto run = [&](int flush) {
            // The output buffer is as large as the input run.
            QByteArray out(zeroSegmentBytes, '\0');
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            // The Z_FINISH call takes no input, so it gives only the closing block.
            stream.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(zeros.size());
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            out.resize(out.size() - stream.avail_out);
            return out;
        };
        segment = run(Z_FULL_FLUSH);
        // A second run must deflate to the same bytes as the first, because the body repeats one
        // segment; if it does not, qFatal stops the test program.
        if (run(Z_FULL_FLUSH) != segment)
            qFatal("deflated runs of zeros differ");
        finish = run(Z_FINISH);
        deflateEnd(&stream);
    }

    // The CRC of the zeros is built by combining one segment's CRC once per whole MiB. Then come
    // the CRC and the size as 4 little-endian bytes each, with only the low 32 bits of the size
    // kept. For 3 MiB the size bytes are 00 00 30 00.
    QByteArray trailer(qint64 inflated) const
    {
        const QByteArray zeros(zeroSegmentBytes, '\0');
        const uLong segmentCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), zeros.size());
        uLong crc = crc32(0, nullptr, 0);
        for (qint64 i = 0; i < inflated / zeroSegmentBytes; ++i)
            crc = crc32_combine(crc, segmentCrc, zeroSegmentBytes);
        QByteArray bytes(8, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>((crc >> (8 * i)) & 0xff);
            bytes[4 + i] = static_cast<char>((static_cast<quint64>(inflated) >> (8 * i)) & 0xff);
        }
        return finish + bytes;
    }
};

// This is built once, on first use, and shared by every body; the reference captured in
// gzipOfZeros stays valid for as long as the program runs.
const ZeroDeflate &zeroDeflate()
{
    static const ZeroDeflate deflated;
    return deflated;
}

} // namespace

StreamingServer::StreamingServer()
    : m_server(std::make_unique<QTcpServer>())
{
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        // Every pending connection is taken, since one signal can stand for several.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    // Port 0 lets the system pick a free port, which origin() then reads back.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("StreamingServer cannot listen on 127.0.0.1");
}

StreamingServer::StreamingServer(const QSslConfiguration &tls)
    : m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("StreamingServer cannot listen on 127.0.0.1");
}

StreamingServer::~StreamingServer()
{
    // Timers are stopped and sockets aborted so that no pump runs once the server is gone.
    for (const auto &connection : std::as_const(m_connections)) {
        connection->timer.stop();
        if (connection->socket)
            connection->socket->abort();
    }
}

QString StreamingServer::origin() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1"))
        .arg(m_server->serverPort());
}

void StreamingServer::route(const QString &path, Answer answer)
{
    m_routes.insert(path, std::move(answer));
}

void StreamingServer::accept(QTcpSocket *socket)
{
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    m_connections.append(connection);
    Connection *raw = connection.get();
    connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readRequest(*raw); });
    connect(socket, &QTcpSocket::disconnected, this, [this, raw, socket] {
        raw->timer.stop();
        socket->deleteLater();
        m_connections.removeIf([raw](const std::shared_ptr<Connection> &c) { return c.get() == raw; });
    });
    connect(&connection->timer, &QTimer::timeout, this, [this, raw] { pump(*raw); });
    // Bytes that are already waiting would raise no new readyRead, so they are read here.
    if (socket->bytesAvailable() > 0)
        readRequest(*raw);
}

void StreamingServer::readRequest(Connection &connection)
{
    if (connection.body)
        return; // one request per connection
    connection.received += connection.socket->readAll();
    // Nothing is done until the blank line after the headers has arrived; any request body is
    // ignored.
    const qsizetype headEnd = connection.received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // For "GET /a?x=1 HTTP/1.1" the path is "/a?x=1". The query is not split off, so it must match
    // a route exactly.
    const QList<QByteArray> requestLine = connection.received.left(connection.received.indexOf("\r\n")).split(' ');
    connection.path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    // The count goes up before the lookup, so requests that get a 404 are counted too.
    ++m_requests[connection.path];
    const auto found = m_routes.constFind(connection.path);
    if (found == m_routes.constEnd()) {
        connection.socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        connection.socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    for (const auto &[name, value] : found->headers)
        head += name + ": " + value + "\r\n";
    connection.socket->write(head + "\r\n");
    connection.body = found->start();
    // A pause of 0 becomes 1 ms, so the timer always waits at least that long.
    connection.timer.start(std::max(found->pause, std::chrono::milliseconds(1)));
}

void StreamingServer::pump(Connection &connection)
{
    // While more than 256 KiB is still unsent, the tick is skipped and the body is not advanced.
    if (!connection.socket || connection.socket->bytesToWrite() > backlogBytes)
        return;
    const QByteArray piece = connection.body();
    if (piece.isEmpty()) {
        connection.timer.stop();
        connection.socket->disconnectFromHost();
        return;
    }
    // This counts the bytes handed to the socket, not the bytes the client has received.
    m_sent[connection.path] += piece.size();
    connection.socket->write(piece);
}

StreamingServer::Answer StreamingServer::endless()
{
    // 64 KiB of zeros on every tick, and never an empty piece, so the connection stays open.
    return {{}, [] { return Body([] { return QByteArray(64 * 1024, '\0'); }); }, std::chrono::milliseconds(0)};
}

StreamingServer::Answer StreamingServer::whole(const QByteArray &body, bool announced,
                                               QList<std::pair<QByteArray, QByteArray>> headers)
{
    if (announced)
        headers.append({"Content-Length", QByteArray::number(body.size())});
    return {headers,
            [body] {
                // The body goes out in 64 KiB slices. A 100 KiB body gives 64 KiB, then 36 KiB,
                // then an empty piece that closes the connection.
                return Body([body, offset = qsizetype(0)]() mutable {
                    const QByteArray piece = body.mid(offset, 64 * 1024);
                    offset += piece.size();
                    return piece;
                });
            },
            std::chrono::milliseconds(0)};
}

StreamingServer::Answer StreamingServer::dripping(const QByteArray &body, std::chrono::milliseconds pause)
{
    return {{{"Content-Length", QByteArray::number(body.size())}},
            [body] {
                // One byte is sent per tick, so a body of n bytes takes about n pauses.
                return Body([body, offset = qsizetype(0)]() mutable { return body.mid(offset++, 1); });
            },
            pause};
}

StreamingServer::Answer StreamingServer::gzipped(const QByteArray &body)
{
    z_stream stream{};
    // MAX_WBITS + 16 asks zlib for a gzip wrapper. The buffer is sized by deflateBound so that one
    // Z_FINISH call can complete the stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    QByteArray compressed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(body.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate failed");
    compressed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return whole(compressed, true, {{"Content-Encoding", "gzip"}});
}

qint64 StreamingServer::gzipOfZerosSize(qint64 inflated)
{
    const ZeroDeflate &deflated = zeroDeflate();
    // This is the header, plus one segment per whole MiB, plus the closing block and 8 trailer
    // bytes. trailer(0) has the same length as any other trailer. For 2.5 MiB it counts 2
    // segments.
    return deflated.header.size() + (inflated / zeroSegmentBytes) * deflated.segment.size()
        + deflated.trailer(0).size();
}

StreamingServer::Answer StreamingServer::gzipOfZeros(qint64 inflated, bool announced)
{
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Encoding", "gzip"},
                                                     {"Content-Type", "application/gzip"}};
    if (announced)
        headers.append({"Content-Length", QByteArray::number(gzipOfZerosSize(inflated))});
    return {headers,
            [inflated] {
                const ZeroDeflate &deflated = zeroDeflate();
                return Body([&deflated, segments = inflated / zeroSegmentBytes, inflated, started = false,
                             ended = false]() mutable {
                    QByteArray piece;
                    if (!started) {
                        piece = deflated.header;
                        started = true;
                    }
                    // Each call adds at most 64 segments and counts each one off.
                    for (int i = 0; i < segmentsPerPiece && segments > 0; ++i, --segments)
                        piece += deflated.segment;
                    // The trailer goes on the first piece that is shorter than 64 segments. For
                    // exactly 64 segments, the first piece is the header and 64 segments, the
                    // second is empty and gets the trailer, and the third is empty and closes the
                    // connection.
                    if (segments == 0 && !ended && piece.size() < deflated.segment.size() * segmentsPerPiece) {
                        // The size is rounded down to whole MiB, so 2.5 MiB is reported as 2 MiB.
                        piece += deflated.trailer(inflated / zeroSegmentBytes * zeroSegmentBytes);
                        ended = true;
                    }
                    return piece;
                });
            },
            std::chrono::milliseconds(0)};
}
