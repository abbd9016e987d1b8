/*
 * Parses numbers with std::from_chars after dropping a single leading plus; the whole text must be
 * consumed and the value finite, otherwise nothing is returned.
 */
#include "playback/ResolvedAudioStream.h"

#include <charconv>
#include <cmath>

std::optional<double> parseStreamNumber(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // from_chars takes no leading "+", which a printed number may carry.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes.at(1) != '-' && bytes.at(1) != '+')
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}
