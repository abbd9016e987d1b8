#include "catalog/MusicLibrary.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

namespace {

// A bookmark is the file's absolute path in UTF-8; anything else does not resolve.
std::optional<QString> resolveBookmark(const QByteArray &bookmark)
{
    if (bookmark.isEmpty() || bookmark.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder.decode(bookmark);
    if (decoder.hasError() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

// The last path component without its extension; a leading dot does not start an extension.
QString titleOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

MusicLibrary::MusicLibrary(const Defaults &defaults, QString bookmarksKey, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_bookmarksKey(std::move(bookmarksKey))
    , m_trackModel(new TrackListModel(this))
{
}

void MusicLibrary::restore()
{
    const QList<QByteArray> bookmarks = m_defaults.bytesListValue(m_bookmarksKey).value_or(QList<QByteArray>{});
    QList<Track> restored;
    for (const QByteArray &bookmark : bookmarks) {
        const auto path = resolveBookmark(bookmark);
        // A folder is no audio file, even where a file once was.
        if (!path || !QFileInfo(*path).isFile())
            continue;
        restored.append({.id = QUuid::createUuid(),
                         .url = QUrl::fromLocalFile(*path),
                         .title = titleOf(*path),
                         .artist = QStringLiteral("Archivo local"),
                         .album = QStringLiteral("Biblioteca")});
    }
    m_tracks = std::move(restored);
    m_trackModel->setTracks(m_tracks);
    emit tracksChanged();
}
