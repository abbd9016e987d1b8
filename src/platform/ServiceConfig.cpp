#include "platform/ServiceConfig.h"

#include "platform/JsonReader.h"
#include "platform/Paths.h"

#include <QFile>

namespace {

struct Entry
{
    const char *key;
    const char *environment;
    QString ServiceConfig::*member;
};

const Entry entries[] = {
    {"catalogOrigin", "ZEDUZIZUZ_CATALOG_ORIGIN", &ServiceConfig::catalogOrigin},
    {"previewsOrigin", "ZEDUZIZUZ_PREVIEWS_ORIGIN", &ServiceConfig::previewsOrigin},
    {"lyricsOrigin", "ZEDUZIZUZ_LYRICS_ORIGIN", &ServiceConfig::lyricsOrigin},
    {"webPlayerOrigin", "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", &ServiceConfig::webPlayerOrigin},
    {"embedOrigin", "ZEDUZIZUZ_EMBED_ORIGIN", &ServiceConfig::embedOrigin},
    {"backendURL", "ZEDUZIZUZ_BACKEND_URL", &ServiceConfig::backendURL},
    {"backendKey", "ZEDUZIZUZ_BACKEND_KEY", &ServiceConfig::backendKey},
    {"releasesURL", "ZEDUZIZUZ_RELEASES_URL", &ServiceConfig::releasesURL},
    {"contributorsOrigin", "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN", &ServiceConfig::contributorsOrigin},
    {"contributorsRepository", "ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY", &ServiceConfig::contributorsRepository},
    {"recognitionURL", "ZEDUZIZUZ_RECOGNITION_URL", &ServiceConfig::recognitionURL},
    {"recognitionKey", "ZEDUZIZUZ_RECOGNITION_KEY", &ServiceConfig::recognitionKey},
};

// Origins are joined with paths by plain concatenation.
QString withoutTrailingSlash(QString value)
{
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

ServiceConfig ServiceConfig::load()
{
    ServiceConfig config;
    QFile file(Paths::configFile(QStringLiteral("services.json")));
    // An unreadable file, or an entry that is not text, leaves the defaults: the reader's failure is not asked for.
    JsonReader fromFile(file.open(QIODevice::ReadOnly) ? JsonReader::parse(file.readAll()).value_or(QJsonValue())
                                                       : QJsonValue());
    for (const Entry &entry : entries) {
        if (const auto value = fromFile.optionalString(QString::fromLatin1(entry.key)))
            config.*entry.member = *value;
        if (qEnvironmentVariableIsSet(entry.environment))
            config.*entry.member = qEnvironmentVariable(entry.environment);
        if (!QByteArray(entry.key).endsWith("Key"))
            config.*entry.member = withoutTrailingSlash(config.*entry.member);
    }
    return config;
}
