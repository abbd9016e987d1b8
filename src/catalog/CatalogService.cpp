/*
 * Turns catalog and preview-search answers into tracks and artist suggestions for the views. A
 * search reads rows through a CatalogReply that is reused while alive for the same text and token,
 * so songs and artists for one text send one catalog request. When the catalog fails or finds
 * nothing, songs come from the preview service instead, marked as previews. resolve builds a
 * catalog track from stored fields without any request. Each track gets a fresh random id, and
 * missing titles and artists take placeholders.
 */
#include "catalog/CatalogService.h"

#include "catalog/CatalogLog.h"
#include "catalog/CatalogReply.h"
#include "catalog/DecodingError.h"
#include "catalog/ServiceRequest.h"
#include "catalog/VideoID.h"
#include "platform/CancelToken.h"
#include "platform/FailureReason.h"
#include "platform/Http.h"
#include "platform/OutsideName.h"
#include "platform/ServiceConfig.h"

#include <QSet>
#include <QUuid>

namespace {

// Placeholders for a title or artist that is absent or empty after cleaning; every catalog track
// carries catalogAlbum as its album.
const QString untitled = QStringLiteral("Sin título");
const QString unknownArtist = QStringLiteral("Artista desconocido");
const QString catalogAlbum = QStringLiteral("YouTube Music");

struct PreviewItem
{
    std::optional<QString> trackName;
    std::optional<QString> artistName;
    std::optional<QString> collectionName;
    std::optional<QString> previewURL;
    std::optional<QString> artworkURL100;
};

// Reads the results array; requireDecoded runs after the top level and after each entry, so a
// malformed entry is caught where it is read.
QList<PreviewItem> decodePreviewResults(const QByteArray &body)
{
    JsonReader answer(ServiceRequest::parseJson(body));
    const QJsonArray results = answer.array(QStringLiteral("results"));
    ServiceRequest::requireDecoded(answer);
    QList<PreviewItem> items;
    for (const QJsonValue &element : results) {
        JsonReader result(element);
        items.append({
            result.optionalString(QStringLiteral("trackName")),
            result.optionalString(QStringLiteral("artistName")),
            result.optionalString(QStringLiteral("collectionName")),
            result.optionalString(QStringLiteral("previewUrl")),
            result.optionalString(QStringLiteral("artworkUrl100")),
        });
        ServiceRequest::requireDecoded(result);
    }
    return items;
}

} // namespace

// m_lastReply holds only a weak pointer, so it never keeps a finished reply alive; being a shared
// slot, it can change from the const methods.
CatalogService::CatalogService(Http &http, const ServiceConfig &config)
    : m_http(&http)
    , m_catalogOrigin(config.catalogOrigin)
    , m_previewsOrigin(config.previewsOrigin)
    , m_lastReply(std::make_shared<std::weak_ptr<CatalogReply>>())
{
}

// Reuses the last reply while it lives and was sent for the same text under the same token. For
// example, search and artistSuggestions for "rosa" with one token share a single request.
std::shared_ptr<CatalogReply> CatalogService::catalogReply(QString query, std::shared_ptr<CancelToken> cancel) const
{
    // Without a token nothing ties two calls to one search.
    if (cancel) {
        if (auto last = m_lastReply->lock(); last && last->answers(query, cancel))
            return last;
    }
    auto reply = CatalogReply::send(*m_http, m_catalogOrigin, std::move(query), cancel);
    // Only a tokened reply is remembered, so an untokened search never displaces a reusable one.
    if (cancel)
        *m_lastReply = reply;
    return reply;
}

// The video's watch page; the identifier is appended as it is.
std::optional<QUrl> CatalogService::watchAddress(const QString &catalogOrigin, const QString &videoID)
{
    return VideoID::watchAddress(catalogOrigin, videoID);
}

// Any catalog failure, a cancel included, or zero rows returns the preview search under the same
// token instead; the previews' own failures reach the caller.
QCoro::Task<QList<Track>> CatalogService::search(QString query, std::shared_ptr<CancelToken> cancel) const
{
    // Copied before the first suspension: the service value may be gone by the time the answers arrive.
    Http *http = m_http;
    const QString catalogOrigin = m_catalogOrigin;
    QString previewsOrigin = m_previewsOrigin;
    QList<YouTubeMusicItem> items;
    bool catalogFailed = false;
    try {
        auto reading = CatalogReply::rows(catalogReply(query, cancel));
        items = co_await std::move(reading);
    } catch (...) {
        // Any failure of the catalog only selects the previews.
        catalogFailed = true;
        if (cancel && cancel->isCancelled())
            qCDebug(catalogLog) << "catalog search called off";
        else
            qCWarning(catalogLog) << "catalog search failed; previews instead:" << FailureReason::current();
    }
    if (catalogFailed || items.isEmpty()) {
        auto previews = searchPreviews(http, std::move(previewsOrigin), std::move(query), std::move(cancel));
        co_return co_await std::move(previews);
    }

    QList<Track> tracks;
    tracks.reserve(items.size());
    for (const YouTubeMusicItem &item : std::as_const(items)) {
        // A row whose video identifier gives no watch address is dropped, so fewer tracks than
        // rows may come back.
        const auto url = watchAddress(catalogOrigin, item.videoID);
        if (!url)
            continue;
        // A new id per search: the same song found twice gets two ids, while cloudID keeps the
        // video identifier.
        tracks.append({.id = QUuid::createUuid(),
                       .url = *url,
                       .title = item.title,
                       .artist = item.artist,
                       .album = catalogAlbum,
                       .artworkURL = item.artworkURL,
                       .cloudID = item.videoID});
    }
    co_return tracks;
}

// Static, with its inputs passed by value, so nothing of the service is touched after search
// suspends.
QCoro::Task<QList<Track>> CatalogService::searchPreviews(Http *http, QString previewsOrigin, QString query,
                                                        std::shared_ptr<CancelToken> cancel)
{
    HttpRequest request;
    request.method = "GET";
    // The text as term, songs only, the MX storefront, at most 50 results.
    request.url = ServiceRequest::address(ServiceRequest::origin(previewsOrigin),
                                          QStringLiteral("/search"),
                                          {{QStringLiteral("term"), query},
                                           {QStringLiteral("entity"), QStringLiteral("song")},
                                           {QStringLiteral("country"), QStringLiteral("MX")},
                                           {QStringLiteral("limit"), QStringLiteral("50")}});
    request.userAgent = "ZeduZizuz/1.0.8";
    request.timeout = std::chrono::seconds(60);
    // Fifty short song records.
    request.maxBodyBytes = qint64(2) << 20;
    request.cancel = std::move(cancel);
    auto sending = http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);

    ServiceRequest::requireAnswer(response);
    // Only after requireAnswer accepts the response is any status other than 200 turned into
    // CatalogError.
    if (response.status != 200)
        throw CatalogError(CatalogError::unavailable);

    QList<Track> tracks;
    for (const PreviewItem &item : decodePreviewResults(response.body)) {
        // An entry without a usable web preview address is skipped; artwork failing the same check
        // is dropped but the entry stays.
        const auto url = item.previewURL ? ServiceRequest::webAddress(*item.previewURL) : std::nullopt;
        if (!url)
            continue;
        const auto artwork = item.artworkURL100 ? ServiceRequest::webAddress(*item.artworkURL100) : std::nullopt;
        // cleanedOr also gives the placeholder when cleaning leaves nothing; the album may end up
        // empty.
        const QString title = item.trackName ? OutsideName::cleanedOr(*item.trackName, untitled) : untitled;
        const QString artist = item.artistName ? OutsideName::cleanedOr(*item.artistName, unknownArtist) : unknownArtist;
        const QString album = OutsideName::cleaned(item.collectionName.value_or(QString()));
        tracks.append({.id = QUuid::createUuid(),
                       .url = *url,
                       .title = title,
                       .artist = artist,
                       .album = album,
                       .artworkURL = artwork,
                       .isPreview = true});
    }
    co_return tracks;
}

// Needs no network; an empty cloudID, or one that yields no watch address, throws CatalogError.
Track CatalogService::resolve(const QString &title, const QString &artist, const std::optional<QUrl> &artworkURL,
                              const QString &cloudID) const
{
    if (cloudID.isEmpty())
        throw CatalogError(CatalogError::unavailable);
    const auto url = watchAddress(m_catalogOrigin, cloudID);
    if (!url)
        throw CatalogError(CatalogError::unavailable);
    // The fields come from the backend's rows: cleaned first, so that a title of control characters only
    // takes the placeholder as an empty one does.
    const QString shownTitle = OutsideName::cleaned(title);
    const QString shownArtist = OutsideName::cleaned(artist);
    return {.id = QUuid::createUuid(),
            .url = *url,
            .title = shownTitle.isEmpty() ? untitled : shownTitle,
            .artist = shownArtist.isEmpty() ? unknownArtist : shownArtist,
            .album = catalogAlbum,
            .artworkURL = artworkURL,
            .cloudID = cloudID};
}

// Unlike search there is no preview fallback: a catalog failure reaches the caller.
QCoro::Task<QList<ArtistSuggestion>> CatalogService::artistSuggestions(QString query,
                                                                      std::shared_ptr<CancelToken> cancel) const
{
    auto reading = CatalogReply::rows(catalogReply(std::move(query), std::move(cancel)));
    const QList<YouTubeMusicItem> items = co_await std::move(reading);

    QList<ArtistSuggestion> suggestions;
    QSet<QString> taken;
    // Keeps the first row of each artist identifier and skips rows with none or an empty one;
    // three rows of one artist give one suggestion with the first row's name and cover.
    for (const YouTubeMusicItem &item : items) {
        if (!item.artistID || item.artistID->isEmpty() || taken.contains(*item.artistID))
            continue;
        taken.insert(*item.artistID);
        suggestions.append({*item.artistID, item.artist, item.artworkURL});
    }
    co_return suggestions;
}
