#include "catalog/LyricsService.h"

#include "catalog/CatalogLog.h"
#include "catalog/DecodingError.h"
#include "platform/AppVersion.h"
#include "platform/FailureReason.h"
#include "platform/Http.h"
#include "platform/OutsideName.h"
#include "platform/ServiceConfig.h"

#include <QJsonObject>

LyricsService::LyricsService(Http &http, const ServiceConfig &config)
    : m_http(&http)
    , m_origin(config.lyricsOrigin)
{
}

QCoro::Task<LyricsResult> LyricsService::fetch(Track track) const
{
    // Copied before the first suspension: the service value may be gone by the time the answers arrive.
    Http *http = m_http;
    const QString origin = m_origin;
    const ServiceRequest::QueryItems base{
        {QStringLiteral("track_name"), track.title},
        {QStringLiteral("artist_name"), track.artist},
    };
    QList<ServiceRequest::QueryItems> lookups;
    // Catalog songs all carry the same album text, which would only narrow the lookup wrongly.
    if (!track.album.isEmpty() && track.album != QLatin1String("YouTube Music"))
        lookups.append(base + ServiceRequest::QueryItems{{QStringLiteral("album_name"), track.album}});
    lookups.append(base);

    for (const ServiceRequest::QueryItems &items : std::as_const(lookups)) {
        std::optional<LyricsResult> found;
        try {
            ServiceRequest::QueryItems query = items;
            auto requesting = payload(http, origin, QStringLiteral("get"), std::move(query));
            const QJsonValue value = co_await std::move(requesting);
            if (!value.isNull())
                found = result(decodePayload(value));
        } catch (const LyricsError &) {
            // The service knows no such record: the next attempt is the way on.
            qCDebug(catalogLog) << "lyrics lookup found nothing";
            continue;
        } catch (...) {
            // A failed lookup only moves on to the next attempt.
            qCWarning(catalogLog) << "lyrics lookup failed; trying on:" << FailureReason::current();
            continue;
        }
        if (found)
            co_return *found;
    }

    ServiceRequest::QueryItems query = base;
    auto requesting = payload(http, origin, QStringLiteral("search"), std::move(query));
    const QJsonValue list = co_await std::move(requesting);
    if (!list.isArray())
        throw DecodingError(QStringLiteral("the search answer is not an array"));
    const QJsonArray array = list.toArray();
    // The whole list decodes first: one malformed record fails the answer.
    QList<Payload> payloads;
    for (const QJsonValue &element : array)
        payloads.append(decodePayload(element));
    for (const Payload &candidate : std::as_const(payloads)) {
        if (auto found = result(candidate))
            co_return *found;
    }
    throw LyricsError(LyricsError::notFound);
}

QCoro::Task<QJsonValue> LyricsService::payload(Http *http, QString origin, QString path,
                                               ServiceRequest::QueryItems query)
{
    HttpRequest request;
    request.method = "GET";
    request.url = ServiceRequest::address(ServiceRequest::origin(origin),
                                          QStringLiteral("/api/") + path, query);
    request.userAgent = (QStringLiteral("ZeduZizuz Linux/") + AppVersion()).toUtf8();
    request.timeout = std::chrono::seconds(60);
    // A search answers a list of songs, each with its plain and timed lyrics.
    request.maxBodyBytes = qint64(2) << 20;
    auto sending = http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);

    ServiceRequest::requireAnswer(response);
    if (response.status != 200)
        throw LyricsError(LyricsError::notFound);
    co_return ServiceRequest::parseJson(response.body);
}

LyricsService::Payload LyricsService::decodePayload(const QJsonValue &value)
{
    JsonReader reader(value);
    Payload payload{reader.optionalString(QStringLiteral("plainLyrics")),
                    reader.optionalString(QStringLiteral("syncedLyrics"))};
    ServiceRequest::requireDecoded(reader);
    return payload;
}

std::optional<LyricsResult> LyricsService::result(const Payload &payload)
{
    if (!payload.plainLyrics)
        return std::nullopt;
    // Cleaned before the emptiness check: lyrics of control characters only are no lyrics.
    const QString plain = OutsideName::cleanedLines(*payload.plainLyrics).trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    return LyricsResult{plain, payload.syncedLyrics};
}
