#pragma once

#include "catalog/LyricsError.h"
#include "catalog/LyricsResult.h"
#include "catalog/ServiceRequest.h"
#include "catalog/Track.h"

#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class Http;
struct ServiceConfig;

// Finds a song's lyrics: exact lookups (with the album when it tells something, then without), then a free
// search. Keeps no state between calls; its tasks do not use the object after they start, so it need not
// outlive them.
class LyricsService
{
public:
    // The lyrics service of `config`, reached through `http`.
    LyricsService(Http &http, const ServiceConfig &config);

    // Its own header keeps the catalog files from including each other; callers may name it either way.
    using LyricsError = ::LyricsError;

    // Throws LyricsError when no usable record exists or the search is answered with a status other than
    // 200; TransportError or DecodingError when the search gets no answer or an unreadable one. Failed
    // lookups only lead to the next attempt.
    QCoro::Task<LyricsResult> fetch(Track track) const;

private:
    struct Payload
    {
        std::optional<QString> plainLyrics;
        std::optional<QString> syncedLyrics;
    };

    // One request to the service; the parsed JSON of a 200 answer.
    static QCoro::Task<QJsonValue> payload(Http *http, QString origin, QString path, ServiceRequest::QueryItems query);
    static Payload decodePayload(const QJsonValue &value);
    static std::optional<LyricsResult> result(const Payload &payload);

    Http *m_http;
    QString m_origin;
};
