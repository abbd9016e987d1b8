/*
 * Sends an audio fingerprint to the recognition service's lookup endpoint as a form-encoded POST
 * and turns the JSON answer into a song match. lookup builds the request, awaits the Http client
 * and hands a 200 answer to matchIn, which walks the results in order and passes the first usable
 * recording to songFrom. Each JsonReader goes through ServiceRequest::requireDecoded before its
 * values are used, so a misshapen answer becomes the DecodingError that lookup catches and logs as
 * no match.
 */
#include "recognition/AcoustIdMatcher.h"

#include "catalog/DecodingError.h"
#include "catalog/ServiceRequest.h"
#include "platform/Http.h"
#include "platform/JsonReader.h"
#include "platform/OutsideName.h"
#include "platform/ServiceConfig.h"
#include "platform/UuidText.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcAcoustId, "zeduzizuz.recognition.lookup")

namespace {

// An optional array of objects: missing or null reads as empty; anything else but objects fails the reader.
QList<QJsonObject> objects(JsonReader &reader, const QJsonObject &object, const QString &key)
{
    // Only the presence check reads `object`; the list itself comes from `reader`, so both must
    // wrap the same JSON object.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    return reader.list(key, JsonReader::asObject);
}

MatchedSong songFrom(const QJsonObject &recording)
{
    JsonReader reader(recording);
    MatchedSong song;
    // A text of nothing but control characters is no text: the screen then shows no title, or no artist.
    const QString title = OutsideName::cleaned(reader.optionalString(QStringLiteral("title")).value_or(QString()));
    if (!title.isEmpty())
        song.title = title;

    // Each artist adds its name and then its join phrase, so A with " & " followed by B with none
    // gives "A & B"; a missing field adds nothing.
    QString credit;
    for (const QJsonObject &artist : objects(reader, recording, QStringLiteral("artists"))) {
        JsonReader name(artist);
        credit += name.optionalString(QStringLiteral("name")).value_or(QString());
        credit += name.optionalString(QStringLiteral("joinphrase")).value_or(QString());
        ServiceRequest::requireDecoded(name);
    }
    credit = OutsideName::cleaned(credit);
    if (!credit.isEmpty())
        song.artist = credit;

    // Only the first release group gives the cover; later groups are ignored.
    const QList<QJsonObject> groups = objects(reader, recording, QStringLiteral("releasegroups"));
    if (!groups.isEmpty()) {
        JsonReader group(groups.first());
        const std::optional<QString> id = group.optionalString(QStringLiteral("id"));
        ServiceRequest::requireDecoded(group);
        // The id goes into the cover's address: only a plain UUID names the group it claims to.
        if (const std::optional<QUuid> uuid = id ? UuidText::parse(*id) : std::nullopt) {
            song.artworkURL = QUrl(QStringLiteral("https://coverartarchive.org/release-group/")
                                   + uuid->toString(QUuid::WithoutBraces) + QStringLiteral("/front-500"));
        }
    }
    ServiceRequest::requireDecoded(reader);
    return song;
}

} // namespace

AcoustIdMatcher::AcoustIdMatcher(Http &http, const ServiceConfig &config)
    : m_http(&http)
    , m_origin(ServiceRequest::origin(config.recognitionURL))
    , m_key(config.recognitionKey)
{
}

QCoro::Task<std::optional<SongMatch>> AcoustIdMatcher::lookup(AudioFingerprint fingerprint)
{
    // Without a key no request is sent, so each lookup costs only a warning.
    if (m_key.isEmpty()) {
        qCWarning(lcAcoustId) << "no client key configured (recognitionKey); nothing is looked up";
        co_return std::nullopt;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_origin + QStringLiteral("/v2/lookup"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.userAgent = "ZeduZizuz/1.0.8";
    // The duration goes as whole seconds and the fingerprint as its already base64-encoded text,
    // both as form fields in the body.
    request.body = ServiceRequest::encodedQuery({
                                                    {QStringLiteral("client"), m_key},
                                                    {QStringLiteral("meta"), QStringLiteral("recordings releasegroups compress")},
                                                    {QStringLiteral("duration"), QString::number(fingerprint.seconds)},
                                                    {QStringLiteral("fingerprint"), QString::fromLatin1(fingerprint.encoded)},
                                                })
                       .toLatin1();
    // Lookups wait for one another: one that hangs must not hold the next back for long.
    request.timeout = std::chrono::seconds(20);
    // A few candidate recordings with their release groups.
    request.maxBodyBytes = qint64(1) << 20;
    auto sending = m_http->send(std::move(request));
    // The matcher may be gone from here on: only the answer is used.
    const HttpResponse response = co_await std::move(sending);

    // A failed transfer and any status other than 200 are logged and read as no match, never
    // passed on as an error.
    if (!response.hasResponse()) {
        qCInfo(lcAcoustId) << "no answer:" << response.error;
        co_return std::nullopt;
    }
    if (response.status != 200) {
        qCInfo(lcAcoustId) << "answered with status" << response.status;
        co_return std::nullopt;
    }
    try {
        co_return matchIn(ServiceRequest::parseJson(response.body));
    } catch (const DecodingError &error) {
        qCInfo(lcAcoustId) << "unreadable answer:" << error.detail();
        co_return std::nullopt;
    }
}

// A missing status or any value but ok gives no match without the results being read.
std::optional<SongMatch> AcoustIdMatcher::matchIn(const QJsonValue &answer)
{
    JsonReader reader(answer);
    const std::optional<QString> status = reader.optionalString(QStringLiteral("status"));
    ServiceRequest::requireDecoded(reader);
    if (status != QLatin1String("ok"))
        return std::nullopt;
    // Read with reader.list directly, without the missing-or-null allowance objects() gives.
    const QList<QJsonObject> results = reader.list(QStringLiteral("results"), JsonReader::asObject);
    ServiceRequest::requireDecoded(reader);

    // Set by a qualifying result without recordings, so that it yields a match with no song only
    // if no later qualifying result names one.
    bool recordinglessMatch = false;
    for (const QJsonObject &result : results) {
        JsonReader fields(result);
        const double score = fields.number(QStringLiteral("score"));
        ServiceRequest::requireDecoded(fields);
        // Results are taken in answer order, not by score: with 0.6 then 0.9, both carrying
        // recordings, the 0.6 one wins; 0.4 alone is no match.
        if (score < minimumScore)
            continue;
        const QList<QJsonObject> recordings = objects(fields, result, QStringLiteral("recordings"));
        ServiceRequest::requireDecoded(fields);
        if (recordings.isEmpty()) {
            recordinglessMatch = true;
            continue;
        }
        return SongMatch{songFrom(recordings.first())};
    }
    if (recordinglessMatch)
        return SongMatch{std::nullopt};
    return std::nullopt;
}
