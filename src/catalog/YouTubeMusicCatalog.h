#pragma once

#include "catalog/YouTubeMusicItem.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CancelToken;
class Http;

// The client of the catalog's search service. Keeps no state between searches: every search is one
// request. Its tasks do not use the object after they start, so it need not outlive them.
class YouTubeMusicCatalog
{
public:
    // The service at `origin` (the configured catalog origin), reached through `http`.
    YouTubeMusicCatalog(Http &http, QString origin);

    // The song rows of the answer in walk order, each video once (its first row).
    // Throws CatalogService::CatalogError (no answer of status 200, or a top level that is not an object),
    // TransportError (no HTTP answer) or DecodingError (a body that is not JSON). When `cancel` flips the
    // request is aborted and the search throws TransportError.
    QCoro::Task<QList<YouTubeMusicItem>> search(QString query, std::shared_ptr<CancelToken> cancel = {}) const;

private:
    static void collectRenderers(const QJsonValue &value, QList<QJsonObject> &result);
    static std::optional<YouTubeMusicItem> parse(const QJsonObject &renderer);
    static QList<QJsonObject> runs(const QJsonObject &column);

    Http *m_http;
    QString m_origin;
};
