#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <utility>

class QNetworkAccessManager;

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

// The shared HTTP session. The status of a reply comes from the HTTP status attribute: 4xx and 5xx are
// answers with a body, not transport errors.
class Http
{
public:
    // One manager per thread, created on first use.
    static QNetworkAccessManager &manager();

    static QCoro::Task<HttpResponse> send(HttpRequest request);

    static QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});
    static QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {},
                                          QByteArray userAgent = {});
    static QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpHeaders headers = {},
                                           QByteArray userAgent = {});
    static QCoro::Task<HttpResponse> deleteResource(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});
};
