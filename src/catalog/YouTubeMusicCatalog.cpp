#include "catalog/YouTubeMusicCatalog.h"

#include "catalog/CatalogService.h"
#include "catalog/DecodingError.h"
#include "catalog/ServiceRequest.h"
#include "platform/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

const QByteArray clientVersion = "1.20260114.01.00";

// The value as an array whose elements are all objects; anything else gives nothing.
std::optional<QList<QJsonObject>> objectArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QJsonObject> objectMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The artist's browse identifier of a run, when the run links to an artist ("UC…").
std::optional<QString> artistBrowseID(const QJsonObject &run)
{
    const auto endpoint = objectMember(run, QStringLiteral("navigationEndpoint"));
    if (!endpoint)
        return std::nullopt;
    const auto browse = objectMember(*endpoint, QStringLiteral("browseEndpoint"));
    if (!browse)
        return std::nullopt;
    const auto id = stringMember(*browse, QStringLiteral("browseId"));
    if (!id || !id->startsWith(QLatin1String("UC")))
        return std::nullopt;
    return id;
}

std::optional<QUrl> lastThumbnail(const QJsonObject &renderer)
{
    auto object = objectMember(renderer, QStringLiteral("thumbnail"));
    if (object)
        object = objectMember(*object, QStringLiteral("musicThumbnailRenderer"));
    if (object)
        object = objectMember(*object, QStringLiteral("thumbnail"));
    if (!object)
        return std::nullopt;
    const auto thumbnails = objectArray(object->value(QStringLiteral("thumbnails")));
    if (!thumbnails || thumbnails->isEmpty())
        return std::nullopt;
    const auto url = stringMember(thumbnails->last(), QStringLiteral("url"));
    if (!url)
        return std::nullopt;
    return ServiceRequest::webAddress(*url);
}

HttpRequest searchRequest(const QString &configuredOrigin, const QString &query)
{
    const QString origin = ServiceRequest::origin(configuredOrigin);
    const QJsonObject client{
        {QStringLiteral("clientName"), QStringLiteral("WEB_REMIX")},
        {QStringLiteral("clientVersion"), QString::fromLatin1(clientVersion)},
        {QStringLiteral("hl"), QStringLiteral("es")},
        {QStringLiteral("gl"), QStringLiteral("MX")},
    };
    const QJsonObject body{
        {QStringLiteral("context"), QJsonObject{{QStringLiteral("client"), client}}},
        {QStringLiteral("query"), query},
        {QStringLiteral("params"), QStringLiteral("ReHHBRWFVZtEDDnSUAUGZYWPZG==")},
    };

    HttpRequest request;
    request.method = "POST";
    request.url = ServiceRequest::address(origin, QStringLiteral("/youtubei/v1/search"),
                                          {{QStringLiteral("prettyPrint"), QStringLiteral("false")}});
    // The User-Agent goes with the other headers so that all of them leave in this order.
    request.headers = {
        {"Content-Type", "application/json"},
        {"X-YouTube-Client-Name", "67"},
        {"X-YouTube-Client-Version", clientVersion},
        {"Origin", origin.toUtf8()},
        {"Referer", origin.toUtf8() + '/'},
        {"User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36"},
    };
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = std::chrono::seconds(60);
    return request;
}

} // namespace

YouTubeMusicCatalog::YouTubeMusicCatalog(Http &http, QString origin)
    : m_http(&http)
    , m_origin(std::move(origin))
{
}

QCoro::Task<QList<YouTubeMusicItem>> YouTubeMusicCatalog::search(QString query) const
{
    HttpRequest request = searchRequest(m_origin, query);
    auto sending = m_http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);

    ServiceRequest::requireAnswer(response);
    if (response.status != 200)
        throw CatalogService::CatalogError(CatalogService::CatalogError::unavailable);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError(parseError.errorString());
    if (!document.isObject())
        throw CatalogService::CatalogError(CatalogService::CatalogError::unavailable);

    QList<QJsonObject> renderers;
    collectRenderers(document.object(), renderers);

    QList<YouTubeMusicItem> items;
    QSet<QString> seen;
    for (const QJsonObject &renderer : std::as_const(renderers)) {
        auto item = parse(renderer);
        if (!item || seen.contains(item->videoID))
            continue;
        seen.insert(item->videoID);
        items.append(std::move(*item));
    }
    co_return items;
}

void YouTubeMusicCatalog::collectRenderers(const QJsonValue &value, QList<QJsonObject> &result)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue renderer = object.value(QStringLiteral("musicResponsiveListItemRenderer"));
        if (renderer.isObject())
            result.append(renderer.toObject());
        // The renderer's own value is walked too, so that a row nested in it follows it.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            collectRenderers(it.value(), result);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            collectRenderers(element, result);
    }
}

QList<QJsonObject> YouTubeMusicCatalog::runs(const QJsonObject &column)
{
    auto object = objectMember(column, QStringLiteral("musicResponsiveListItemFlexColumnRenderer"));
    if (object)
        object = objectMember(*object, QStringLiteral("text"));
    if (!object)
        return {};
    return objectArray(object->value(QStringLiteral("runs"))).value_or(QList<QJsonObject>{});
}

std::optional<YouTubeMusicItem> YouTubeMusicCatalog::parse(const QJsonObject &renderer)
{
    const auto itemData = objectMember(renderer, QStringLiteral("playlistItemData"));
    if (!itemData)
        return std::nullopt;
    const auto videoID = stringMember(*itemData, QStringLiteral("videoId"));
    if (!videoID || videoID->isEmpty())
        return std::nullopt;

    const auto columns = objectArray(renderer.value(QStringLiteral("flexColumns")));
    if (!columns || columns->isEmpty())
        return std::nullopt;

    const QList<QJsonObject> titleRuns = runs(columns->first());
    if (titleRuns.isEmpty())
        return std::nullopt;
    const auto title = stringMember(titleRuns.first(), QStringLiteral("text"));
    if (!title || title->isEmpty())
        return std::nullopt;

    const QList<QJsonObject> artistRuns = columns->size() >= 2 ? runs(columns->at(1)) : QList<QJsonObject>{};
    std::optional<QJsonObject> artistRun;
    std::optional<QString> artistID;
    for (const QJsonObject &run : artistRuns) {
        artistID = artistBrowseID(run);
        if (artistID) {
            artistRun = run;
            break;
        }
    }

    std::optional<QString> artist;
    if (artistRun)
        artist = stringMember(*artistRun, QStringLiteral("text"));
    if (!artist && !artistRuns.isEmpty())
        artist = stringMember(artistRuns.first(), QStringLiteral("text"));

    return YouTubeMusicItem{*videoID, *title, artist.value_or(QStringLiteral("Artista desconocido")), artistID,
                            lastThumbnail(renderer)};
}
