/*
 * Shows how many songs a track model holds and clears the artwork disk cache. Both setLibrary and
 * the test constructor hand a model to follow. follow rewires the model's row signals so that the
 * count is announced again after every insert, removal or reset.
 */
#include "ui/viewmodels/StorageSettingsController.h"

#include "catalog/MusicLibrary.h"
#include "catalog/TrackListModel.h"
#include "ui/ArtworkService.h"

StorageSettingsController::StorageSettingsController(QObject *parent)
    : QObject(parent)
{
}

StorageSettingsController::StorageSettingsController(TrackListModel &localSongs, ArtworkService &artwork,
                                                     QObject *parent)
    : QObject(parent)
    , m_artwork(&artwork)
{
    // Here m_library stays null, so library() reads null while the count still follows localSongs.
    follow(&localSongs);
}

MusicLibrary *StorageSettingsController::library() const
{
    return m_library;
}

ArtworkService *StorageSettingsController::artwork() const
{
    return m_artwork;
}

void StorageSettingsController::setLibrary(MusicLibrary *library)
{
    if (library == m_library)
        return;
    m_library = library;
    // A null library detaches from the old model and the count reads zero.
    follow(library ? library->trackModel() : nullptr);
    emit libraryChanged();
}

void StorageSettingsController::setArtwork(ArtworkService *artwork)
{
    if (artwork == m_artwork)
        return;
    m_artwork = artwork;
    emit artworkChanged();
}

void StorageSettingsController::follow(TrackListModel *localSongs)
{
    // Cuts the old model's connections first, so a replaced model no longer drives the count.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_localSongs = localSongs;
    if (localSongs) {
        const auto changed = [this] { emit localSongCountChanged(); };
        m_connections = {connect(localSongs, &QAbstractItemModel::rowsInserted, this, changed),
                         connect(localSongs, &QAbstractItemModel::rowsRemoved, this, changed),
                         connect(localSongs, &QAbstractItemModel::modelReset, this, changed)};
    }
    // Emitted even for a null model, because the count may have just dropped to zero.
    emit localSongCountChanged();
}

int StorageSettingsController::localSongCount() const
{
    // The QPointer becomes null once the model is destroyed, so the count then reads zero.
    return m_localSongs ? m_localSongs->rowCount() : 0;
}

QString StorageSettingsController::localSongText() const
{
    return QString::number(localSongCount());
}

void StorageSettingsController::clearArtworkCache()
{
    // Without an artwork service this does nothing.
    if (m_artwork)
        m_artwork->clearDiskCache();
}
