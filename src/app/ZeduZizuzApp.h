#pragma once

#include "session/ColorScheme.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AccountOverlay;
class AccountStore;
class CatalogSearch;
class CloudSyncStore;
class Defaults;
class FavoriteToggle;
class FileChooserPortal;
class DownloadStore;
class HistoryStore;
class Http;
class LyricsReader;
class UpdateStore;
class Mpris;
class MusicLibrary;
class MusicPlayer;
class MusicRecognitionStore;
class PlaylistStore;
class RecordFolder;
class RootTasks;
class SecretStore;
class Settings;
class ShuffleController;
class UpdatePrompt;
class VedozAzozuverStore;
class WebPage;
struct ServiceConfig;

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
    Q_PROPERTY(UpdateStore *updates READ updates CONSTANT)
    Q_PROPERTY(RootTasks *rootTasks READ rootTasks CONSTANT)
    Q_PROPERTY(UpdatePrompt *updatePrompt READ updatePrompt CONSTANT)
    Q_PROPERTY(FavoriteToggle *favoriteToggle READ favoriteToggle CONSTANT)
    Q_PROPERTY(ShuffleController *shuffler READ shuffler CONSTANT)
    // The desktop's file chooser, through its portal.
    Q_PROPERTY(FileChooserPortal *fileChooser READ fileChooser CONSTANT)
    // Songs and artists for a text, as the views' models search them.
    Q_PROPERTY(CatalogSearch *catalogSearch READ catalogSearch CONSTANT)
    // The lyrics service, for the lyrics sheet.
    Q_PROPERTY(LyricsReader *lyricsReader READ lyricsReader CONSTANT)
    // The window draws dark: the "theme" setting, and with "Sistema" the desktop's preference.
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(AccountOverlay *accountOverlay READ accountOverlay CONSTANT)
    // Whether a backend is configured: without one there is no account to sign in to.
    Q_PROPERTY(bool backendConfigured READ backendConfigured CONSTANT)
    // Whether the song lookup service has a client key: without one nothing can ever be identified.
    Q_PROPERTY(bool recognitionConfigured READ recognitionConfigured CONSTANT)
    // What runs, as the settings header and the about and update pages show it.
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)

public:
    // What the application reaches of the desktop beyond its files; tests put local stand-ins here.
    struct Platform
    {
        // Where the media controls are published; none: the session bus.
        std::optional<QDBusConnection> mediaControlsBus;
        // Makes the page the hidden web player runs in; empty: a QtWebEngine page from the web engine's module
        // beside the program, loaded when a song first needs it (OpenGL readied by RendererChoice).
        std::function<WebPage *()> webPage;
        // The keychain item of the account's session; null: the desktop keychain's.
        std::shared_ptr<SecretStore> sessionSecrets;
        // Where the desktop portal is asked for the colour scheme and the file chooser; none: the session bus.
        std::optional<QDBusConnection> desktopBus;
    };

    explicit ZeduZizuzApp(QObject *parent = nullptr);
    explicit ZeduZizuzApp(Platform platform, QObject *parent = nullptr);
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
    UpdateStore *updates() const;
    // The root view's background work; the root view starts it, and it stops before the stores go.
    RootTasks *rootTasks() const;
    // The prompt for a newer release that the background checks found.
    UpdatePrompt *updatePrompt() const;
    FavoriteToggle *favoriteToggle() const;
    ShuffleController *shuffler() const;
    FileChooserPortal *fileChooser() const;
    CatalogSearch *catalogSearch() const;
    LyricsReader *lyricsReader() const;
    AccountOverlay *accountOverlay() const;
    bool backendConfigured() const;
    bool recognitionConfigured() const;
    static QString appVersion();

    // A new recognition store for one presentation of the recognition screen: the desktop's microphone, and
    // the configured lookup service through the application's HTTP session. `owner` (the view presenting it)
    // owns it and releases it with the screen, before the application goes.
    Q_INVOKABLE MusicRecognitionStore *createRecognitionStore(QObject *owner);

    // The layers the stores were given, for the views' services that main makes beside the application.
    Defaults &defaults() const;
    RecordFolder &records() const;
    const ServiceConfig &serviceConfig() const;
    Http &http() const;
    Mpris &mediaControls() const;

    // The window's colours as the "theme" setting asks for them now.
    ColorScheme colorScheme() const;
    bool isDark() const;

    // The object names of the stores in the order they were created.
    QStringList creationOrder() const;

    // The window's first frame is on screen: the start-up work it did not need begins (the watch on the network
    // path, whose backend takes milliseconds to load), and large allocations go back to the system when freed.
    // A second call does nothing more; without any, the path is not watched.
    void firstFrameShown();

signals:
    void colorSchemeChanged();
    void darkChanged();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
