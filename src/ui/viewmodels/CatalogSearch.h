#pragma once

#include "catalog/ArtistSuggestion.h"
#include "catalog/Track.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class CancelToken;

// What the search views ask of the catalog; tests answer it themselves, in any order.
class CatalogSearch
{
public:
    virtual ~CatalogSearch() = default;

    // Songs for the text; throws when the search fails. A flipped `cancel` aborts the request.
    virtual QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) = 0;
    // Artists for the text; throws when the search fails. A flipped `cancel` aborts the request.
    virtual QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                                   std::shared_ptr<CancelToken> cancel) = 0;
};
