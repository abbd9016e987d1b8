#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class ArtworkService;
class MusicLibrary;
class TrackListModel;

// The storage page: `StorageSettingsController { library: App.library; artwork: Views.artwork }`. The local
// song count follows the library while the page is open; freeing the artwork cache empties the HTTP disk cache
// only, so pictures already shown stay.
class StorageSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("catalog/MusicLibrary.h")
    Q_MOC_INCLUDE("ui/ArtworkService.h")
    Q_PROPERTY(MusicLibrary *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(ArtworkService *artwork READ artwork WRITE setArtwork NOTIFY artworkChanged)
    Q_PROPERTY(int localSongCount READ localSongCount NOTIFY localSongCountChanged)
    // The count as a plain decimal number, without grouping.
    Q_PROPERTY(QString localSongText READ localSongText NOTIFY localSongCountChanged)

public:
    explicit StorageSettingsController(QObject *parent = nullptr);
    // Tests: the library's songs and the artwork service directly.
    StorageSettingsController(TrackListModel &localSongs, ArtworkService &artwork, QObject *parent = nullptr);

    MusicLibrary *library() const;
    void setLibrary(MusicLibrary *library);
    ArtworkService *artwork() const;
    void setArtwork(ArtworkService *artwork);

    int localSongCount() const;
    QString localSongText() const;
    Q_INVOKABLE void clearArtworkCache();

signals:
    void libraryChanged();
    void artworkChanged();
    void localSongCountChanged();

private:
    void follow(TrackListModel *localSongs);

    QPointer<MusicLibrary> m_library;
    QPointer<TrackListModel> m_localSongs;
    QPointer<ArtworkService> m_artwork;
    QList<QMetaObject::Connection> m_connections;
};
