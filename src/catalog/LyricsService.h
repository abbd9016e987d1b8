#pragma once

#include "catalog/LyricsResult.h"
#include "catalog/ServiceRequest.h"
#include "catalog/Track.h"

#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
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

    class LyricsError : public std::exception
    {
    public:
        enum Code { notFound };

        explicit LyricsError(Code code)
            : m_code(code)
        {
        }

        Code code() const { return m_code; }
        const char *what() const noexcept override { return "lyrics not found"; }

    private:
        Code m_code;
    };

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
