#include "app/ZeduZizuzApp.h"

#include "account/AccountStore.h"
#include "account/BackendClient.h"
#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "library/HistoryStore.h"
#include "library/PerUserRecord.h"
#include "library/PlaylistStore.h"
#include "session/FavoriteToggle.h"
#include "session/MediaControls.h"
#include "session/RootTasks.h"
#include "session/ShuffleController.h"
#include "session/UpdatePrompt.h"
#include "session/AccountOverlay.h"
#include "platform/DeferredNetworkPath.h"
#include "platform/DeferredWebPage.h"
#include "catalog/CatalogService.h"
#include "catalog/CatalogServiceSearch.h"
#include "catalog/LyricsReader.h"
#include "catalog/LyricsService.h"
#include "catalog/MusicLibrary.h"
#include "platform/AppVersion.h"
#include "platform/ColorSchemePortal.h"
#include "platform/FileChooserPortal.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Mpris.h"
#include "platform/NetworkPath.h"
#include "platform/RecordFolder.h"
#include "platform/SecretStore.h"
#include "platform/SettingKeys.h"
#include "platform/ServiceConfig.h"
#include "platform/Settings.h"
#include "platform/SystemClock.h"
#include "platform/WebPagePlugin.h"
#include "playback/AudioStreamCache.h"
#include "playback/MediaEngine.h"
#include "playback/MusicPlayer.h"
#include "playback/YTDLPEngine.h"
#include "playback/YTDLPService.h"
#include "playback/YouTubePlaybackController.h"
#include "recognition/AcoustIdMatcher.h"
#include "recognition/DesktopMicrophoneAccess.h"
#include "recognition/GstAudioCapture.h"
#include "recognition/MusicRecognitionStore.h"
#include "together/VedozAzozuverStore.h"
#include "updater/UpdateStore.h"
#include "updater/Updater.h"

#include <QGuiApplication>

#include <malloc.h>

struct ZeduZizuzApp::Parts
{
    // Layers, in the order they are made; destroyed in the reverse order, after every store.
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<RecordFolder> records;
    ServiceConfig config;
    std::unique_ptr<Http> http;
    std::shared_ptr<SecretStore> secrets;
    std::unique_ptr<AudioStreamCache> streamCache;
    std::unique_ptr<YTDLPEngine> ytdlpEngine;
    std::optional<YTDLPService> ytdlp;
    std::optional<CatalogService> catalog;
    std::unique_ptr<CatalogServiceSearch> catalogSearch;
    std::optional<LyricsService> lyrics;
    std::unique_ptr<LyricsReader> lyricsReader;
    std::optional<BackendClient> backend;
    std::unique_ptr<Mpris> mpris;
    std::unique_ptr<ColorSchemePortal> portal;
    std::unique_ptr<FileChooserPortal> fileChooser;
    bool lastDark = true;
    // Held back until the window's first frame.
    DeferredNetworkPath *network = nullptr;

    // Stores: children of the application, in the order they are made.
    MusicPlayer *player = nullptr;
    MusicLibrary *library = nullptr;
    AccountStore *account = nullptr;
    CloudSyncStore *cloudSync = nullptr;
    HistoryStore *history = nullptr;
    PlaylistStore *playlists = nullptr;
    DownloadStore *downloads = nullptr;
    VedozAzozuverStore *together = nullptr;
    UpdateStore *updates = nullptr;
    QList<QObject *> stores;
    // The views' settings, over the defaults; not a store.
    Settings *settings = nullptr;
    // The shell's helpers over the stores.
    RootTasks *rootTasks = nullptr;
    UpdatePrompt *updatePrompt = nullptr;
    FavoriteToggle *favoriteToggle = nullptr;
    ShuffleController *shuffler = nullptr;
    AccountOverlay *overlay = nullptr;
};

ZeduZizuzApp::ZeduZizuzApp(QObject *parent)
    : ZeduZizuzApp(Platform{}, parent)
{
}

ZeduZizuzApp::ZeduZizuzApp(Platform platform, QObject *parent)
    : QObject(parent)
    , m_parts(std::make_unique<Parts>())
{
    Parts &p = *m_parts;
    const auto made = [&p](QObject *store, const char *name) {
        store->setObjectName(QLatin1String(name));
        p.stores.append(store);
    };

    // Layers. Nothing here sends a request or starts a process.
    p.defaults = std::make_unique<Defaults>(Defaults::applicationFilePath());
    p.records = std::make_unique<RecordFolder>(RecordFolder::applicationPath());
    // Records an earlier version kept among the settings get their own files before any store reads them.
    for (const QString &prefix : {HistoryStore::recordPrefix, PlaylistStore::recordPrefix, DownloadStore::recordPrefix})
        PerUserRecord::moveOutOfDefaults(*p.defaults, *p.records, prefix);
    p.config = ServiceConfig::load();
    p.http = std::make_unique<Http>();
    p.secrets = platform.sessionSecrets ? platform.sessionSecrets
                                        : std::make_shared<SecretStore>(AccountStore::keychainService,
                                                                        AccountStore::keychainAccount);
    auto *network = new DeferredNetworkPath(new SystemNetworkPath);
    auto *media = new MediaEngine;
    p.network = network;
    p.streamCache = std::make_unique<AudioStreamCache>();
    p.ytdlpEngine = std::make_unique<YTDLPEngine>(YTDLPEngine::defaultConfiguration(), *p.defaults);
    p.ytdlp.emplace(*p.ytdlpEngine, *p.streamCache, *p.defaults, p.config.catalogOrigin);
    WebPage *page = platform.webPage ? platform.webPage() : nullptr;
    if (!page)
        page = new DeferredWebPage([]() -> WebPage * { return WebPagePlugin::createPage(); });
    auto *webPlayer = new YouTubePlaybackController(page, p.config);
    p.catalog.emplace(*p.http, p.config);
    p.catalogSearch = std::make_unique<CatalogServiceSearch>(*p.catalog);
    p.lyrics.emplace(*p.http, p.config);
    p.lyricsReader = std::make_unique<LyricsReader>(*p.lyrics);
    p.backend.emplace(*p.http, p.config.backendURL, p.config.backendKey);
    p.mpris = platform.mediaControlsBus ? std::make_unique<Mpris>(*platform.mediaControlsBus)
                                        : std::make_unique<Mpris>();
    // Asks without waiting: the window starts light-or-dark by the setting and follows the answer.
    p.portal = platform.desktopBus ? std::make_unique<ColorSchemePortal>(*platform.desktopBus)
                                   : std::make_unique<ColorSchemePortal>();
    p.fileChooser = platform.desktopBus ? std::make_unique<FileChooserPortal>(*platform.desktopBus)
                                        : std::make_unique<FileChooserPortal>();

    // Stores, in their fixed order; none is given another store.
    p.player = new MusicPlayer({media, webPlayer, *p.ytdlp, p.streamCache.get()}, *p.defaults, this);
    made(p.player, "player");
    // GStreamer (its registry, tens of MiB read and possibly the plugin scanner) starts on a worker when a first
    // song is asked for, while its stream is being found; a start that plays nothing never pays for it.
    connect(p.player, &MusicPlayer::trackChanged, media, &MediaEngine::prepare, Qt::SingleShotConnection);
    p.library = new MusicLibrary(*p.defaults, SettingKeys::localBookmarks.name, this);
    made(p.library, "library");
    p.library->restore();
    p.account = new AccountStore(*p.backend, p.secrets, {}, this);
    made(p.account, "account");
    p.cloudSync = new CloudSyncStore(*p.backend, *p.catalog, this);
    made(p.cloudSync, "cloudSync");
    // History and playlists start as the guest's; the root view switches them to the signed-in user.
    p.history = new HistoryStore(*p.records, this);
    made(p.history, "history");
    p.playlists = new PlaylistStore(*p.records, this);
    made(p.playlists, "playlists");
    p.downloads = new DownloadStore(network, *p.ytdlp, *p.defaults, *p.records, this);
    made(p.downloads, "downloads");
    p.together = new VedozAzozuverStore(*p.defaults, p.config.catalogOrigin, this);
    made(p.together, "together");
    p.updates = new UpdateStore(Updater(*p.http, p.config.releasesURL), *p.defaults, AppVersion(), {}, {}, this);
    made(p.updates, "updates");

    p.settings = new Settings(*p.defaults, this);

    p.rootTasks = new RootTasks({*p.account, *p.cloudSync, *p.history, *p.playlists, *p.downloads, *p.player,
                                 *p.together, *p.updates},
                                *p.settings, std::make_shared<SystemClock>(),
                                QGuiApplication::applicationState() == Qt::ApplicationActive, this);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, p.rootTasks, &RootTasks::setApplicationState);
    p.updatePrompt = new UpdatePrompt(*p.updates, this);
    p.favoriteToggle = new FavoriteToggle(*p.account, *p.cloudSync, this);
    MusicPlayer *player = p.player;
    p.shuffler = new ShuffleController({*p.history, *p.cloudSync, *p.library}, *p.catalog,
                                       [player](const Track &track, const QList<Track> &queue) {
                                           player->play(track, queue);
                                       },
                                       {}, this);
    p.overlay = new AccountOverlay(*p.account, backendConfigured(), this);

    MediaControls::connect(*p.player, *p.mpris);
    p.lastDark = isDark();
    const auto schemeMayHaveChanged = [this] {
        const bool dark = isDark();
        if (dark == m_parts->lastDark)
            return;
        m_parts->lastDark = dark;
        emit darkChanged();
    };
    connect(p.defaults.get(), &Defaults::changed, this, [this, schemeMayHaveChanged](const QString &key) {
        if (key != SettingKeys::theme.name)
            return;
        emit colorSchemeChanged();
        schemeMayHaveChanged();
    });
    connect(p.portal.get(), &ColorSchemePortal::darkChanged, this, schemeMayHaveChanged);
    // The overlay destroys the onboarding screen when the profile turns onboarded, so its completion (the
    // sync that loads the chosen artists) runs here, with the session as it is now.
    connect(p.overlay, &AccountOverlay::onboardingCompleted, this,
            [this] { m_parts->cloudSync->sync(m_parts->account->session()); });
}

ZeduZizuzApp::~ZeduZizuzApp()
{
    Parts &p = *m_parts;
    // The media controls go first, so that no bus call reaches a player being torn down; then the
    // stores, the last made first, while every layer they were given still exists.
    p.mpris.reset();
    // The root view's work ends first: the listening session is left while its store still exists.
    delete p.rootTasks;
    delete p.updatePrompt;
    delete p.favoriteToggle;
    delete p.shuffler;
    delete p.overlay;
    while (!p.stores.isEmpty())
        delete p.stores.takeLast();
    delete p.settings;
}

Settings *ZeduZizuzApp::settings() const
{
    return m_parts->settings;
}

FileChooserPortal *ZeduZizuzApp::fileChooser() const
{
    return m_parts->fileChooser.get();
}

LyricsReader *ZeduZizuzApp::lyricsReader() const
{
    return m_parts->lyricsReader.get();
}

MusicPlayer *ZeduZizuzApp::player() const
{
    return m_parts->player;
}

MusicLibrary *ZeduZizuzApp::library() const
{
    return m_parts->library;
}

AccountStore *ZeduZizuzApp::account() const
{
    return m_parts->account;
}

CloudSyncStore *ZeduZizuzApp::cloudSync() const
{
    return m_parts->cloudSync;
}

HistoryStore *ZeduZizuzApp::history() const
{
    return m_parts->history;
}

PlaylistStore *ZeduZizuzApp::playlists() const
{
    return m_parts->playlists;
}

DownloadStore *ZeduZizuzApp::downloads() const
{
    return m_parts->downloads;
}

VedozAzozuverStore *ZeduZizuzApp::together() const
{
    return m_parts->together;
}

UpdateStore *ZeduZizuzApp::updates() const
{
    return m_parts->updates;
}

RootTasks *ZeduZizuzApp::rootTasks() const
{
    return m_parts->rootTasks;
}

UpdatePrompt *ZeduZizuzApp::updatePrompt() const
{
    return m_parts->updatePrompt;
}

FavoriteToggle *ZeduZizuzApp::favoriteToggle() const
{
    return m_parts->favoriteToggle;
}

ShuffleController *ZeduZizuzApp::shuffler() const
{
    return m_parts->shuffler;
}

MusicRecognitionStore *ZeduZizuzApp::createRecognitionStore(QObject *owner)
{
    Parts &p = *m_parts;
    return new MusicRecognitionStore(std::make_unique<DesktopMicrophoneAccess>(), std::make_unique<GstAudioCapture>(),
                                     std::make_unique<AcoustIdMatcher>(*p.http, p.config), owner);
}

AccountOverlay *ZeduZizuzApp::accountOverlay() const
{
    return m_parts->overlay;
}

void ZeduZizuzApp::firstFrameShown()
{
    m_parts->network->release();
    // From now on every large block is mapped on its own and goes back to the system when freed. Left to adjust
    // itself, the allocator raises this threshold each time such a block is freed, and later ones are carved
    // from the heap, which then grows with every round of use. Not before the first frame: the start makes and
    // frees many such blocks, and mapping each costs it more than it saves.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

QString ZeduZizuzApp::appVersion()
{
    return AppVersion();
}

bool ZeduZizuzApp::backendConfigured() const
{
    return !m_parts->config.backendURL.isEmpty();
}

bool ZeduZizuzApp::recognitionConfigured() const
{
    return !m_parts->config.recognitionKey.isEmpty();
}

bool ZeduZizuzApp::isDark() const
{
    return isDarkScheme(colorScheme(), m_parts->portal->isDark());
}

Defaults &ZeduZizuzApp::defaults() const
{
    return *m_parts->defaults;
}

RecordFolder &ZeduZizuzApp::records() const
{
    return *m_parts->records;
}

const ServiceConfig &ZeduZizuzApp::serviceConfig() const
{
    return m_parts->config;
}

Http &ZeduZizuzApp::http() const
{
    return *m_parts->http;
}

CatalogSearch *ZeduZizuzApp::catalogSearch() const
{
    return m_parts->catalogSearch.get();
}

Mpris &ZeduZizuzApp::mediaControls() const
{
    return *m_parts->mpris;
}

ColorScheme ZeduZizuzApp::colorScheme() const
{
    return colorSchemeOf(*m_parts->defaults);
}

QStringList ZeduZizuzApp::creationOrder() const
{
    QStringList names;
    for (const QObject *store : m_parts->stores)
        names.append(store->objectName());
    return names;
}

#include "moc_ZeduZizuzApp.cpp"
