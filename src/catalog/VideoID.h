#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A catalog video identifier and the watch page it names.
namespace VideoID {

// The length of every catalog identifier.
constexpr qsizetype length = 11;

// True when the text has the form of a catalog video identifier: exactly 11 characters from A-Z, a-z, 0-9,
// "_" and "-". Only such a text may go into a command line or a file path.
bool isValid(const QString &videoID);

// The watch page under the catalog origin (trailing slashes dropped), the identifier appended as it is.
QString watchPageText(const QString &origin, const QString &videoID);
// That page as an address when it parses strictly and has a scheme; otherwise nothing.
std::optional<QUrl> watchAddress(const QString &origin, const QString &videoID);
// As watchAddress, but an identifier that does not make an address as it stands is percent-encoded rather
// than dropped.
std::optional<QUrl> watchAddressEscaped(const QString &origin, const QString &videoID);

} // namespace VideoID
