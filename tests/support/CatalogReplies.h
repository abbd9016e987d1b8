#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Building blocks of the catalog search service's answers, shaped like the real ones.
namespace CatalogReplies {

// A text run, optionally linking to a browse page ("UC…" for artists, "MPRE…" for albums).
QJsonObject run(const QString &text, const QString &browseID = {});
// A flex column holding the runs.
QJsonObject column(const QJsonArray &runs);
// A thumbnail list of the given addresses, smallest first.
QJsonObject thumbnail(const QStringList &urls);
// A song row: the video identifier, a title column and a second column of the given runs.
QJsonObject songRow(const QString &videoID, const QString &title, const QJsonArray &secondColumnRuns,
                    const QStringList &thumbnailURLs);
// The runs of a song row's second column: "Canción • artist • album • 3:45".
QJsonArray songSubtitle(const QString &artist, const QString &artistID, const QString &album = QStringLiteral("Álbum"));
// {"musicResponsiveListItemRenderer": row}
QJsonObject listItem(const QJsonObject &row);
// A whole answer whose one shelf holds the given renderers (list items).
QByteArray answerWithRows(const QJsonArray &listItems);

// An answer as the service gives it for a query like "luna": a correction notice, a top-result card with
// two rows, a song shelf (repeating the card's first song), a video shelf and an artist shelf (artist
// rows carry no video). Rows by video identifier in array order: "card0000001", "card0000002",
// "song0000001", ("card0000001" again), "song0000002", "vid00000001", "vid00000002".
QByteArray multiShelfAnswer();

} // namespace CatalogReplies
