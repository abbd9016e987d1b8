#include "platform/OutsideName.h"

#include <optional>

namespace OutsideName {

namespace {

constexpr char16_t escape = 0x1B;
constexpr char16_t bell = 0x07;
// The C1 forms of the sequences' introducers.
constexpr char16_t controlSequenceIntroducer = 0x9B;
constexpr char16_t stringTerminator = 0x9C;

bool removed(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029;
}

bool inRange(QStringView text, qsizetype i, char16_t low, char16_t high)
{
    return i < text.size() && text[i].unicode() >= low && text[i].unicode() <= high;
}

// The end of a control sequence whose parameters start at `i` (ECMA-48: parameters, intermediates, a final
// character), or nothing when the text does not complete one.
std::optional<qsizetype> controlSequenceEnd(QStringView text, qsizetype i)
{
    while (inRange(text, i, 0x30, 0x3F))
        ++i;
    while (inRange(text, i, 0x20, 0x2F))
        ++i;
    if (!inRange(text, i, 0x40, 0x7E))
        return std::nullopt;
    return i + 1;
}

// The end of a command string (OSC, DCS, SOS, PM, APC) whose text starts at `i`: past the BEL or string
// terminator that closes it, or nothing when none does.
std::optional<qsizetype> commandStringEnd(QStringView text, qsizetype i)
{
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == bell || c == stringTerminator)
            return i + 1;
        if (c == escape && i + 1 < text.size() && text[i + 1] == u'\\')
            return i + 2;
    }
    return std::nullopt;
}

// The end of another escape sequence whose intermediates start at `i`: one intermediate at least, then a
// final character. A lone ESC before a letter is taken for a stray control, not for a sequence, so that the
// letter stays.
std::optional<qsizetype> escapeSequenceEnd(QStringView text, qsizetype i)
{
    const qsizetype start = i;
    while (inRange(text, i, 0x20, 0x2F))
        ++i;
    if (i == start || !inRange(text, i, 0x30, 0x7E))
        return std::nullopt;
    return i + 1;
}

bool introducesCommandString(char16_t c)
{
    // The 7-bit forms after ESC: P (DCS), X (SOS), ] (OSC), ^ (PM), _ (APC).
    return c == u'P' || c == u'X' || c == u']' || c == u'^' || c == u'_';
}

bool isCommandStringControl(char16_t c)
{
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

// The index past what goes with the control character at `i`: the whole sequence it begins when the text
// completes one (what a terminal would act on rather than show), else the character alone.
qsizetype skipControl(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    std::optional<qsizetype> end;
    if (c == controlSequenceIntroducer) {
        end = controlSequenceEnd(text, i + 1);
    } else if (isCommandStringControl(c)) {
        end = commandStringEnd(text, i + 1);
    } else if (c == escape && i + 1 < text.size()) {
        const char16_t next = text[i + 1].unicode();
        if (next == u'[')
            end = controlSequenceEnd(text, i + 2);
        else if (introducesCommandString(next))
            end = commandStringEnd(text, i + 2);
        else
            end = escapeSequenceEnd(text, i + 1);
    }
    return end.value_or(i + 1);
}

QString cleanedKeeping(QStringView name, bool keepLineBreaks)
{
    QString kept;
    kept.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name[i].unicode();
        if (keepLineBreaks && (c == u'\n' || c == u'\r')) {
            kept.append(u'\n');
            i += (c == u'\r' && i + 1 < name.size() && name[i + 1] == u'\n') ? 2 : 1;
        } else if (c == escape || (c >= 0x80 && c <= 0x9F)) {
            i = skipControl(name, i);
        } else {
            if (!removed(c))
                kept.append(name[i]);
            ++i;
        }
    }
    return kept;
}

} // namespace

QString cleaned(QStringView name)
{
    return cleanedKeeping(name, false);
}

QString cleanedOr(QStringView name, const QString &fallback)
{
    QString kept = cleaned(name);
    if (kept.isEmpty() && !name.isEmpty())
        return fallback;
    return kept;
}

QString cleanedLines(QStringView text)
{
    return cleanedKeeping(text, true);
}

} // namespace OutsideName
