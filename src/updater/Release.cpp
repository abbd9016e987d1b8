/*
 * Decodes a published release from JSON and normalises its tag and message for display and for use
 * in file names.
 */
#include "updater/Release.h"

#include "platform/JsonReader.h"

#include <QTextBoundaryFinder>

#include <algorithm>

std::optional<Release> Release::fromJson(const QJsonValue &value)
{
    // Every field is read before judging. The record is returned only when the reader reports that
    // all the lookups succeeded.
    JsonReader reader(value);
    Release release{reader.string(QStringLiteral("tag_name")), reader.url(QStringLiteral("download_url")),
                       reader.string(QStringLiteral("sha256")), reader.optionalString(QStringLiteral("message"))};
    if (!reader.ok())
        return std::nullopt;
    return release;
}

QString Release::releaseVersion(const QString &tag)
{
    const auto isV = [](QChar c) { return c == QLatin1Char('v') || c == QLatin1Char('V'); };
    qsizetype begin = 0;
    qsizetype end = tag.size();
    // Strips all v/V from both ends: "v1.4.0v" gives "1.4.0".
    while (begin < end && isV(tag.at(begin)))
        ++begin;
    while (end > begin && isV(tag.at(end - 1)))
        --end;
    return tag.mid(begin, end - begin);
}

bool Release::isSafeVersion(const QString &version)
{
    if (version.isEmpty() || version.contains(QLatin1String("..")))
        return false;
    // Tested per UTF-16 unit, so non-ASCII letters fail along with "/", "\" and spaces.
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '-' || u == '+';
        if (!allowed)
            return false;
    }
    return true;
}

QString Release::shortenedMessage(const QString &message)
{
    if (message.size() <= maximumMessageLength)
        return message;
    // The cut moves back to the previous grapheme boundary when position 2000 falls inside one. An
    // emoji occupying units 1999 and 2000 leaves 1999 units plus the ellipsis.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, message);
    boundaries.setPosition(maximumMessageLength);
    const qsizetype cut = boundaries.isAtBoundary() ? maximumMessageLength : boundaries.toPreviousBoundary();
    // toPreviousBoundary returns -1 when none is found, so the cut is clamped to zero.
    return message.left(std::max<qsizetype>(cut, 0)) + QChar(0x2026);
}
