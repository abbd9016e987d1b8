#include "platform/OutsideName.h"

namespace OutsideName {

namespace {

bool removed(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString cleaned(QStringView name)
{
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (!removed(c.unicode()))
            kept.append(c);
    }
    return kept;
}

} // namespace OutsideName
