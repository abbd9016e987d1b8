#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "EnvironmentOverride.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "PlayerHarness.h"
#include "Settle.h"
#include "TestMain.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gst/gst.h>

#include <atomic>
#include <cmath>

using Format = AudioFixtures::Format;
using Fields = QMap<QString, QString>;

namespace {

const QByteArray userAgent = "ZeduZizuzTest/2.0 (X11; Linux x86_64)";
const QByteArray tokenName = "X-Zz-Token";
const QByteArray tokenValue = "t0k3n;a=1";

constexpr double longLength = 10.0;

// The stream's header fields as yt-dlp prints them.
Fields printedHeaders()
{
    return {{QStringLiteral("User-Agent"), QString::fromLatin1(userAgent)},
            {QString::fromLatin1(tokenName), QString::fromLatin1(tokenValue)},
            {QStringLiteral("Accept-Language"), QStringLiteral("es-MX,es;q=0.9")}};
}

// The level of what reaches a fakesink named "zzout" that takes interleaved 32-bit floats.
struct LevelMeter
{
    std::atomic<double> level{0};
    std::atomic<int> buffers{0};

    static void handoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *meter = static_cast<LevelMeter *>(data);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const float *>(map.data);
        const gsize count = map.size / sizeof(float);
        double sum = 0;
        for (gsize i = 0; i < count; ++i)
            sum += double(samples[i]) * samples[i];
        gst_buffer_unmap(buffer, &map);
        if (count > 0) {
            meter->level = std::sqrt(sum / double(count));
            ++meter->buffers;
        }
    }

    // Listens to the sink inside the item's audio sink; false when there is none.
    bool attach(GstElement *audioSink)
    {
        if (!audioSink || !GST_IS_BIN(audioSink))
            return false;
        GstElement *sink = gst_bin_get_by_name(GST_BIN(audioSink), "zzout");
        if (!sink)
            return false;
        g_signal_connect(sink, "handoff", G_CALLBACK(&LevelMeter::handoff), this);
        gst_object_unref(sink);
        return true;
    }

    // The level once a few more buffers have passed; -1 when they do not come.
    double settled()
    {
        const int seen = buffers;
        if (!settle([&] { return buffers >= seen + 8; }, 5000))
            return -1;
        return level;
    }
};

} // namespace

class tst_MusicPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resolvedStreamPlaysWithItsHeaders_data();
    void resolvedStreamPlaysWithItsHeaders();
    void failedResolutionGoesToTheWebPlayer();
    void failedStreamGoesToTheWebPlayer_data();
    void failedStreamGoesToTheWebPlayer();
    void onlyTheLastOfTwoQuickPlaysStarts_data();
    void onlyTheLastOfTwoQuickPlaysStarts();
    void addressPathPlaysWithoutHeaders_data();
    void addressPathPlaysWithoutHeaders();
    void addressPathFailureShowsTheMessage_data();
    void addressPathFailureShowsTheMessage();
    void stalledPreviewShowsTheMessage();
    void prefetchesTheNextSong_data();
    void prefetchesTheNextSong();
    void equalizerShapesThePlatformItem();
    void webReportsCountOnlyOnTheWebEngine();
    void webPlayerFollowsItsReports();
    void newSongPausesTheWebVideo();
    void webErrorShowsTheMessage();
    void lateResolutionAfterThePlayerIsGone();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    QUrl localFile(const QString &name) const { return QUrl::fromLocalFile(fixture(name)); }
    QList<MediaFileServer::Request> requestsTo(const MediaFileServer &server, const QString &path) const;

    QTemporaryDir m_dir;
    MediaFileServer m_streams; // refuses requests without the stream's headers
    MediaFileServer m_open;    // serves anyone, like a preview host
};

void tst_MusicPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Sixteen times as fast as real time; positions keep their meaning.
    FastClock::install(16);
    const QList<Format> formats{Format::Wav, Format::WebmOpus, Format::M4a};
    QList<AudioFixtures::Tone> tones;
    for (const Format format : formats)
        tones.append({fixture(QStringLiteral("long.") + AudioFixtures::extension(format)), format, longLength});
    QVERIFY(AudioFixtures::write(tones));
    for (const Format format : formats) {
        const QString name = QStringLiteral("long.") + AudioFixtures::extension(format);
        m_streams.serve(QLatin1Char('/') + name, fixture(name));
        m_open.serve(QLatin1Char('/') + name, fixture(name));
    }
    QFile broken(fixture("broken.wav"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("RIFF and then not much of a wave file\n").repeated(100));
    broken.close();
    m_streams.serve("/broken.wav", fixture("broken.wav"));
    // Paths of their own for tests that look for requests that must not be made.
    m_streams.serve("/first.webm", fixture("long.webm"));
    m_streams.serve("/second.wav", fixture("long.wav"));
    m_streams.serve("/refused.webm", fixture("long.webm"));
    m_streams.serve("/late.webm", fixture("long.webm"));
    m_streams.requireHeaders({{"User-Agent", userAgent}, {tokenName, tokenValue}});

}

void tst_MusicPlayer::init()
{
    m_streams.clearRequests();
    m_open.clearRequests();
}

QList<MediaFileServer::Request> tst_MusicPlayer::requestsTo(const MediaFileServer &server, const QString &path) const
{
    QList<MediaFileServer::Request> found;
    for (const MediaFileServer::Request &request : server.requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void tst_MusicPlayer::resolvedStreamPlaysWithItsHeaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("printedDuration"); // negative: yt-dlp printed none
    QTest::addColumn<bool>("downloaded");       // the song's address is a local file that is gone

    QTest::newRow("wav") << "/long.wav" << 213.5 << false;
    QTest::newRow("webm opus") << "/long.webm" << longLength << false;
    QTest::newRow("m4a, no duration printed") << "/long.m4a" << -1.0 << false;
    // A downloaded song keeps its video identifier: without its file, it streams like any catalog song.
    QTest::newRow("downloaded song whose file is gone") << "/long.m4a" << longLength << true;
}

void tst_MusicPlayer::resolvedStreamPlaysWithItsHeaders()
{
    QFETCH(QString, path);
    QFETCH(double, printedDuration);
    QFETCH(bool, downloaded);

    // The application's period, so that the start is seen before the first time report.
    PlayerHarness harness({.timeReportPeriod = std::chrono::milliseconds(250)});
    MusicPlayer &player = *harness.player;
    const QString videoID = QStringLiteral("aB3_dE5-gH7");
    const std::optional<double> duration = printedDuration < 0 ? std::nullopt : std::optional(printedDuration);
    harness.ytdlp().setStream(videoID, m_streams.url(path), duration, printedHeaders(), 0.02);
    const Track song = downloaded ? PlayerHarness::addressTrack(localFile("gone.m4a"), "Descargada", videoID)
                                  : PlayerHarness::catalogTrack(videoID, "Canción");

    struct Moment
    {
        bool playing = false;
        double position = -1;
        double duration = -1;
    };
    std::optional<Moment> started;
    // Read once the start has run its course, before any time report.
    connect(&player, &MusicPlayer::loadingChanged, this, [&] {
        if (!player.loading())
            QMetaObject::invokeMethod(
                this, [&] { started = Moment{player.isPlaying(), player.position(), player.duration()}; },
                Qt::QueuedConnection);
    });

    player.play(song, {song});
    QCOMPARE(player.track(), std::optional(song));
    QCOMPARE(player.queue(), QList<Track>{song});
    QVERIFY(player.loading());
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0.0);
    QCOMPARE(player.duration(), 0.0);

    SETTLE_VERIFY_WITH_TIMEOUT(started.has_value(), 10000);
    QVERIFY(started->playing);
    QCOMPARE(started->position, 0.0);
    QCOMPARE(started->duration, duration.value_or(0));
    QVERIFY(!player.isYouTubePlayback());
    QCOMPARE(player.playbackError(), std::nullopt);

    player.setTimeReportPeriod(std::chrono::milliseconds(20));
    SETTLE_VERIFY_WITH_TIMEOUT(player.position() > 0.5, 10000);
    // The item's own length replaces what yt-dlp printed.
    SETTLE_VERIFY2(std::abs(player.duration() - longLength) < 0.2, qPrintable(QString::number(player.duration())));
    QVERIFY(player.isPlaying());
    QCOMPARE(harness.ytdlp().runs(), QStringList{videoID});
    QCOMPARE(harness.scriptedPage->video, QString());

    // The server refuses a request without the headers, so every answer shows they were there.
    const QList<MediaFileServer::Request> requests = requestsTo(m_streams, path);
    QVERIFY(!requests.isEmpty());
    for (const MediaFileServer::Request &request : requests) {
        QVERIFY2(request.status == 200 || request.status == 206, qPrintable(QString::number(request.status)));
        QCOMPARE(request.header("Accept-Language"), QByteArray("es-MX,es;q=0.9"));
    }
}

void tst_MusicPlayer::failedResolutionGoesToTheWebPlayer()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QString videoID = QStringLiteral("Zz9-Yy8_Xx7");
    harness.ytdlp().setFailure(videoID);
    const Track song = PlayerHarness::catalogTrack(videoID, "Sin stream");
    QSignalSpy errors(&player, &MusicPlayer::playbackErrorChanged);
    // The web player is the way on: nothing to warn about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("web player|could not be played|yt-dlp")));

    player.play(song, {song});
    QVERIFY(player.loading());
    SETTLE_VERIFY_WITH_TIMEOUT(player.isYouTubePlayback(), 10000);
    QVERIFY(player.isPlaying());
    QVERIFY(!player.loading());
    QCOMPARE(player.playbackError(), std::nullopt);
    QVERIFY(errors.isEmpty());
    // yt-dlp was asked in each of its three ways before the web player took over.
    QCOMPARE(harness.ytdlp().runs(), QStringList(3, videoID));
    SETTLE_COMPARE(harness.scriptedPage->video, videoID);
    QVERIFY(!harness.media->isPlaying());

    harness.scriptedPage->position = 12.5;
    SETTLE_COMPARE(player.position(), 12.5);
    QCOMPARE(player.duration(), 200.0);
    QVERIFY(player.isPlaying());
}

void tst_MusicPlayer::failedStreamGoesToTheWebPlayer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fields>("headers");
    QTest::addColumn<int>("status"); // what the server answered the stream's first request

    QTest::newRow("headers refused") << "/refused.webm" << Fields{{"User-Agent", QString::fromLatin1(userAgent)}} << 403;
    QTest::newRow("not on the server") << "/gone.webm" << printedHeaders() << 404;
    QTest::newRow("not audio") << "/broken.wav" << printedHeaders() << 200;
}

void tst_MusicPlayer::failedStreamGoesToTheWebPlayer()
{
    QFETCH(QString, path);
    QFETCH(Fields, headers);
    QFETCH(int, status);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QString videoID = QStringLiteral("Fa1l1ngStrm");
    harness.ytdlp().setStream(videoID, m_streams.url(path), longLength, headers);
    const Track song = PlayerHarness::catalogTrack(videoID, "Falla");
    QSignalSpy errors(&player, &MusicPlayer::playbackErrorChanged);

    player.play(song, {song});
    SETTLE_VERIFY_WITH_TIMEOUT(player.isYouTubePlayback(), 10000);
    QVERIFY(player.isPlaying());
    QVERIFY(!player.loading());
    QVERIFY(errors.isEmpty());
    SETTLE_COMPARE(harness.scriptedPage->video, videoID);
    QCOMPARE(harness.ytdlp().runCount(videoID), 1);
    QVERIFY(!requestsTo(m_streams, path).isEmpty());
    QCOMPARE(requestsTo(m_streams, path).first().status, status);
    // The spent stream is gone from the cache.
    QCOMPARE(harness.cache().value(videoID), std::nullopt);

    // And so the next start of the song asks yt-dlp again.
    harness.ytdlp().setStream(videoID, m_streams.url("/long.webm"), longLength, printedHeaders());
    player.play(song, {song});
    QVERIFY(!player.isYouTubePlayback());
    SETTLE_VERIFY_WITH_TIMEOUT(player.position() > 0.3, 10000);
    QVERIFY(!player.isYouTubePlayback());
    QCOMPARE(harness.ytdlp().runCount(videoID), 2);
}

void tst_MusicPlayer::onlyTheLastOfTwoQuickPlaysStarts_data()
{
    QTest::addColumn<bool>("secondResolves");

    QTest::newRow("second song streams") << true;
    QTest::newRow("second song goes to the web player") << false;
}

void tst_MusicPlayer::onlyTheLastOfTwoQuickPlaysStarts()
{
    QFETCH(bool, secondResolves);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track first = PlayerHarness::catalogTrack(QStringLiteral("Primera0001"), "Primera");
    const Track second = PlayerHarness::catalogTrack(QStringLiteral("Segunda0002"), "Segunda");
    // The first resolution ends well after the second one.
    harness.ytdlp().setStream(*first.cloudID, m_streams.url("/first.webm"), longLength, printedHeaders(), 0.1);
    if (secondResolves)
        harness.ytdlp().setStream(*second.cloudID, m_streams.url("/second.wav"), longLength, printedHeaders());
    else
        harness.ytdlp().setFailure(*second.cloudID);

    player.play(first, {first});
    QVERIFY(settle([&] { return !harness.ytdlp().runs().isEmpty(); }, 5000));
    QCOMPARE(harness.ytdlp().runs(), QStringList{*first.cloudID});
    player.play(second, {second});
    QCOMPARE(player.track(), std::optional(second));
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading(), 10000);
    const quint64 item = harness.media->currentItem();
    // Wait until the first resolution has ended too: yt-dlp's answer is then in the cache, and what it sets
    // going is queued.
    SETTLE_VERIFY_WITH_TIMEOUT(harness.cache().value(*first.cloudID).has_value(), 10000);
    QCoreApplication::sendPostedEvents();

    // The late first answer changed nothing: no item was started for it.
    QCOMPARE(harness.media->currentItem(), item);
    QCOMPARE(player.track(), std::optional(second));
    QCOMPARE(player.queue(), QList<Track>{second});
    QVERIFY(player.isPlaying());
    QCOMPARE(player.isYouTubePlayback(), !secondResolves);
    QCOMPARE(harness.scriptedPage->video, secondResolves ? QString() : *second.cloudID);
    QVERIFY(requestsTo(m_streams, "/first.webm").isEmpty());
    QCOMPARE(requestsTo(m_streams, "/second.wav").isEmpty(), !secondResolves);
}

void tst_MusicPlayer::addressPathPlaysWithoutHeaders_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("cloudID");

    QTest::newRow("preview clip") << true << QString();
    QTest::newRow("preview clip with a 12-character identifier") << true << QStringLiteral("aB3_dE5-gH7x");
    QTest::newRow("local file") << false << QString();
    QTest::newRow("local file with a 10-character identifier") << false << QStringLiteral("aB3_dE5-gH");
}

void tst_MusicPlayer::addressPathPlaysWithoutHeaders()
{
    QFETCH(bool, preview);
    QFETCH(QString, cloudID);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QUrl url = preview ? m_open.url("/long.m4a") : localFile("long.wav");
    const Track song = PlayerHarness::addressTrack(url, "Directa",
                                                   cloudID.isEmpty() ? std::nullopt : std::optional(cloudID));

    player.play(song, {song});
    QVERIFY(!player.loading());
    QVERIFY(player.isPlaying());
    QCOMPARE(player.duration(), 0.0);
    SETTLE_VERIFY_WITH_TIMEOUT(player.position() > 0.5, 10000);
    SETTLE_VERIFY(std::abs(player.duration() - longLength) < 0.2);
    QVERIFY(!player.isYouTubePlayback());
    QCOMPARE(player.playbackError(), std::nullopt);
    QVERIFY(harness.ytdlp().runs().isEmpty());

    if (preview) {
        QVERIFY(!m_open.requests().isEmpty());
        for (const MediaFileServer::Request &request : m_open.requests()) {
            QCOMPARE(request.headerCount(tokenName), 0);
            QVERIFY(request.header("User-Agent") != userAgent);
        }
    }
}

void tst_MusicPlayer::addressPathFailureShowsTheMessage_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("cloudID");

    QTest::newRow("missing file, 10-character identifier") << localFile("gone.wav") << "aB3_dE5-gH";
    QTest::newRow("missing file, 12-character identifier") << localFile("gone.wav") << "aB3_dE5-gH7x";
    QTest::newRow("local file that is not audio") << localFile("broken.wav") << QString();
    QTest::newRow("preview address not found") << m_open.url("/nothing.m4a") << QString();
    // The stream host refuses a request without the stream's headers, and the address path sends none.
    QTest::newRow("stream address without its headers") << m_streams.url("/long.webm") << "aB3_dE5-gH";
}

void tst_MusicPlayer::addressPathFailureShowsTheMessage()
{
    QFETCH(QUrl, url);
    QFETCH(QString, cloudID);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track song = PlayerHarness::addressTrack(url, "Rota", cloudID.isEmpty() ? std::nullopt : std::optional(cloudID));
    const Track other = PlayerHarness::addressTrack(localFile("long.wav"), "Otra");
    // The user reads the fixed text; the log keeps the engine's reason, once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the song could not be played: \"[^\"]+\"$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("could not be played")));

    player.play(song, {other, song});
    SETTLE_COMPARE_WITH_TIMEOUT(player.playbackError(), std::optional(MusicPlayer::failureText), 10000);
    QVERIFY(!player.loading());
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.isYouTubePlayback());
    QCOMPARE(player.track(), std::optional(song));
    QCOMPARE(player.queue(), (QList<Track>{other, song}));
    QVERIFY(harness.ytdlp().runs().isEmpty());
    QCOMPARE(harness.scriptedPage->video, QString());

    // A failed item cannot be resumed: play stays off.
    player.toggle();
    QVERIFY(!player.isPlaying());

    for (const MediaFileServer *server : {&m_streams, &m_open}) {
        for (const MediaFileServer::Request &request : requestsTo(*server, url.path()))
            QCOMPARE(request.headerCount(tokenName), 0);
    }

    // The next song clears the message.
    player.next();
    QCOMPARE(player.track(), std::optional(other));
    QCOMPARE(player.playbackError(), std::nullopt);
    QVERIFY(player.isPlaying());
}

// A sink that never takes a buffer: the whole clip arrives, and the item never starts, rebuilt or not.
void tst_MusicPlayer::stalledPreviewShowsTheMessage()
{
    EnvironmentOverride sink("ZEDUZIZUZ_AUDIO_SINK", "valve drop=true ! fakesink sync=true");
    PlayerHarness harness;
    harness.media->setStallTimeout(std::chrono::milliseconds(200));
    MusicPlayer &player = *harness.player;
    const Track clip = PlayerHarness::addressTrack(m_open.url("/long.webm"), "Atorada");

    player.play(clip, {clip});
    QVERIFY(player.isPlaying());
    SETTLE_COMPARE_WITH_TIMEOUT(player.playbackError(), std::optional(MusicPlayer::failureText), 5000);
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0.0);
    // Built twice, each time for the whole clip.
    QCOMPARE(requestsTo(m_open, "/long.webm").size(), 2);
}

void tst_MusicPlayer::prefetchesTheNextSong_data()
{
    // Queue entries: A, B, C, D catalog songs; A2 another song of A's video; P a preview clip without an
    // identifier; T a local file with a 10-character identifier.
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QString>("current"); // need not be in the queue
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QString>("prefetched"); // empty: none

    QTest::newRow("next song") << QStringList{"A", "B", "C"} << "A" << false << "B";
    QTest::newRow("wraps to the first") << QStringList{"B", "C", "A"} << "A" << false << "B";
    QTest::newRow("in order also with shuffle") << QStringList{"A", "B", "C", "D"} << "A" << true << "B";
    QTest::newRow("preview before a catalog song") << QStringList{"P", "B"} << "P" << false << "B";
    QTest::newRow("one song") << QStringList{"A"} << "A" << false << "";
    QTest::newRow("same video next") << QStringList{"A", "A2"} << "A" << false << "";
    QTest::newRow("next without an identifier") << QStringList{"A", "P"} << "A" << false << "";
    QTest::newRow("next with a 10-character identifier") << QStringList{"A", "T"} << "A" << false << "";
    QTest::newRow("current song not in the queue") << QStringList{"B", "C"} << "A" << false << "";
}

void tst_MusicPlayer::prefetchesTheNextSong()
{
    QFETCH(QStringList, queue);
    QFETCH(QString, current);
    QFETCH(bool, shuffle);
    QFETCH(QString, prefetched);

    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    player.setShuffleEnabled(shuffle);
    QHash<QString, Track> songs;
    for (const QString name : {"A", "B", "C", "D"}) {
        const QString videoID = QStringLiteral("Video%1xxxxx").arg(name);
        songs.insert(name, PlayerHarness::catalogTrack(videoID, name));
        harness.ytdlp().setStream(videoID, m_streams.url("/long.webm"), longLength, printedHeaders());
    }
    songs.insert("A2", PlayerHarness::catalogTrack(*songs["A"].cloudID, "A2"));
    songs.insert("P", PlayerHarness::addressTrack(localFile("long.wav"), "P"));
    songs.insert("T", PlayerHarness::addressTrack(localFile("long.wav"), "T", QStringLiteral("Video0Txxx")));
    QList<Track> tracks;
    for (const QString &name : queue)
        tracks.append(songs[name]);
    const Track song = songs[current];

    player.play(song, tracks);
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && !player.loading(), 10000);
    QStringList expected;
    if (song.cloudID)
        expected << *song.cloudID;
    if (!prefetched.isEmpty())
        expected << *songs[prefetched].cloudID;
    SETTLE_COMPARE_WITH_TIMEOUT(harness.ytdlp().runs(), expected, 5000);
    // No further run may start: once these runs have ended, whatever they would set going is queued.
    for (const QString &videoID : expected)
        SETTLE_VERIFY_WITH_TIMEOUT(harness.cache().value(videoID).has_value(), 5000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(harness.ytdlp().runs(), expected);
    QVERIFY(!player.isYouTubePlayback());

    if (prefetched.isEmpty() || shuffle)
        return;
    // The next song starts from the cache, without another run.
    player.next();
    QCOMPARE(player.track(), std::optional(songs[prefetched]));
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && !player.loading(), 10000);
    QCOMPARE(harness.ytdlp().runCount(*songs[prefetched].cloudID), 1);
}

void tst_MusicPlayer::equalizerShapesThePlatformItem()
{
    EnvironmentOverride sink("ZEDUZIZUZ_AUDIO_SINK",
                             "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! "
                             "fakesink name=zzout sync=true signal-handoffs=true");
    // Declared before the player, so that they outlive every pipeline that reports to them.
    LevelMeter flat;
    LevelMeter fresh;
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const QString videoID = QStringLiteral("EqUaLiZeR01");
    harness.ytdlp().setStream(videoID, m_streams.url("/long.wav"), longLength, printedHeaders());
    const Track song = PlayerHarness::catalogTrack(videoID, "Ecualizada");
    const QList<double> cut(10, -12.0);

    // Off: the tone passes at its own level.
    harness.defaults().setBool(QStringLiteral("equalizerEnabled"), false);
    harness.defaults().setDoubleList(QStringLiteral("equalizerGains"), cut);
    player.play(song, {song});
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading(), 10000);
    QVERIFY(flat.attach(harness.media->audioSink()));
    const double open = flat.settled();
    QVERIFY2(open > 0.1, qPrintable(QString::number(open)));

    // On, then reloaded into the playing item: every band cut by 12 dB.
    harness.defaults().setBool(QStringLiteral("equalizerEnabled"), true);
    // The level must not change before the reload. Whatever the change sets going has run once the posted
    // events have; the buffers that pass after it would carry the new mix.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(std::abs(flat.settled() - open) < 0.1 * open, "settings alone change nothing until the reload");
    player.reloadEqualizer();
    SETTLE_VERIFY_WITH_TIMEOUT(flat.level < 0.4 * open, 5000);
    const double reloaded = flat.settled();
    QVERIFY2(reloaded < 0.4 * open, qPrintable(QStringLiteral("%1 against %2").arg(reloaded).arg(open)));

    // A new item gets the mix from its start.
    player.stop();
    player.play(song, {song});
    SETTLE_VERIFY_WITH_TIMEOUT(!player.loading(), 10000);
    QVERIFY(fresh.attach(harness.media->audioSink()));
    SETTLE_VERIFY_WITH_TIMEOUT(fresh.buffers > 0, 5000);
    QVERIFY2(fresh.level < 0.4 * open, qPrintable(QString::number(fresh.level)));

    // Off again, reloaded: the tone is back.
    harness.defaults().setBool(QStringLiteral("equalizerEnabled"), false);
    player.reloadEqualizer();
    SETTLE_VERIFY_WITH_TIMEOUT(std::abs(fresh.level - open) < 0.1 * open, 5000);
    const double restored = fresh.settled();
    QVERIFY2(std::abs(restored - open) < 0.1 * open, qPrintable(QString::number(restored)));
}

void tst_MusicPlayer::webReportsCountOnlyOnTheWebEngine()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track song = PlayerHarness::addressTrack(localFile("long.wav"), "Local");
    const Track later = PlayerHarness::addressTrack(localFile("long.wav"), "Después");
    player.play(song, {song, later});
    SETTLE_VERIFY(player.position() > 0.3);

    // The page reports a video of its own that ends and fails.
    ScriptedWebPage &page = *harness.scriptedPage;
    page.video = QStringLiteral("Otro0000000");
    page.duration = 99;
    page.position = 98;
    page.state = 0;
    page.fail(150);
    const int reads = page.snapshotReads;
    SETTLE_VERIFY(page.snapshotReads > reads + 5);
    page.state = 2;
    SETTLE_VERIFY(page.snapshotReads > reads + 10);

    QCOMPARE(player.track(), std::optional(song));
    QVERIFY(player.isPlaying());
    QCOMPARE(player.playbackError(), std::nullopt);
    // The song's own clock, not the page's 98 s. At sixteen times real time the song is half over within
    // 0.3 s, so no tighter bound holds on a loaded machine.
    QVERIFY2(player.position() < longLength, qPrintable(QString::number(player.position())));
    QVERIFY(std::abs(player.duration() - longLength) < 0.2);
}

void tst_MusicPlayer::webPlayerFollowsItsReports()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("WebOnly0001"), "Web");
    player.play(song, {song});
    SETTLE_VERIFY_WITH_TIMEOUT(player.isYouTubePlayback(), 10000);
    ScriptedWebPage &page = *harness.scriptedPage;
    SETTLE_COMPARE(page.video, *song.cloudID);

    page.position = 42.25;
    page.duration = 180;
    SETTLE_COMPARE(player.position(), 42.25);
    QCOMPARE(player.duration(), 180.0);
    QVERIFY(player.isPlaying());

    // Paused on the page itself: the player follows.
    page.state = 2;
    SETTLE_VERIFY(!player.isPlaying());
    page.state = 1;
    SETTLE_VERIFY(player.isPlaying());
}

void tst_MusicPlayer::newSongPausesTheWebVideo()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track web = PlayerHarness::catalogTrack(QStringLiteral("WebOnly0002"), "Web");
    const Track local = PlayerHarness::addressTrack(localFile("long.wav"), "Local");
    player.play(web, {web, local});
    ScriptedWebPage &page = *harness.scriptedPage;
    SETTLE_VERIFY_WITH_TIMEOUT(page.state == 1 && page.video == *web.cloudID, 10000);

    player.next();
    QCOMPARE(player.track(), std::optional(local));
    QVERIFY(!player.isYouTubePlayback());
    QCOMPARE(page.state, 2);
    QCOMPARE(page.scripts.last(), QStringLiteral("player.pauseVideo()"));
    SETTLE_VERIFY(player.position() > 0.3);

    // The paused web video's reports no longer reach the player.
    page.position = 150;
    // Its reports must not move the player: let a few of them come.
    const int reads = page.snapshotReads;
    SETTLE_VERIFY(page.snapshotReads > reads + 5);
    QVERIFY(player.position() < 5);
    QVERIFY(player.isPlaying());
}

void tst_MusicPlayer::webErrorShowsTheMessage()
{
    PlayerHarness harness;
    MusicPlayer &player = *harness.player;
    const Track web = PlayerHarness::catalogTrack(QStringLiteral("WebOnly0003"), "Web");
    player.play(web, {web});
    ScriptedWebPage &page = *harness.scriptedPage;
    SETTLE_VERIFY_WITH_TIMEOUT(page.state == 1 && player.isYouTubePlayback(), 10000);

    QTest::ignoreMessage(QtWarningMsg, "the web player could not play the song: \"web player error 150\"");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("could not play")));
    page.fail(150);
    SETTLE_COMPARE(player.playbackError(), std::optional(MusicPlayer::failureText));
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.loading());
    QCOMPARE(player.track(), std::optional(web));

    player.play(web, {web});
    QCOMPARE(player.playbackError(), std::nullopt);
}

void tst_MusicPlayer::lateResolutionAfterThePlayerIsGone()
{
    auto harness = std::make_unique<PlayerHarness>();
    const Track song = PlayerHarness::catalogTrack(QStringLiteral("GoneSoon001"), "Tarde");
    // Slow enough to answer after the player is gone, which goes as soon as the run has begun.
    harness->ytdlp().setStream(*song.cloudID, m_streams.url("/late.webm"), longLength, printedHeaders(), 0.05);
    harness->player->play(song, {song, PlayerHarness::catalogTrack(QStringLiteral("GoneSoon002"), "Otra")});
    QVERIFY(settle([&] { return harness->ytdlp().runs().size() == 1; }, 5000));
    AudioStreamCache &cache = harness->cache();
    harness->player.reset();
    SETTLE_VERIFY_WITH_TIMEOUT(cache.value(*song.cloudID).has_value(), 5000);
    // The late answer must start nothing: a short fixed wait gives it the chance.
    QTest::qWait(100);
    QVERIFY(requestsTo(m_streams, "/late.webm").isEmpty());
}

ZZ_TEST_MAIN(tst_MusicPlayer)
#include "tst_MusicPlayer.moc"
