/*
 * Checks the length first, then every UTF-16 unit against ASCII letters, digits, underscore and
 * hyphen; any other unit rejects the text.
 */
#include "playback/VideoID.h"

bool isValidVideoID(const QString &videoID)
{
    if (videoID.size() != 11)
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
