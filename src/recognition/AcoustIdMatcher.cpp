#include "recognition/AcoustIdMatcher.h"

#include "catalog/DecodingError.h"
#include "catalog/ServiceRequest.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcAcoustId, "zeduzizuz.recognition.lookup")

namespace {

MatchedSong songFrom(const QJsonObject &recording)
{
    MatchedSong song;
    song.title = ServiceRequest::optionalString(recording, QStringLiteral("title"));

    const QJsonValue artists = recording.value(QStringLiteral("artists"));
    if (!artists.isUndefined() && !artists.isNull()) {
        QString credit;
        for (const QJsonObject &artist : ServiceRequest::requiredObjectArray(artists, QStringLiteral("artists"))) {
            credit += ServiceRequest::optionalString(artist, QStringLiteral("name")).value_or(QString());
            credit += ServiceRequest::optionalString(artist, QStringLiteral("joinphrase")).value_or(QString());
        }
        if (!credit.isEmpty())
            song.artist = credit;
    }

    const QJsonValue groups = recording.value(QStringLiteral("releasegroups"));
    if (!groups.isUndefined() && !groups.isNull()) {
        const QList<QJsonObject> list = ServiceRequest::requiredObjectArray(groups, QStringLiteral("releasegroups"));
        const std::optional<QString> id =
            list.isEmpty() ? std::nullopt : ServiceRequest::optionalString(list.first(), QStringLiteral("id"));
        if (id && !id->isEmpty()) {
            song.artworkURL = QUrl(QStringLiteral("https://coverartarchive.org/release-group/")
                                   + QString::fromLatin1(QUrl::toPercentEncoding(*id)) + QStringLiteral("/front-500"));
        }
    }
    return song;
}

} // namespace

AcoustIdMatcher::AcoustIdMatcher(QString recognitionURL, QString recognitionKey)
    : m_origin(ServiceRequest::origin(recognitionURL))
    , m_key(std::move(recognitionKey))
{
}

QCoro::Task<std::optional<SongMatch>> AcoustIdMatcher::lookup(AudioFingerprint fingerprint)
{
    if (m_key.isEmpty()) {
        qCWarning(lcAcoustId) << "no client key configured (recognitionKey); nothing is looked up";
        co_return std::nullopt;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_origin + QStringLiteral("/v2/lookup"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.userAgent = "ZeduZizuz/1.0.8";
    request.body = ServiceRequest::encodedQuery({
                                                    {QStringLiteral("client"), m_key},
                                                    {QStringLiteral("meta"), QStringLiteral("recordings releasegroups compress")},
                                                    {QStringLiteral("duration"), QString::number(fingerprint.seconds)},
                                                    {QStringLiteral("fingerprint"), QString::fromLatin1(fingerprint.encoded)},
                                                })
                       .toLatin1();
    // Lookups wait for one another: one that hangs must not hold the next back for long.
    request.timeout = std::chrono::seconds(20);
    auto sending = send(std::move(request));
    // The matcher may be gone from here on: only the answer is used.
    const HttpResponse response = co_await std::move(sending);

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

QCoro::Task<HttpResponse> AcoustIdMatcher::send(HttpRequest request)
{
    return Http::send(std::move(request));
}

std::optional<SongMatch> AcoustIdMatcher::matchIn(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw DecodingError(QStringLiteral("the answer is not an object"));
    const QJsonObject object = answer.toObject();
    if (ServiceRequest::optionalString(object, QStringLiteral("status")) != QStringLiteral("ok"))
        return std::nullopt;

    bool recordinglessMatch = false;
    for (const QJsonObject &result :
         ServiceRequest::requiredObjectArray(object.value(QStringLiteral("results")), QStringLiteral("results"))) {
        const QJsonValue score = result.value(QStringLiteral("score"));
        if (!score.isDouble())
            throw DecodingError(QStringLiteral("a result's score is not a number"));
        if (score.toDouble() < minimumScore)
            continue;
        const QJsonValue recordings = result.value(QStringLiteral("recordings"));
        if (recordings.isUndefined() || recordings.isNull()) {
            recordinglessMatch = true;
            continue;
        }
        const QList<QJsonObject> list = ServiceRequest::requiredObjectArray(recordings, QStringLiteral("recordings"));
        if (list.isEmpty()) {
            recordinglessMatch = true;
            continue;
        }
        return SongMatch{songFrom(list.first())};
    }
    if (recordinglessMatch)
        return SongMatch{std::nullopt};
    return std::nullopt;
}
