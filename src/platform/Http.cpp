#include "platform/Http.h"

#include <QNetworkRequest>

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

Http::Http() = default;

Http::~Http()
{
    // A request still under way ends as one without an answer, before the manager deletes its reply.
    for (QNetworkReply *reply : m_manager.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        reply->abort();
}

QCoro::Task<HttpResponse> Http::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    // Requests carry keys and tokens: a redirect to another origin comes back as its 3xx status instead of
    // taking them there.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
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

    co_await reply;

    HttpResponse response;
    response.error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.status = status.toInt();
        response.body = reply->readAll();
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
