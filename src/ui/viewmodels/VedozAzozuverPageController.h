#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

class MusicPlayer;
class Settings;
class VedozAzozuverStore;

// The listening-together page: `VedozAzozuverPageController { together: App.together; player: App.player;
// settings: App.settings }`. Joins with the stored link and name, leaves, and dismisses the store's notice.
class VedozAzozuverPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("platform/Settings.h")
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_MOC_INCLUDE("together/VedozAzozuverStore.h")
    Q_PROPERTY(VedozAzozuverStore *together READ together WRITE setTogether NOTIFY togetherChanged)
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The stored link opens a session and none is being opened.
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY canJoinChanged)

public:
    explicit VedozAzozuverPageController(QObject *parent = nullptr);

    VedozAzozuverStore *together() const;
    void setTogether(VedozAzozuverStore *together);
    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    Settings *settings() const;
    void setSettings(Settings *settings);
    bool canJoin() const;

    // Joins the session of the stored link under the stored name, handing it the player.
    Q_INVOKABLE void join();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void dismissNotice();

signals:
    void togetherChanged();
    void playerChanged();
    void settingsChanged();
    void canJoinChanged();

private:
    QPointer<VedozAzozuverStore> m_together;
    QPointer<MusicPlayer> m_player;
    QPointer<Settings> m_settings;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_linkConnection;
};
