#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CancelToken;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    static constexpr qint64 defaultMaxBodyBytes = qint64(4) << 20;
    static constexpr std::chrono::milliseconds defaultDeadline{120000};

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray userAgent; // sent as given; empty leaves the network layer's own
    QByteArray body;
    // How long the exchange may stay silent.
    std::chrono::milliseconds timeout{60000};
    // When it flips, the request is aborted (or never sent) and ends without an answer.
    std::shared_ptr<CancelToken> cancel{};
    // The largest body taken, counted as delivered (after the network layer's own decoding): a longer one
    // is abandoned as soon as it is announced or outgrows this.
    qint64 maxBodyBytes = defaultMaxBodyBytes;
    // The whole exchange ends by then, however slowly the bytes keep coming.
    std::chrono::milliseconds deadline = defaultDeadline;
    // Asks for the body exactly as stored (Accept-Encoding: identity), for bytes that are to be verified.
    bool exactBytes = false;
    // Unset, the session's default TLS settings.
    std::optional<QSslConfiguration> tls{};

    // It carries the backend's key or a bearer token ("apikey" or "Authorization").
    bool carriesCredentials() const;
};

struct HttpResponse
{
    // Why this end abandoned the exchange, when it did.
    enum class Abandoned {
        no,
        tooLarge,       // the body outgrew maxBodyBytes, or announced that it would
        deadlinePassed, // the deadline came first
        sinkRefused,    // the streamed body's receiver could take no more
    };

    // 0: no whole HTTP response arrived (transport failure, time-out, dropped connection, a body cut off
    // before its announced end or that could not be decoded, a cancelled or abandoned request)
    int status = 0;
    QByteArray body;
    HttpHeaders headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Abandoned abandoned = Abandoned::no; // when set, status is 0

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

    // Receives each piece of a streamed body in order; false stops the transfer.
    using BodySink = std::function<bool(QByteArrayView piece)>;

    // The manager's settings (a disk cache, its connections); requests go through send() or receive().
    QNetworkAccessManager &manager() { return m_manager; }

    QCoro::Task<HttpResponse> send(HttpRequest request);
    // As send(), but the body goes to sink as it arrives and is never held whole: the response's body stays
    // empty. sink is called until the transfer ends or is abandoned; what it got of an exchange without an
    // answer is not the whole body.
    QCoro::Task<HttpResponse> receive(HttpRequest request, BodySink sink);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, QByteArray userAgent = {});

private:
    QCoro::Task<HttpResponse> exchange(HttpRequest request, BodySink sink);

    QNetworkAccessManager m_manager;
};
