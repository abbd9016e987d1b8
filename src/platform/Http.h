#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <utility>

class CancelToken;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray userAgent; // sent as given; empty leaves the network layer's own
    QByteArray body;
    std::chrono::milliseconds timeout{60000};
    // When it flips, the request is aborted (or never sent) and ends without an answer.
    std::shared_ptr<CancelToken> cancel{};

    // It carries the backend's key or a bearer token ("apikey" or "Authorization").
    bool carriesCredentials() const;
};

struct HttpResponse
{
    // 0: no whole HTTP response arrived (transport failure, time-out, dropped connection, a body cut off
    // before its announced end, a cancelled request)
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool hasResponse() const { return status != 0; }
    QByteArray header(const QByteArray &name) const;
};

// The application's HTTP session: one network manager, used from the thread that created it. The status
// of a reply comes from the HTTP status attribute: 4xx and 5xx are answers with a body, not transport
// errors. A task reads nothing of the session after it has sent its request; requests still under way
// when the session goes end without an answer.
//
// Redirects: a request that carries credentials follows one only within its origin, so that the key and
// token never reach another host; any other request follows them to any host, never from https to http.
// Either way at most maxRedirects in a row. A redirect not followed comes back as its 3xx answer.
class Http
{
public:
    static constexpr int maxRedirects = 5;

    Http();
    ~Http();
    Http(const Http &) = delete;
    Http &operator=(const Http &) = delete;

    // For a request whose reply is read as it arrives (a streamed download) or needs settings send() does
    // not carry. Its replies end with the session like send()'s.
    QNetworkAccessManager &manager() { return m_manager; }

    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});

private:
    QNetworkAccessManager m_manager;
};
