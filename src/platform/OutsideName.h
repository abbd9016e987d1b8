#pragma once

#include <QString>
#include <QStringView>

// Names that come from elsewhere (a restored backup, the listening-together host, the contributor service),
// made fit to show: an embedded control character or a bidirectional override would garble the name and
// whatever text follows it on the same line.
namespace OutsideName {

// The name without C0 and C1 control characters (DEL included) and without the bidirectional embeddings,
// overrides and isolates (U+202A–U+202E, U+2066–U+2069). Everything else stays as it is.
QString cleaned(QStringView name);

} // namespace OutsideName
