#pragma once

#include <QString>
#include <QStringView>

// Names and texts that come from elsewhere (a catalog answer, a restored backup, the listening-together host,
// a recognition match, yt-dlp, the contributor service), made fit to show: an embedded control character or
// a bidirectional override would garble the name and whatever text follows it on the same line, and a NUL
// cuts it short wherever it is handed on as a C string (D-Bus).
namespace OutsideName {

// The name without C0 and C1 control characters (DEL included), without the complete terminal escape
// sequences they begin (ESC "[31m" goes whole, not only its ESC), without line and paragraph separators and
// without the bidirectional embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069). Everything
// else stays as it is.
QString cleaned(QStringView name);

// The same, or `fallback` when cleaning leaves nothing of a name that held something. An empty name stays
// empty: that is the sender's own word, which the caller handles as its rules say.
QString cleanedOr(QStringView name, const QString &fallback);

// A text of several lines (lyrics): cleaned as a name is, but each line break (LF, CR LF or a lone CR)
// is kept as one LF.
QString cleanedLines(QStringView text);

} // namespace OutsideName
