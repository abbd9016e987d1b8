/*
 * Records every request the server receives and picks its reply from per-path routes, then the
 * fallback, then 404. It writes the raw HTTP response itself, from the event loop, after the
 * reply's delay or once its held path is released. A flag shared by the timer and the disconnect
 * handler makes sure each request is either answered or reported abandoned, never both.
 */
#include "FakeHttpServer.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>


namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// '+' becomes a space before percent-decoding, so "a+b%2Bc" decodes to "a b+c".
QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

} // namespace

// Returns the first header that matches case-insensitively. An absent header and an empty value
// both give empty bytes, so use headerCount to tell them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int RecordedRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &pair : headers)
        count += pair.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

FakeHttpServer::FakeHttpServer()
{
    // Port 0 asks for an ephemeral port. listen returns 0 on failure, and the assertion checks
    // this only in debug builds.
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

FakeHttpServer::FakeHttpServer(const QSslConfiguration &tls)
    : m_tls(true)
{
    // Only connections accepted after this call are encrypted: it must come before listening.
    sslSetup(tls);
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

QString FakeHttpServer::origin() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(m_port);
}

// Replaces any earlier sequence for the path.
void FakeHttpServer::route(const QString &path, FakeReply reply)
{
    m_routes.insert(path, {std::move(reply)});
}

void FakeHttpServer::routeSequence(const QString &path, QList<FakeReply> replies)
{
    Q_ASSERT(!replies.isEmpty());
    m_routes.insert(path, std::move(replies));
}

void FakeHttpServer::hold(const QString &path)
{
    m_held.insert(path);
}

void FakeHttpServer::release(const QString &path)
{
    m_held.remove(path);
    const QList<Pending> waiting = m_waiting.take(path);
    for (Pending pending : waiting) {
        // A negative delay becomes 0, so the answer goes out on the next event-loop pass. A
        // positive delay is still waited.
        pending.reply.delayMs = std::max(pending.reply.delayMs, 0);
        answerLater(pending);
    }
}

void FakeHttpServer::clearRoutes()
{
    m_routes.clear();
    // This also drops the fallback, so a FakeBackend using this server stops answering.
    m_fallback = nullptr;
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

QByteArray FakeHttpServer::statusLine(int status)
{
    static const QHash<int, QByteArray> reasons{
        {200, "OK"}, {201, "Created"}, {204, "No Content"}, {206, "Partial Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {304, "Not Modified"}, {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"}, {409, "Conflict"},
        {416, "Range Not Satisfiable"}, {422, "Unprocessable Entity"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}};
    // Statuses not in the table get the reason "Status", e.g. "HTTP/1.1 418 Status".
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasons.value(status, "Status") + "\r\n";
}

FakeReply FakeHttpServer::replyFor(const RecordedRequest &request)
{
    auto it = m_routes.find(request.path);
    if (it != m_routes.end()) {
        // The first reply is removed only while others remain, so the last one repeats.
        FakeReply reply = it->first();
        if (it->size() > 1)
            it->removeFirst();
        return reply;
    }
    if (m_fallback)
        return m_fallback(request);
    return {404, {}, "not found", 0, false};
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    // Each '&' piece is split at its first '='. "a=b=c" gives ("a", "b=c"), and "flag" gives
    // ("flag", "").
    if (!recorded.rawQuery.isEmpty()) {
        for (const QByteArray &item : recorded.rawQuery.split('&')) {
            const qsizetype equals = item.indexOf('=');
            if (equals < 0)
                recorded.queryItems.append({decodeComponent(item), QString()});
            else
                recorded.queryItems.append({decodeComponent(item.left(equals)), decodeComponent(item.mid(equals + 1))});
        }
    }
    for (const auto &pair : request.headers())
        recorded.headers.append({pair.first, pair.second});
    recorded.body = request.body();
    // The request is recorded and announced before any reply is chosen, so it counts even if it is
    // later abandoned.
    m_requests.append(recorded);
    emit requestReceived(recorded);

    const FakeReply reply = replyFor(recorded);
    const bool head = recorded.method == "HEAD";
    QPointer<QTcpSocket> guarded(socket);
    // Both the disconnect handler and the timer set this flag, and whichever runs first wins.
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::disconnected, this, [this, answered, recorded] {
        if (*answered)
            return;
        *answered = true;
        m_abandoned.append(recorded);
        emit requestAbandoned(recorded);
    });
    const Pending pending{guarded, answered, reply, head};
    // Waiting replies are queued under the path until release(path).
    if (m_held.contains(recorded.path) || reply.delayMs == FakeReply::untilReleased)
        m_waiting[recorded.path].append(pending);
    else
        answerLater(pending);
    return true;
}

void FakeHttpServer::answerLater(const Pending &pending)
{
    // Answered from the event loop even without a delay: closing the socket inside the server's own read
    // handler is unsafe.
    QTimer::singleShot(pending.reply.delayMs, this, [this, pending] {
        // A socket already destroyed, or a request already abandoned, gets nothing.
        if (!pending.socket || *pending.answered)
            return;
        *pending.answered = true;
        answer(pending.socket, pending.reply, pending.head);
    });
}

void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    answer(socket, {404, {}, "not found", 0, false}, false);
}

void FakeHttpServer::answer(QTcpSocket *socket, const FakeReply &reply, bool head)
{
    // Aborting sends no bytes at all, which looks to the client like a dropped connection.
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray data = statusLine(reply.status);
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        data += name + ": " + value + "\r\n";
    }
    // Content-Length is added unless the reply gives one. A body "[]" gives "Content-Length: 2".
    // HEAD still announces the body's length but sends no body.
    if (!hasLength)
        data += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    data += "\r\n";
    if (!head)
        data += reply.body;
    socket->write(data);
}
