/*
 * Forwards each CatalogSearch call to the held CatalogService and hands back its task unchanged,
 * so views get that service's catalog songs, preview fallback and shared answers.
 */
#include "catalog/CatalogServiceSearch.h"

CatalogServiceSearch::CatalogServiceSearch(CatalogService service, QObject *parent)
    : CatalogSearch(parent)
    , m_service(std::move(service))
{
}

QCoro::Task<QList<Track>> CatalogServiceSearch::search(QString query, std::shared_ptr<CancelToken> cancel)
{
    return m_service.search(std::move(query), std::move(cancel));
}

QCoro::Task<QList<ArtistSuggestion>> CatalogServiceSearch::artistSuggestions(QString query,
                                                                             std::shared_ptr<CancelToken> cancel)
{
    return m_service.artistSuggestions(std::move(query), std::move(cancel));
}
