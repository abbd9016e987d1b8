#pragma once

#include "platform/Http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <utility>

using BackendQuery = QList<std::pair<QString, QString>>;

// One call to the backend, before the conventions are applied.
struct BackendRequest
{
    QByteArray method = "GET";
    QString path; // "/auth/v1/…" or "/rest/v1/…"
    BackendQuery query; // sent in this order
    QString accessToken; // sent as "Authorization: Bearer …" on "/rest/v1/" paths only
    QByteArray body; // JSON; empty sends no body and no "Content-Type"
    QByteArray prefer; // the "Prefer" header of upserts; empty sends none
    std::shared_ptr<CancelToken> cancel{}; // aborts the call when it flips
};

// The backend's address, key and request conventions, shared by the account and cloud sync stores:
// "apikey" on every call, the bearer token on REST tables only, JSON bodies, one time-out. It keeps no
// state between calls and never retries; each caller applies its own status rule to the reply. Copies
// freely; the HTTP session it is given must outlive every copy.
class BackendClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{60000};

    BackendClient(Http &http, QString baseURL, QString key, std::chrono::milliseconds timeout = defaultTimeout);

    const QString &baseURL() const { return m_baseURL; }
    const QString &key() const { return m_key; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Base address + path + the query items in order, each percent-encoded (commas kept as they are).
    QUrl address(const QString &path, const BackendQuery &query = {}) const;
    HttpRequest httpRequest(const BackendRequest &request) const;
    QCoro::Task<HttpResponse> send(BackendRequest request) const;

    static bool isRestPath(const QString &path) { return path.startsWith(QLatin1String("/rest/v1/")); }

private:
    Http *m_http;
    QString m_baseURL;
    QString m_key;
    std::chrono::milliseconds m_timeout;
};
