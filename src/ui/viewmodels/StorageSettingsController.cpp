#include "ui/viewmodels/StorageSettingsController.h"

#include "ui/ArtworkService.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"
#include "catalog/MusicLibrary.h"
#include "catalog/TrackListModel.h"

StorageSettingsController::StorageSettingsController(QObject *parent)
    : QObject(parent)
{
}

StorageSettingsController::StorageSettingsController(TrackListModel &localSongs, ArtworkService &artwork,
                                                     QObject *parent)
    : QObject(parent)
{
    use(&localSongs, &artwork);
}

void StorageSettingsController::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    m_app = app;
    use(app ? app->library()->trackModel() : nullptr, app && App::views() ? &App::views()->artworkService() : nullptr);
    emit appChanged();
}

void StorageSettingsController::use(TrackListModel *localSongs, ArtworkService *artwork)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_localSongs = localSongs;
    m_artwork = artwork;
    if (localSongs) {
        const auto changed = [this] { emit localSongCountChanged(); };
        m_connections = {connect(localSongs, &QAbstractItemModel::rowsInserted, this, changed),
                         connect(localSongs, &QAbstractItemModel::rowsRemoved, this, changed),
                         connect(localSongs, &QAbstractItemModel::modelReset, this, changed)};
    }
    emit localSongCountChanged();
}

int StorageSettingsController::localSongCount() const
{
    return m_localSongs ? m_localSongs->rowCount() : 0;
}

QString StorageSettingsController::localSongText() const
{
    return QString::number(localSongCount());
}

void StorageSettingsController::clearArtworkCache()
{
    if (m_artwork)
        m_artwork->clearDiskCache();
}
