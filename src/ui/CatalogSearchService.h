#pragma once

#include "catalog/CatalogService.h"
#include "ui/viewmodels/CatalogSearch.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The catalog as the views search it, for a screen to hand its view-model (`catalog: Views.catalog`).
class CatalogSearchService : public QObject, public CatalogSearch
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the window, among the views' services")

public:
    explicit CatalogSearchService(CatalogService service, QObject *parent = nullptr);

    QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) override;
    QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                           std::shared_ptr<CancelToken> cancel) override;

private:
    CatalogService m_service;
};
