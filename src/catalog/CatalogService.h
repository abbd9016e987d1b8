#pragma once

#include "catalog/ArtistSuggestion.h"
#include "catalog/CatalogError.h"
#include "catalog/Track.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CancelToken;
class CatalogReply;
class Http;
struct ServiceConfig;

// The one way the rest of the program finds songs and artists: catalog songs, or preview clips when the
// catalog fails or finds nothing. Copies freely; copies share the catalog search under way, so that the
// songs and the artists of one search (same text, same token) read one catalog answer. Its tasks do not
// use the object after they start, so it need not outlive them.
class CatalogService
{
public:
    // The catalog and preview services of `config`, reached through `http`.
    CatalogService(Http &http, const ServiceConfig &config);

    // Its own header keeps the catalog files from including each other; callers may name it either way.
    using CatalogError = ::CatalogError;

    // Catalog songs in the answer's order, or preview clips when the catalog search fails or finds
    // nothing. The catalog answer is shared with an artistSuggestions() under way for the same text and
    // the same (non-null) `cancel`. Throws only what the preview search throws: CatalogError,
    // TransportError, DecodingError. When `cancel` flips, the request under way is aborted and no other
    // is sent (TransportError).
    QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel = {}) const;

    // A catalog track from stored fields, without network access. Empty title or artist take the
    // placeholder texts. Throws CatalogError when cloudID is empty or does not form a watch address.
    Track resolve(const QString &title, const QString &artist, const std::optional<QUrl> &artworkURL,
                  const QString &cloudID) const;

    // Each artist of the catalog rows once, with the name and cover of its first row. No preview
    // fallback: throws what the catalog search throws. `cancel` and sharing as for search().
    QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query, std::shared_ptr<CancelToken> cancel = {}) const;

private:
    static QCoro::Task<QList<Track>> searchPreviews(Http *http, QString previewsOrigin, QString query,
                                                     std::shared_ptr<CancelToken> cancel);
    static std::optional<QUrl> watchAddress(const QString &catalogOrigin, const QString &videoID);
    // The catalog search under way for that text and token, or a new one.
    std::shared_ptr<CatalogReply> catalogReply(QString query, std::shared_ptr<CancelToken> cancel) const;

    Http *m_http;
    QString m_catalogOrigin;
    QString m_previewsOrigin;
    // Held weakly: a search is shared only while it is under way or still being read.
    std::shared_ptr<std::weak_ptr<CatalogReply>> m_lastReply;
};
