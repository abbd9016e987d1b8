/*
 * Builds a ServiceConfig by walking one table that ties each JSON key and environment variable to
 * a member through a pointer-to-member. Every entry goes through the same layers in order: the
 * struct's default, the file's string, then the environment's value. Addresses then lose their
 * trailing slashes, while keys keep theirs.
 */
#include "platform/ServiceConfig.h"

#include "platform/JsonReader.h"
#include "platform/Paths.h"

#include <QFile>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(serviceConfigLog, "zeduzizuz.services")

struct Entry
{
    const char *key;
    const char *environment;
    QString ServiceConfig::*member;
};

// A member added to ServiceConfig is read from neither the file nor the environment until it has
// an entry here.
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
    // A malformed file, or an entry that is not text, leaves the defaults; the file is only read, never
    // replaced, so the user can mend it.
    QJsonValue stored;
    if (file.open(QIODevice::ReadOnly)) {
        QString error;
        // A parse failure becomes a null value. error then holds the parser's reason, or stays
        // empty when the text parsed to something that is not an object.
        stored = JsonReader::parse(file.readAll(), &error).value_or(QJsonValue());
        if (!stored.isObject())
            qCWarning(serviceConfigLog, "%s is ignored: %s", qUtf8Printable(file.fileName()),
                      qUtf8Printable(error.isEmpty() ? QStringLiteral("not an object") : error));
    }
    JsonReader fromFile(stored);
    for (const Entry &entry : entries) {
        if (const auto value = fromFile.optionalString(QString::fromLatin1(entry.key)))
            config.*entry.member = *value;
        // A set variable wins even when empty, so ZEDUZIZUZ_CATALOG_ORIGIN= clears the origin
        // rather than restoring the default.
        if (qEnvironmentVariableIsSet(entry.environment))
            config.*entry.member = qEnvironmentVariable(entry.environment);
        // Only backendKey and recognitionKey end in "Key". contributorsRepository is stripped too,
        // so "owner/name/" reads as "owner/name".
        if (!QByteArray(entry.key).endsWith("Key"))
            config.*entry.member = withoutTrailingSlash(config.*entry.member);
    }
    return config;
}
