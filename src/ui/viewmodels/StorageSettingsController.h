#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class ArtworkService;
class TrackListModel;
class ZeduZizuzApp;

// The storage page: `StorageSettingsController { app: App }`. The local song count follows the library
// while the page is open; freeing the artwork cache empties the HTTP disk cache only, so pictures already
// shown stay.
class StorageSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int localSongCount READ localSongCount NOTIFY localSongCountChanged)
    // The count as a plain decimal number, without grouping.
    Q_PROPERTY(QString localSongText READ localSongText NOTIFY localSongCountChanged)

public:
    explicit StorageSettingsController(QObject *parent = nullptr);
    // Tests: the library's songs and the artwork service directly.
    StorageSettingsController(TrackListModel &localSongs, ArtworkService &artwork, QObject *parent = nullptr);

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);

    int localSongCount() const;
    QString localSongText() const;
    Q_INVOKABLE void clearArtworkCache();

signals:
    void appChanged();
    void localSongCountChanged();

private:
    void use(TrackListModel *localSongs, ArtworkService *artwork);

    ZeduZizuzApp *m_app = nullptr;
    QPointer<TrackListModel> m_localSongs;
    QPointer<ArtworkService> m_artwork;
    QList<QMetaObject::Connection> m_connections;
};
