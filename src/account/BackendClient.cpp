/*
 * Turns a BackendRequest into an HttpRequest with the backend's conventions and hands it to the
 * shared Http session. address() joins the base address, the path and the encoded query, and
 * httpRequest() adds the headers, time-out, size bound and cancel token. send() does both and
 * returns the session's reply task unchanged.
 */
#include "account/BackendClient.h"

BackendClient::BackendClient(Http &http, QString baseURL, QString key, std::chrono::milliseconds timeout)
    : m_http(&http)
    , m_baseURL(std::move(baseURL))
    , m_key(std::move(key))
    , m_timeout(timeout)
{
}

QUrl BackendClient::address(const QString &path, const BackendQuery &query) const
{
    // In StrictMode a malformed base address or path leaves the URL invalid rather than being
    // repaired.
    QUrl url(m_baseURL + path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QByteArray text;
        for (const auto &[name, value] : query) {
            if (!text.isEmpty())
                text += '&';
            // "+" and "&" must not reach the server as themselves; commas separate PostgREST lists.
            text += QUrl::toPercentEncoding(name, ",") + '=' + QUrl::toPercentEncoding(value, ",");
        }
        // The text is already percent-encoded, so StrictMode keeps it as it is; e.g. name "a+b"
        // and value "x,y" give "a%2Bb=x,y".
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return url;
}

HttpRequest BackendClient::httpRequest(const BackendRequest &request) const
{
    HttpRequest http;
    http.method = request.method;
    http.url = address(request.path, request.query);
    http.headers.append({QByteArrayLiteral("apikey"), m_key.toUtf8()});
    // Auth endpoints get only the key. On REST paths an empty token still sends a bare "Bearer ".
    if (isRestPath(request.path))
        http.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + request.accessToken.toUtf8()});
    if (!request.body.isEmpty())
        http.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    if (!request.prefer.isEmpty())
        http.headers.append({QByteArrayLiteral("Prefer"), request.prefer});
    http.body = request.body;
    http.timeout = m_timeout;
    // Sessions, profiles and a user's favourite and preferred-artist rows.
    http.maxBodyBytes = qint64(4) << 20;
    http.cancel = request.cancel;
    return http;
}

QCoro::Task<HttpResponse> BackendClient::send(BackendRequest request) const
{
    HttpRequest http = httpRequest(request);
    return m_http->send(std::move(http));
}
