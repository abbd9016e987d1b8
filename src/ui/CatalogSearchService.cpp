/*
 * Adapts a CatalogService to the CatalogSearch interface the view-models use, passing each query
 * and its cancel token straight through and returning the service's own task.
 */
#include "ui/CatalogSearchService.h"

#include <utility>

CatalogSearchService::CatalogSearchService(CatalogService service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
{
}

QCoro::Task<QList<Track>> CatalogSearchService::search(QString query, std::shared_ptr<CancelToken> cancel)
{
    return m_service.search(std::move(query), std::move(cancel));
}

QCoro::Task<QList<ArtistSuggestion>> CatalogSearchService::artistSuggestions(QString query,
                                                                             std::shared_ptr<CancelToken> cancel)
{
    return m_service.artistSuggestions(std::move(query), std::move(cancel));
}
