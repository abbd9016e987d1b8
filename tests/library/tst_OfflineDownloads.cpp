#include "library/DownloadStore.h"
#include "library/HistoryStore.h"

#include "AudioFixtures.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestMain.h"
#include "TestRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>

// Downloaded songs played with the network gone: the real player on a synced sink, the download store and
// the history, with yt-dlp and the stream host as local fakes.

namespace {

constexpr double length = 10.0;

class StillNetworkPath : public NetworkPath
{
public:
    void start() override {}
};

} // namespace

class tst_OfflineDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void downloadsPlayWithoutTheNetwork();
    void goneFileStreamsAgain();

private:
    QString fixture() const { return m_dir.filePath(QStringLiteral("tone.webm")); }
    // Downloads the song through the store, as the song's download button does.
    void download(const QString &videoID, const QString &title);
    // Waits until the current song has been heard for a while on the platform engine.
    static bool heard(const MusicPlayer &player);

    QTemporaryDir m_dir;
    std::unique_ptr<MediaFileServer> m_host;
    std::unique_ptr<PlayerHarness> m_harness;
    std::unique_ptr<DownloadStore> m_downloads;
};

void tst_OfflineDownloads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    FastClock::install(16);
    QVERIFY(AudioFixtures::write(fixture(), AudioFixtures::Format::WebmOpus, length));
}

void tst_OfflineDownloads::init()
{
    m_host = std::make_unique<MediaFileServer>();
    m_host->serve(QStringLiteral("/tone.webm"), fixture());
    m_harness = std::make_unique<PlayerHarness>();
    YTDLPService service(*m_harness->resolver->engine, m_harness->cache(), m_harness->defaults(),
                         PlayerHarness::localConfig().catalogOrigin);
    m_downloads = std::make_unique<DownloadStore>(new StillNetworkPath, service, m_harness->defaults(), testRecords());
    m_downloads->activate(std::nullopt);
}

void tst_OfflineDownloads::cleanup()
{
    m_downloads.reset();
    m_harness.reset();
    m_host.reset();
    QDir(DownloadStore::downloadsRoot()).removeRecursively();
}

void tst_OfflineDownloads::download(const QString &videoID, const QString &title)
{
    // Were the song resolved rather than played from its file, it would stream from the host.
    m_harness->ytdlp().setStream(videoID, m_host->url(QStringLiteral("/tone.webm")), length, {});
    m_harness->ytdlp().setDownload(videoID, fixture());
    const Track song = PlayerHarness::catalogTrack(videoID, title);
    QCoro::waitFor(m_downloads->download(song));
    QVERIFY2(m_downloads->isDownloaded(song), qPrintable(m_downloads->message()));
}

bool tst_OfflineDownloads::heard(const MusicPlayer &player)
{
    return settle([&player] { return player.position() > 1.0; }, 10000) && player.isPlaying()
        && !player.isYouTubePlayback() && !player.playbackError() && std::abs(player.duration() - length) < 0.2;
}

void tst_OfflineDownloads::downloadsPlayWithoutTheNetwork()
{
    download(QStringLiteral("OfflineSng1"), QStringLiteral("Primera"));
    download(QStringLiteral("OfflineSng2"), QStringLiteral("Segunda"));
    const QList<Track> downloaded = m_downloads->tracks();
    QCOMPARE(downloaded.size(), 2);
    for (const Track &entry : downloaded)
        QVERIFY(entry.url.isLocalFile());

    HistoryStore history(testRecords());
    history.activate(std::nullopt);
    MusicPlayer &player = *m_harness->player;
    connect(&player, &MusicPlayer::trackChanged, &history, [&player, &history] {
        if (player.track())
            history.record(*player.track());
    });

    // Offline: the stream host's port is closed, and yt-dlp is not to be asked again.
    m_host.reset();
    m_harness->ytdlp().clearRuns();

    player.playFrom(downloaded.at(0), m_downloads->trackModel());
    QCOMPARE(player.queue(), downloaded);
    QVERIFY(!player.loading());
    QVERIFY(heard(player));

    // The queue goes on to the other download, also from its file.
    player.next();
    QCOMPARE(player.track(), std::optional(downloaded.at(1)));
    QVERIFY(heard(player));

    // The history keeps the downloads as they are, and plays them again from their files.
    QCOMPARE(history.tracks(), (QList<Track>{downloaded.at(1), downloaded.at(0)}));
    player.playFrom(history.tracks().at(1), history.trackModel());
    QCOMPARE(player.track(), std::optional(downloaded.at(0)));
    QVERIFY(heard(player));

    QCOMPARE(m_harness->ytdlp().runs(), QStringList());
    QCOMPARE(m_harness->scriptedPage->video, QString());
}

void tst_OfflineDownloads::goneFileStreamsAgain()
{
    const QString videoID = QStringLiteral("OfflineGone");
    download(videoID, QStringLiteral("Borrada"));
    const Track entry = m_downloads->tracks().first();
    QVERIFY(QFile::remove(entry.url.toLocalFile()));
    m_harness->ytdlp().clearRuns();

    MusicPlayer &player = *m_harness->player;
    player.playFrom(entry, m_downloads->trackModel());
    QVERIFY(player.loading());
    QVERIFY(heard(player));
    QCOMPARE(m_harness->ytdlp().runs(), QStringList{videoID});
    QVERIFY(!m_host->requests().isEmpty());
    QCOMPARE(m_harness->scriptedPage->video, QString());
}

ZZ_TEST_MAIN(tst_OfflineDownloads)
#include "tst_OfflineDownloads.moc"
