/*
 * Adapts a CatalogService, held by value, to the CatalogSearch interface used by the search views.
 */
#pragma once

#include "catalog/CatalogService.h"
#include "ui/viewmodels/CatalogSearch.h"

// The application's catalog service behind the views' search interface.
class CatalogServiceSearch : public CatalogSearch
{
public:
    explicit CatalogServiceSearch(CatalogService service);

    QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) override;
    QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                           std::shared_ptr<CancelToken> cancel) override;

private:
    // Owned copy handed over in the constructor.
    CatalogService m_service;
};
