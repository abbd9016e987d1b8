#pragma once

#include "catalog/ArtistSuggestion.h"
#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class CancelToken;

// What the views ask of the catalog: songs and artists for a text. The application publishes one over its
// catalog service; tests answer it themselves, in any order.
class CatalogSearch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Songs for the text; throws when the search fails. A flipped `cancel` aborts the request; none: it runs
    // to its end.
    virtual QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) = 0;
    // Artists for the text; throws when the search fails. A flipped `cancel` aborts the request.
    virtual QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                                   std::shared_ptr<CancelToken> cancel) = 0;
};
