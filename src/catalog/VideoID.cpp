/*
 * Checks whether a text has the shape of a catalog video identifier and builds the identifier's
 * watch page, first as plain text and then as a parsed address. The escaped variant retries with a
 * percent-encoded identifier when the plain one does not give an address.
 */
#include "catalog/VideoID.h"

#include "catalog/ServiceRequest.h"

namespace VideoID {

bool isValid(const QString &videoID)
{
    // The length is tested first, so each character test below runs on exactly 11 characters.
    if (videoID.size() != length)
        return false;
    for (const QChar character : videoID) {
        const char16_t c = character.unicode();
        const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

QString watchPageText(const QString &origin, const QString &videoID)
{
    return ServiceRequest::origin(origin) + QStringLiteral("/watch?v=") + videoID;
}

std::optional<QUrl> watchAddress(const QString &origin, const QString &videoID)
{
    return ServiceRequest::webAddress(watchPageText(origin, videoID));
}

std::optional<QUrl> watchAddressEscaped(const QString &origin, const QString &videoID)
{
    if (auto plain = watchAddress(origin, videoID))
        return plain;
    // When the encoded identifier also gives no address, for example because the origin itself
    // does not parse, the result is nothing.
    return watchAddress(origin, QString::fromLatin1(QUrl::toPercentEncoding(videoID)));
}

} // namespace VideoID
