/*
 * Decodes one release record from a JSON value field by field, and turns a release tag into a
 * version that can safely become part of a file name.
 */
#include "updater/MacRelease.h"

#include <QJsonObject>

namespace {

std::optional<QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

// tag_name, download_url and sha256 must each be a string. The whole record is refused when any is
// missing or has another type, and also when the address is empty or fails strict URL parsing.
std::optional<MacRelease> MacRelease::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto tagName = requiredString(object, QStringLiteral("tag_name"));
    const auto address = requiredString(object, QStringLiteral("download_url"));
    const auto sha256 = requiredString(object, QStringLiteral("sha256"));
    if (!tagName || !address || !sha256)
        return std::nullopt;
    const QUrl downloadURL(*address, QUrl::StrictMode);
    if (address->isEmpty() || !downloadURL.isValid())
        return std::nullopt;

    MacRelease release{*tagName, downloadURL, *sha256, std::nullopt};
    // A string message is kept, and a missing or null one leaves none. Any other type, such as
    // {"message": 5}, refuses the whole record rather than just dropping the message.
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString())
        release.message = message.toString();
    else if (!message.isUndefined() && !message.isNull())
        return std::nullopt;
    return release;
}

QString MacRelease::releaseVersion(const QString &tag)
{
    const auto isV = [](QChar c) { return c == QLatin1Char('v') || c == QLatin1Char('V'); };
    qsizetype begin = 0;
    qsizetype end = tag.size();
    // Every v or V is stripped from each end, not just one: "vV1.2v" gives "1.2". "vv" gives an
    // empty string, which isSafeVersion refuses.
    while (begin < end && isV(tag.at(begin)))
        ++begin;
    while (end > begin && isV(tag.at(end - 1)))
        --end;
    return tag.mid(begin, end - begin);
}

bool MacRelease::isSafeVersion(const QString &version)
{
    if (version.isEmpty() || version.contains(QLatin1String("..")))
        return false;
    // The test runs per UTF-16 unit, so any non-ASCII character fails. "1.4.0+b2" passes, while
    // "1.4/0" and "1..4" do not.
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '-' || u == '+';
        if (!allowed)
            return false;
    }
    return true;
}
