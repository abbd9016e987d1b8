#pragma once

#include "FakeCatalogYtDlp.h"
#include "platform/SettingKeys.h"
#include "ManualClock.h"
#include "ScriptedWebPage.h"
#include "TestTracks.h"
#include "platform/Defaults.h"
#include "platform/ServiceConfig.h"
#include "playback/AudioStreamCache.h"
#include "playback/MediaEngine.h"
#include "playback/MusicPlayer.h"
#include "playback/YTDLPEngine.h"
#include "playback/YTDLPService.h"
#include "playback/YouTubePlaybackController.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>
#include <QTemporaryDir>

#include <chrono>
#include <list>
#include <memory>

// A MusicPlayer on the real media engine (on the sink ZEDUZIZUZ_AUDIO_SINK names) with local stand-ins
// for everything else: yt-dlp answered per video by a FakeCatalogYtDlp, a stream cache and user defaults
// of its own, and the web player on a ScriptedWebPage unless the test gives another page. Header-only:
// tests that use it link zz_playback. The test keeps plain pointers to what the player owns.
class PlayerHarness
{
public:
    struct Options
    {
        // Taken over by the web player; null: a ScriptedWebPage.
        WebPage *page = nullptr;
        // The catalog's and the web player's addresses; the catalog leads nowhere unless a test says.
        ServiceConfig config = localConfig();
        // How often the web player reads its page; a scripted page answers at once, and so it is read often.
        std::chrono::milliseconds pollInterval{5};
        // The player's time reports: the application's 0.25 s only makes a test wait for the first one.
        std::chrono::milliseconds timeReportPeriod{20};
    };

    // The resolution side: a yt-dlp run may still end after its test, so this outlives the harness.
    struct Resolver
    {
        FakeCatalogYtDlp ytdlp;
        QTemporaryDir engineDir;
        Defaults defaults{engineDir.filePath(QStringLiteral("defaults.json"))};
        std::unique_ptr<YTDLPEngine> engine;
        AudioStreamCache cache;
    };

    static ServiceConfig localConfig()
    {
        ServiceConfig config;
        config.catalogOrigin = QStringLiteral("http://127.0.0.1:9");
        return config;
    }

    PlayerHarness()
        : PlayerHarness(Options())
    {
    }

    explicit PlayerHarness(const Options &options)
        : resolver(std::make_shared<Resolver>())
    {
        // The engine's clock stands still just after a recorded update attempt: no self-update ever runs.
        const double now = double(QDateTime::currentSecsSinceEpoch());
        resolver->defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, now);
        const QStringList packaged{resolver->ytdlp.program()};
        resolver->engine = std::make_unique<YTDLPEngine>(
            YTDLPEngine::Configuration{resolver->engineDir.filePath(QStringLiteral("Engine")),
                                       [packaged] { return packaged; }, [now] { return now; }},
            resolver->defaults);

        media = new MediaEngine;
        scriptedPage = options.page ? nullptr : new ScriptedWebPage;
        youtube = new YouTubePlaybackController(options.page ? options.page : scriptedPage, options.config,
                                                options.pollInterval);

        MusicPlayer::Engines engines{
            .media = media,
            .youtube = youtube,
            .resolver = YTDLPService(*resolver->engine, resolver->cache, resolver->defaults,
                                     options.config.catalogOrigin),
            .streamCache = &resolver->cache,
            .random =
                [this](quint32 bound) {
                    bounds.append(bound);
                    return draws.isEmpty() ? 0 : draws.takeFirst();
                },
            .clock = clock,
        };
        player = std::make_unique<MusicPlayer>(std::move(engines), resolver->defaults);
        player->setTimeReportPeriod(options.timeReportPeriod);
    }

    ~PlayerHarness()
    {
        player.reset();
        keptResolvers().push_back(std::move(resolver));
    }

    // A catalog song: its watch page as the address, the video identifier as its cloud identifier.
    static Track catalogTrack(const QString &videoID, const QString &title)
    {
        return testTrack({.url = QUrl(QStringLiteral("https://catalog.invalid/watch?v=") + videoID),
                          .title = title,
                          .artist = QStringLiteral("Artista de ") + title,
                          .album = QStringLiteral("Álbum de ") + title,
                          .cloudID = videoID});
    }

    // A song played from its own address: a local file or a preview clip.
    static Track addressTrack(const QUrl &url, const QString &title, std::optional<QString> cloudID = std::nullopt)
    {
        return testTrack({.url = url,
                          .title = title,
                          .artist = QStringLiteral("Artista de ") + title,
                          .album = QStringLiteral("Álbum de ") + title,
                          .isPreview = !url.isLocalFile(),
                          .cloudID = std::move(cloudID)});
    }

    FakeCatalogYtDlp &ytdlp() { return resolver->ytdlp; }
    AudioStreamCache &cache() { return resolver->cache; }
    // The user defaults the player and its yt-dlp engine read.
    Defaults &defaults() { return resolver->defaults; }

    std::shared_ptr<Resolver> resolver;
    MediaEngine *media = nullptr;
    YouTubePlaybackController *youtube = nullptr;
    ScriptedWebPage *scriptedPage = nullptr;
    // What the shuffle draws, in turn (0 once used up), and the bounds it drew below.
    QList<quint32> draws;
    QList<quint32> bounds;
    // The sleep timer's clock; it moves only when the test moves it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<MusicPlayer> player;

private:
    static std::list<std::shared_ptr<Resolver>> &keptResolvers()
    {
        static std::list<std::shared_ptr<Resolver>> kept;
        return kept;
    }
};
