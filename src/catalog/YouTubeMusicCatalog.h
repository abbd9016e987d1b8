#pragma once

#include "catalog/YouTubeMusicItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The client of the catalog's search service. Stateless: every search is one request.
class YouTubeMusicCatalog
{
public:
    // The song rows of the answer in walk order, each video once (its first row).
    // Throws CatalogService::CatalogError (no answer of status 200, or a top level that is not an object),
    // TransportError (no HTTP answer) or DecodingError (a body that is not JSON).
    QCoro::Task<QList<YouTubeMusicItem>> search(QString query) const;

private:
    static void collectRenderers(const QJsonValue &value, QList<QJsonObject> &result);
    static std::optional<YouTubeMusicItem> parse(const QJsonObject &renderer);
    static QList<QJsonObject> runs(const QJsonObject &column);
};
