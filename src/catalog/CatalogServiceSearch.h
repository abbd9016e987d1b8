/*
 * Declares the adapter that lets views, which know only the CatalogSearch interface, reach one
 * CatalogService copy.
 */
#pragma once

#include "catalog/CatalogSearch.h"
#include "catalog/CatalogService.h"

// The application's catalog service behind the views' search interface.
class CatalogServiceSearch : public CatalogSearch
{
    Q_OBJECT
public:
    explicit CatalogServiceSearch(CatalogService service, QObject *parent = nullptr);

    QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) override;
    QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                           std::shared_ptr<CancelToken> cancel) override;

private:
    // A copy that still shares the catalog search under way with the service it was copied from.
    CatalogService m_service;
};
