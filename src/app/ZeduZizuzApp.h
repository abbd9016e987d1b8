#pragma once

#include <QObject>

#include <memory>

class AccountStore;
class CloudSyncStore;
class DownloadStore;
class HistoryStore;
class MusicLibrary;
class MusicPlayer;
class PlaylistStore;
class Settings;
class VedozAzozuverStore;

// The composition root: creates every layer and store once, in their fixed order, hands each what it
// uses and wires them together. Owns them for the life of the process; the views reach them through
// the QML module's App singleton.
class ZeduZizuzApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Settings *settings READ settings CONSTANT)
    Q_PROPERTY(MusicPlayer *player READ player CONSTANT)
    Q_PROPERTY(MusicLibrary *library READ library CONSTANT)
    Q_PROPERTY(AccountStore *account READ account CONSTANT)
    Q_PROPERTY(CloudSyncStore *cloudSync READ cloudSync CONSTANT)
    Q_PROPERTY(HistoryStore *history READ history CONSTANT)
    Q_PROPERTY(PlaylistStore *playlists READ playlists CONSTANT)
    Q_PROPERTY(DownloadStore *downloads READ downloads CONSTANT)
    Q_PROPERTY(VedozAzozuverStore *together READ together CONSTANT)

public:
    explicit ZeduZizuzApp(QObject *parent = nullptr);
    ~ZeduZizuzApp() override;

    Settings *settings() const;
    MusicPlayer *player() const;
    MusicLibrary *library() const;
    AccountStore *account() const;
    CloudSyncStore *cloudSync() const;
    HistoryStore *history() const;
    PlaylistStore *playlists() const;
    DownloadStore *downloads() const;
    VedozAzozuverStore *together() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
