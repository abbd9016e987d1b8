#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A local song, long enough to be caught in mid-play on the fast clock.
constexpr double songLength = 6.0;
// The songs streamed from a server that cannot seek; a seek goes near their end.
constexpr double streamLength = 3.0;
constexpr double lateSeek = 2.5;
// How far a streamed song plays before it counts as playing.
constexpr double streamPlayed = 0.5;
// The clock of the songs, in times real time, unless a case needs the sound slower than its download.
constexpr int fastClockRate = 16;

} // namespace

// The transport end to end on the real media engine: a song sounds, a seek moves the engine's clock, the
// end of the item starts the next song. Decisions are tested on scripted backends (tst_MusicPlayerTransport).
class tst_MusicPlayerEngines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playSeekAndEnd();
    void nextIntoAPrefetchedSongRunsNoProcess();
    void streamFromAServerThatCannotSeek_data();
    void streamFromAServerThatCannotSeek();

private:
    QTemporaryDir m_dir;
};

void tst_MusicPlayerEngines::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Sixteen times as fast as real time; positions keep their meaning.
    FastClock::install(fastClockRate);
    QList<AudioFixtures::Tone> tones{{m_dir.filePath("song.wav"), AudioFixtures::Format::Wav, songLength}};
    for (auto format : {AudioFixtures::Format::Wav, AudioFixtures::Format::WebmOpus, AudioFixtures::Format::M4a})
        tones.append({m_dir.filePath("short." + AudioFixtures::extension(format)), format, streamLength});
    QVERIFY(AudioFixtures::write(tones));
}

void tst_MusicPlayerEngines::playSeekAndEnd()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QUrl file = QUrl::fromLocalFile(m_dir.filePath("song.wav"));
    const QList<Track> queue{PlayerHarness::addressTrack(file, "Uno"), PlayerHarness::addressTrack(file, "Dos")};

    player.play(queue.at(0), queue);
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > 0.1 && player.position() > 0, 10000);
    SETTLE_COMPARE(player.duration(), songLength);

    player.toggle();
    QVERIFY(!harness.media->isPlaying());
    player.toggle();
    QVERIFY(harness.media->isPlaying());

    player.seek(songLength - 1);
    QCOMPARE(player.position(), songLength - 1);
    SETTLE_VERIFY(harness.media->currentTime() > songLength - 0.9);
    QVERIFY(harness.media->currentTime() < songLength);

    const quint64 item = harness.media->currentItem();
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentItem() > item, 5000);
    QCOMPARE(player.track(), std::optional(queue.at(1)));
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > 0.1 && player.isPlaying(), 10000);
}

void tst_MusicPlayerEngines::nextIntoAPrefetchedSongRunsNoProcess()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    MediaFileServer server;
    server.serve("/a.wav", m_dir.filePath("song.wav"));
    server.serve("/b.wav", m_dir.filePath("song.wav"));
    const Track first = PlayerHarness::catalogTrack(QStringLiteral("Prefetch0A1"), "Primera");
    const Track second = PlayerHarness::catalogTrack(QStringLiteral("Prefetch0B2"), "Segunda");
    harness.ytdlp().setStream(*first.cloudID, server.url("/a.wav"), songLength, {});
    harness.ytdlp().setStream(*second.cloudID, server.url("/b.wav"), songLength, {});

    player.play(first, {first, second});
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading() && !player.isYouTubePlayback() && player.isPlaying(), 10000);
    // The start of the first song resolved the second ahead.
    SETTLE_VERIFY_WITH_TIMEOUT(harness.cache().value(*second.cloudID).has_value(), 10000);
    const QStringList runs = harness.ytdlp().runs();
    QCOMPARE(runs, (QStringList{*first.cloudID, *second.cloudID}));

    player.next();
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading(), 5000);
    QCOMPARE(player.track(), std::optional(second));
    QVERIFY(!player.isYouTubePlayback());
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > 0.1, 10000);
    // The second song started from the cache, and the first, prefetched again, is still there: no yt-dlp
    // process ran at all.
    QCOMPARE(harness.ytdlp().runs(), runs);
}

void tst_MusicPlayerEngines::streamFromAServerThatCannotSeek_data()
{
    QTest::addColumn<AudioFixtures::Format>("format");
    // How many times a second the server could send the whole file. The demuxer looks at the end of the
    // file about 25 ms after the request. Where that end is more than 512 KB past what came, the download
    // buffer asks the server for a range (the WAV file, at 576 KB, only while its first 50 KB are coming);
    // nearer, it waits for the data, and a file that needs its end before it plays starts when it comes.
    QTest::addColumn<int>("filesPerSecond");
    // The sound must stay slower than its download: 3 s at 5 times real time take 0.6 s, against the WAV's
    // 0.5 s; at 16 times 0.19 s, against the compressed files' 0.125 s.
    QTest::addColumn<int>("clockRate");

    QTest::newRow("wav") << AudioFixtures::Format::Wav << 2 << 5;
    QTest::newRow("webm") << AudioFixtures::Format::WebmOpus << 8 << fastClockRate;
    QTest::newRow("fragmented m4a") << AudioFixtures::Format::M4a << 8 << fastClockRate;
}

void tst_MusicPlayerEngines::streamFromAServerThatCannotSeek()
{
    QFETCH(AudioFixtures::Format, format);
    QFETCH(int, filesPerSecond);
    QFETCH(int, clockRate);
    FastClock::install(clockRate);
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QString file = m_dir.filePath("short." + AudioFixtures::extension(format));
    MediaFileServer server;
    server.setRangesAccepted(false);
    // Faster than the sound, but the end of the file is not there while the song starts.
    server.setRate(QFileInfo(file).size() * filesPerSecond);
    const QList<Track> queue{PlayerHarness::catalogTrack(QStringLiteral("NoRanges0A1"), "Primera"),
                             PlayerHarness::catalogTrack(QStringLiteral("NoRanges0B2"), "Segunda")};
    for (const Track &track : queue) {
        server.serve("/" + *track.cloudID, file);
        harness.ytdlp().setStream(*track.cloudID, server.url("/" + *track.cloudID), streamLength, {});
    }
    QStringList detours;
    connect(&player, &MusicPlayer::isYouTubePlaybackChanged, this, [&] { detours << QStringLiteral("web player"); });
    connect(&player, &MusicPlayer::playbackErrorChanged, this, [&] { detours << player.playbackErrorText(); });

    // Each song plays from its start on its stream, however its demuxer would like to look around.
    player.play(queue.at(0), queue);
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > streamPlayed, 15000);
    QCOMPARE(player.track(), std::optional(queue.at(0)));
    QVERIFY(player.isPlaying());

    // Where the data is not there yet, a seek fails alone and the song plays on.
    player.seek(lateSeek);
    SETTLE_COMPARE_WITH_TIMEOUT(player.track(), std::optional(queue.at(1)), 15000);
    SETTLE_VERIFY_WITH_TIMEOUT(harness.media->currentTime() > streamPlayed, 15000);
    QVERIFY(player.isPlaying());
    QCOMPARE(detours, QStringList());
    QVERIFY(harness.scriptedPage->video.isEmpty());
    // No stream was given up on.
    QVERIFY(harness.cache().value(*queue.at(0).cloudID).has_value());
    QVERIFY(harness.cache().value(*queue.at(1).cloudID).has_value());
}

ZZ_TEST_MAIN(tst_MusicPlayerEngines)
#include "tst_MusicPlayerEngines.moc"
