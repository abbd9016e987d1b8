#include "platform/Http.h"

#include "platform/CancelToken.h"
#include "platform/HttpLog.h"

#include <QMetaEnum>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

// Errors that end a transfer whose answer had begun: its head arrived, its body did not arrive whole.
bool transferBroke(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        return false;
    }
}

// The address as the log may show it: no credentials, query or fragment. Qt's own error text is never
// logged, as it carries the whole address.
QString loggedAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

const char *errorName(QNetworkReply::NetworkError error)
{
    return QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}

const char *const sharedFailedLookup = "zzSharedFailedLookup";

// How far the network layer may read ahead of what the session has taken from a reply.
constexpr qint64 readAheadBytes = 256 * 1024;

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// Requests to one server share its name lookup. When the lookup fails at once (no network), Qt 6.4 may hand
// the failure to some of the requests waiting for it and leave another waiting until its transfer time-out:
// those sent before the failure and still waiting for the same server end soon after it, with the same
// error. The short wait lets Qt's own reports arrive first.
void endRequestsSharingTheLookup(QNetworkAccessManager &manager, const QNetworkReply *failed)
{
    QList<QPointer<QNetworkReply>> waiting;
    for (QNetworkReply *reply : manager.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly)) {
        if (reply != failed && !reply->isFinished() && sameServer(reply->url(), failed->url()))
            waiting.append(reply);
    }
    if (waiting.isEmpty())
        return;
    QTimer::singleShot(std::chrono::milliseconds(50), &manager, [waiting] {
        for (const QPointer<QNetworkReply> &reply : waiting) {
            if (reply && !reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
                reply->setProperty(sharedFailedLookup, true);
                reply->abort();
            }
        }
    });
}

} // namespace

bool HttpRequest::carriesCredentials() const
{
    for (const auto &pair : headers) {
        if (pair.first.compare("apikey", Qt::CaseInsensitive) == 0
            || pair.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Http::Http() = default;

Http::~Http()
{
    // A request still under way ends as one without an answer, before the manager deletes its reply.
    for (QNetworkReply *reply : m_manager.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        reply->abort();
}

QCoro::Task<HttpResponse> Http::send(HttpRequest request)
{
    // The frame keeps the body while the exchange fills it.
    auto body = std::make_shared<QByteArray>();
    BodySink sink = [body](QByteArrayView piece) {
        body->append(piece);
        return true;
    };
    auto exchanging = exchange(std::move(request), std::move(sink));
    HttpResponse response = co_await std::move(exchanging);
    if (response.hasResponse())
        response.body = std::move(*body);
    co_return response;
}

QCoro::Task<HttpResponse> Http::receive(HttpRequest request, BodySink sink)
{
    return exchange(std::move(request), std::move(sink));
}

QCoro::Task<HttpResponse> Http::exchange(HttpRequest request, BodySink sink)
{
    if (request.cancel && request.cancel->isCancelled()) {
        HttpResponse cancelled;
        cancelled.error = QNetworkReply::OperationCanceledError;
        co_return cancelled;
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.carriesCredentials() ? QNetworkRequest::SameOriginRedirectPolicy
                                                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(maxRedirects);
    if (request.tls)
        networkRequest.setSslConfiguration(*request.tls);
    if (!request.userAgent.isEmpty())
        networkRequest.setRawHeader("User-Agent", request.userAgent);
    // Asked for explicitly, the encoding is also not undone by the network layer.
    if (request.exactBytes)
        networkRequest.setRawHeader("Accept-Encoding", "identity");
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    // A plain GET, unlike a custom one, goes through the manager's disk cache when it has one.
    if (request.body.isEmpty() && request.method == "GET")
        reply = m_manager.get(networkRequest);
    else if (request.body.isEmpty() && request.method == "DELETE")
        reply = m_manager.sendCustomRequest(networkRequest, request.method);
    else
        reply = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (request.cancel)
        QObject::connect(request.cancel.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);
    // The network layer reads no further ahead of this end than this.
    reply->setReadBufferSize(readAheadBytes);

    qint64 received = 0;
    HttpResponse::Abandoned abandoned = HttpResponse::Abandoned::no;
    const auto abandon = [&](HttpResponse::Abandoned why) {
        if (abandoned != HttpResponse::Abandoned::no)
            return;
        abandoned = why;
        // Not from inside the reply's own signal: aborting finishes the reply, which resumes this frame.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto drain = [&] {
        if (abandoned != HttpResponse::Abandoned::no || !reply->isOpen())
            return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        received += piece.size();
        if (received > request.maxBodyBytes)
            abandon(HttpResponse::Abandoned::tooLarge);
        else if (!sink(piece))
            abandon(HttpResponse::Abandoned::sinkRefused);
    };
    const auto checkAnnouncedLength = [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > request.maxBodyBytes)
            abandon(HttpResponse::Abandoned::tooLarge);
    };
    const QMetaObject::Connection announcing =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkAnnouncedLength);
    const QMetaObject::Connection reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { abandon(HttpResponse::Abandoned::deadlinePassed); });
    deadline.start(request.deadline);

    co_await reply;
    deadline.stop();
    QObject::disconnect(announcing);
    QObject::disconnect(reading);
    // An aborted reply (time-out, cancel, the session going) is closed: nothing to read.
    drain();

    HttpResponse response;
    if (abandoned != HttpResponse::Abandoned::no) {
        switch (abandoned) {
        case HttpResponse::Abandoned::tooLarge:
            qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url) << "abandoned: body over"
                                       << request.maxBodyBytes << "bytes";
            break;
        case HttpResponse::Abandoned::deadlinePassed:
            qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url) << "abandoned: not done within"
                                       << request.deadline.count() << "ms";
            break;
        case HttpResponse::Abandoned::sinkRefused:
            qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url)
                                       << "abandoned: the body's receiver took no more after" << received << "bytes";
            break;
        case HttpResponse::Abandoned::no:
            break;
        }
        response.abandoned = abandoned;
        response.error = QNetworkReply::OperationCanceledError;
        co_return response;
    }
    response.error = reply->property(sharedFailedLookup).toBool() ? QNetworkReply::HostNotFoundError : reply->error();
    if (response.error == QNetworkReply::HostNotFoundError)
        endRequestsSharingTheLookup(m_manager, reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A head without its whole body is no answer: what came of the body cannot be read as one. A body that
    // came whole is an answer even when the connection broke afterwards (after a redirect Qt may report an
    // unknown network error on a reply it received completely).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool whole = announced.isValid() && received == announced.toLongLong();
    // Below 400 this error means that the body could not be decoded (Qt refuses so a gzip body that would
    // inflate far beyond its size) and none of it was delivered; from 400 on it names the status.
    const bool undecodable = response.error == QNetworkReply::UnknownContentError && status.toInt() < 400;
    if (status.isValid() && !undecodable && (!transferBroke(response.error) || whole)) {
        response.status = status.toInt();
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
    } else if (undecodable) {
        qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url) << "got status" << status.toInt()
                                   << "with a body that could not be decoded";
    } else if (status.isValid()) {
        qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url) << "got status" << status.toInt()
                                   << "and then" << errorName(response.error) << "after" << received << "bytes of"
                                   << (announced.isValid() ? announced.toLongLong() : -1);
    } else {
        qCDebug(httpLog).noquote() << request.method << loggedAddress(request.url) << "got no answer:"
                                   << errorName(response.error);
    }
    co_return response;
}

// A plain function handing a named request to send(): g++ 12 miscounts references of temporaries built
// inside a coroutine's co_await expression.
QCoro::Task<HttpResponse> Http::get(QUrl url, HttpHeaders headers, QByteArray userAgent)
{
    HttpRequest request{"GET", std::move(url), std::move(headers), std::move(userAgent), {}};
    return send(std::move(request));
}
