#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Identifiers as text wherever they leave or enter the program: 36 characters, hyphenated.
namespace UuidText {

// Upper-case hexadecimal, no braces.
QString format(const QUuid &id);
// Either case; anything but the canonical form is absent (QUuid::fromString reads garbage as the nil UUID).
std::optional<QUuid> parse(const QString &text);

} // namespace UuidText
