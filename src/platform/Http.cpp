#include "platform/Http.h"

#include "platform/CancelToken.h"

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

const char *const sharedFailedLookup = "zzSharedFailedLookup";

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
    if (!request.userAgent.isEmpty())
        networkRequest.setRawHeader("User-Agent", request.userAgent);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        reply = m_manager.sendCustomRequest(networkRequest, request.method);
    else
        reply = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (request.cancel)
        QObject::connect(request.cancel.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);

    co_await reply;

    HttpResponse response;
    response.error = reply->property(sharedFailedLookup).toBool() ? QNetworkReply::HostNotFoundError : reply->error();
    if (response.error == QNetworkReply::HostNotFoundError)
        endRequestsSharingTheLookup(m_manager, reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted reply (time-out, cancel, the session going) is closed: nothing to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    // A head without its whole body is no answer: what came of the body cannot be read as one. A body that
    // came whole is an answer even when the connection broke afterwards (after a redirect Qt may report an
    // unknown network error on a reply it received completely).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool whole = announced.isValid() && body.size() == announced.toLongLong();
    if (status.isValid() && (!transferBroke(response.error) || whole)) {
        response.status = status.toInt();
        response.body = body;
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
    }
    co_return response;
}

// Plain functions handing a named request to send(): g++ 12 miscounts references of temporaries built
// inside a coroutine's co_await expression.
QCoro::Task<HttpResponse> Http::get(QUrl url, HttpHeaders headers, QByteArray userAgent)
{
    HttpRequest request{"GET", std::move(url), std::move(headers), std::move(userAgent), {}};
    return send(std::move(request));
}

QCoro::Task<HttpResponse> Http::post(QUrl url, QByteArray body, HttpHeaders headers, QByteArray userAgent)
{
    HttpRequest request{"POST", std::move(url), std::move(headers), std::move(userAgent), std::move(body)};
    return send(std::move(request));
}

QCoro::Task<HttpResponse> Http::patch(QUrl url, QByteArray body, HttpHeaders headers, QByteArray userAgent)
{
    HttpRequest request{"PATCH", std::move(url), std::move(headers), std::move(userAgent), std::move(body)};
    return send(std::move(request));
}

QCoro::Task<HttpResponse> Http::deleteResource(QUrl url, HttpHeaders headers, QByteArray userAgent)
{
    HttpRequest request{"DELETE", std::move(url), std::move(headers), std::move(userAgent), {}};
    return send(std::move(request));
}
