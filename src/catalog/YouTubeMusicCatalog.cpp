/*
 * Sends one search request to the catalog's search service and turns the JSON answer into song
 * rows. searchRequest builds the POST body, headers and limits. search sends the request through
 * Http and checks the answer and its parse. It then has collectRenderers walk the whole document
 * depth-first, gathering every list-item renderer. parse turns each renderer into an item or drops
 * it, and a repeated video keeps only its first row. The anonymous helpers read nested members
 * through JsonReader and check the reader's ok() before using what they read.
 */
#include "catalog/YouTubeMusicCatalog.h"

#include "catalog/CatalogError.h"
#include "catalog/DecodingError.h"
#include "catalog/ServiceRequest.h"
#include "platform/Http.h"
#include "platform/OutsideName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

// Sent both inside the request body and as a header, so the two always agree.
const QByteArray clientVersion = "1.20260114.01.00";

// The member as a list of objects; nothing unless it is an array of objects only.
std::optional<QList<QJsonObject>> objectList(JsonReader &reader, const QString &key)
{
    // ok() is checked only after the whole list is read, so one element that is not an object
    // discards the entire list rather than being skipped.
    QList<QJsonObject> objects = reader.list(key, &JsonReader::asObject);
    if (!reader.ok())
        return std::nullopt;
    return objects;
}

// The artist's browse identifier of a run, when the run links to an artist ("UC…").
std::optional<QString> artistBrowseID(const QJsonObject &run)
{
    JsonReader browse = JsonReader(run).reader(QStringLiteral("navigationEndpoint")).reader(QStringLiteral("browseEndpoint"));
    const QString id = browse.string(QStringLiteral("browseId"));
    // Only the innermost reader's ok() is tested, and any id without the "UC" prefix, an empty one
    // included, gives nothing.
    if (!browse.ok() || !id.startsWith(QLatin1String("UC")))
        return std::nullopt;
    return id;
}

// Yields nothing when the thumbnail list is missing, not all objects, or empty, or when the last
// entry's url is not a string; the url must still pass ServiceRequest::webAddress.
std::optional<QUrl> lastThumbnail(const QJsonObject &renderer)
{
    JsonReader thumbnail = JsonReader(renderer)
                               .reader(QStringLiteral("thumbnail"))
                               .reader(QStringLiteral("musicThumbnailRenderer"))
                               .reader(QStringLiteral("thumbnail"));
    const auto thumbnails = objectList(thumbnail, QStringLiteral("thumbnails"));
    if (!thumbnails || thumbnails->isEmpty())
        return std::nullopt;
    JsonReader last(thumbnails->last());
    const QString url = last.string(QStringLiteral("url"));
    if (!last.ok())
        return std::nullopt;
    return ServiceRequest::webAddress(url);
}

HttpRequest searchRequest(const QString &configuredOrigin, const QString &query)
{
    const QString origin = ServiceRequest::origin(configuredOrigin);
    // The language and region of the answer are fixed to "es" and "MX", which fits the Spanish
    // unknown-artist text used in parse.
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
    // Origin and Referer are both built from this same normalized origin, with Referer adding a
    // trailing "/": an origin O gives Referer O + "/".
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
    // A page of results with its renderers' markup runs to about a megabyte.
    request.maxBodyBytes = qint64(8) << 20;
    return request;
}

} // namespace

YouTubeMusicCatalog::YouTubeMusicCatalog(Http &http, QString origin)
    : m_http(&http)
    , m_origin(std::move(origin))
{
}

// Members are read only before the first co_await, when the request is built and handed to
// Http::send; everything after the suspension is static. That is why the catalog need not outlive
// the task.
QCoro::Task<QList<YouTubeMusicItem>> YouTubeMusicCatalog::search(QString query,
                                                                 std::shared_ptr<CancelToken> cancel) const
{
    HttpRequest request = searchRequest(m_origin, query);
    request.cancel = std::move(cancel);
    auto sending = m_http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);

    // Per the header, a request with no HTTP answer throws TransportError here, before the status
    // is looked at.
    ServiceRequest::requireAnswer(response);
    // Any status other than exactly 200, other 2xx codes included, counts as the service being
    // unavailable.
    if (response.status != 200)
        throw CatalogError(CatalogError::unavailable);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // A body that is not JSON at all is a DecodingError, whereas valid JSON whose top level is an
    // array or scalar is a CatalogError.
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError(parseError.errorString());
    if (!document.isObject())
        throw CatalogError(CatalogError::unavailable);

    QList<QJsonObject> renderers;
    collectRenderers(document.object(), renderers);

    QList<YouTubeMusicItem> items;
    QSet<QString> seen;
    // seen holds the video ids already taken: renderers A(v1), B(v2), C(v1) give items A and B, in
    // that order.
    for (const QJsonObject &renderer : std::as_const(renderers)) {
        auto item = parse(renderer);
        if (!item || seen.contains(item->videoID))
            continue;
        seen.insert(item->videoID);
        items.append(std::move(*item));
    }
    co_return items;
}

// Walks the tree in pre-order: an object's own renderer is appended before any renderer found
// inside its members. Members are visited in QJsonObject's key order, which is sorted by key
// rather than by document order. Scalars end the recursion.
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
    // A missing column renderer, a missing text, or runs that are not all objects all give an
    // empty list, so callers only test isEmpty().
    JsonReader text =
        JsonReader(column).reader(QStringLiteral("musicResponsiveListItemFlexColumnRenderer")).reader(QStringLiteral("text"));
    return objectList(text, QStringLiteral("runs")).value_or(QList<QJsonObject>{});
}

std::optional<YouTubeMusicItem> YouTubeMusicCatalog::parse(const QJsonObject &renderer)
{
    // A row needs a non-empty videoId under playlistItemData and a non-empty cleaned title from
    // the first run of the first flex column. The artist comes from the second column, which may
    // be absent.
    JsonReader itemData = JsonReader(renderer).reader(QStringLiteral("playlistItemData"));
    const QString videoID = itemData.string(QStringLiteral("videoId"));
    if (!itemData.ok() || videoID.isEmpty())
        return std::nullopt;

    JsonReader row(renderer);
    const auto columns = objectList(row, QStringLiteral("flexColumns"));
    if (!columns || columns->isEmpty())
        return std::nullopt;

    const QList<QJsonObject> titleRuns = runs(columns->first());
    if (titleRuns.isEmpty())
        return std::nullopt;
    JsonReader titleRun(titleRuns.first());
    // A title of nothing but control characters is as empty as an empty one.
    const QString title = OutsideName::cleaned(titleRun.string(QStringLiteral("text")));
    if (!titleRun.ok() || title.isEmpty())
        return std::nullopt;

    const QList<QJsonObject> artistRuns = columns->size() >= 2 ? runs(columns->at(1)) : QList<QJsonObject>{};
    std::optional<QJsonObject> artistRun;
    std::optional<QString> artistID;
    // The artist is the first run in the second column that links to an artist browse id. When no
    // run links, the loop ends with artistID left at nothing.
    for (const QJsonObject &run : artistRuns) {
        artistID = artistBrowseID(run);
        if (artistID) {
            artistRun = run;
            break;
        }
    }

    // A run's text of another type counts as no text.
    std::optional<QString> artist;
    if (artistRun)
        artist = JsonReader(*artistRun).optionalString(QStringLiteral("text"));
    // Falls back to the first run's text both when no run links to an artist and when the linked
    // run's text is not a string. In the second case artistID stays set.
    if (!artist && !artistRuns.isEmpty())
        artist = JsonReader(artistRuns.first()).optionalString(QStringLiteral("text"));

    const QString unknownArtist = QStringLiteral("Artista desconocido");
    // The unknown-artist text stands in when there is no artist text at all, and is also
    // cleanedOr's alternative for a text that cleans to nothing.
    return YouTubeMusicItem{videoID, title, artist ? OutsideName::cleanedOr(*artist, unknownArtist) : unknownArtist,
                            artistID, lastThumbnail(renderer)};
}
