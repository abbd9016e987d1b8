#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <utility>

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray userAgent; // sent as given; empty leaves the network layer's own
    QByteArray body;
    std::chrono::milliseconds timeout{60000};
};

struct HttpResponse
{
    int status = 0; // 0: no HTTP response arrived (transport failure, time-out, dropped connection)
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
class Http
{
public:
    Http();
    ~Http();
    Http(const Http &) = delete;
    Http &operator=(const Http &) = delete;

    QNetworkAccessManager &manager() { return m_manager; }

    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpHeaders headers = {}, QByteArray userAgent = {});
    QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});

private:
    QNetworkAccessManager m_manager;
};
