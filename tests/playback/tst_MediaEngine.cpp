#include "playback/MediaEngine.h"
#include "playback/PlayerEqualizer.h"

#include "AudioFixtures.h"
#include "EnvironmentOverride.h"
#include "FastClock.h"
#include "MediaFileServer.h"
#include "TestMain.h"
#include "Settle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>

using Format = AudioFixtures::Format;
using Fields = QMap<QString, QString>;

namespace {

const QString userAgent = QStringLiteral("ZeduZizuzTest/2.0 (X11; Linux x86_64)");
const QString tokenName = QStringLiteral("X-Zz-Token");
const QString tokenValue = QStringLiteral("a1;b=2");

constexpr double shortLength = 1.0;
constexpr double longLength = 30.0;
// Synced sinks run on a clock this many times as fast as real time.
constexpr int clockRate = 16;

// On the clocked sink an item takes its own length, in the clock's time, to play: one that ends much sooner
// did not play.
qint64 shortPlayMs()
{
    return FastClock::realMs(shortLength - 0.2);
}

// Items play as fast as the machine goes, unless a test measures time or needs an item caught in mid-play.
const QByteArray fastSink = "fakesink sync=false";
const QByteArray clockedSink = "fakesink sync=true";

Fields streamHeaders()
{
    return {{"User-Agent", userAgent}, {tokenName, tokenValue}};
}

// GLib's criticals are API misuse somewhere below the engine, reported and otherwise ignored: count them.
std::atomic<int> glibCriticals{0};

void countCriticals(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer data)
{
    if (level & G_LOG_LEVEL_CRITICAL)
        ++glibCriticals;
    g_log_default_handler(domain, level, message, data);
}

// Pipelines finalized so far, counted from the thread that lets go of them last.
std::atomic<int> finalizedPipelines{0};

// Counts the pipeline the element sits in once it is finalized; false when the element is in none.
bool watchPipelineOf(GstElement *element)
{
    GstObject *top = GST_OBJECT(gst_object_ref(element));
    while (GstObject *parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    const bool inPipeline = GST_IS_PIPELINE(top);
    if (inPipeline)
        g_object_weak_ref(G_OBJECT(top), [](gpointer, GObject *) { ++finalizedPipelines; }, nullptr);
    gst_object_unref(top);
    return inPipeline;
}

// Wraps the sink in a bin whose valve lets nothing through, not even the end: the item never prerolls,
// as one whose demuxer is lost does.
GstElement *stallingSink(GstElement *sink)
{
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *valve = gst_element_factory_make("valve", nullptr);
    g_object_set(valve, "drop", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(bin), valve, sink, nullptr);
    gst_element_link(valve, sink);
    GstPad *pad = gst_element_get_static_pad(valve, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

// Set once the element is finalized. For an item's audio sink that means its pipeline has stopped: every
// report it made is already queued on the event loop, and none follows.
std::shared_ptr<std::atomic<bool>> watchFinalized(GstElement *element)
{
    using Flag = std::shared_ptr<std::atomic<bool>>;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    g_object_weak_ref(
        G_OBJECT(element),
        [](gpointer data, GObject *) {
            auto *held = static_cast<Flag *>(data);
            **held = true;
            delete held;
        },
        new Flag(flag));
    return flag;
}

// Waits until the element is finalized, then delivers what its pipeline reported.
bool awaitReleased(const std::shared_ptr<std::atomic<bool>> &released)
{
    if (released && !QTest::qWaitFor([&released] { return released->load(); }, 10000))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Format)

class tst_MediaEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsToTheEnd_data();
    void playsToTheEnd();
    void unsendableHeaderFieldsAreLeftOut_data();
    void unsendableHeaderFieldsAreLeftOut();
    void failsOnce_data();
    void failsOnce();
    void seeksOverHttpWithTheHeaders_data();
    void seeksOverHttpWithTheHeaders();
    void seekBeforeReadyWaits_data();
    void seekBeforeReadyWaits();
    void pauseHoldsThePosition();
    void unloadReleasesTheItem();
    void releasedPipelineIsFinalized_data();
    void releasedPipelineIsFinalized();
    void endedItemPlaysAgainFromTheStart();
    void messagesOfAnEarlierItemAreDropped_data();
    void messagesOfAnEarlierItemAreDropped();
    void audioSinkFactoryWrapsEachItemsSink();
    void failingAudioSinkFactoryLeavesThePlainSink();
    void playsThroughTheEqualizer();
    void audioSinkFromTheEnvironment_data();
    void audioSinkFromTheEnvironment();
    void stalledItemIsRebuiltOnce_data();
    void stalledItemIsRebuiltOnce();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    // Waits for the long compressed fixtures and serves them.
    void awaitLongEncodings();

    QTemporaryDir m_dir;
    MediaFileServer m_server;
    // Encoding them takes most of the fixtures' time: they are written while the first tests run.
    std::future<bool> m_longEncodings;
};

void tst_MediaEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    g_log_set_default_handler(countCriticals, nullptr);
    qputenv("ZEDUZIZUZ_AUDIO_SINK", fastSink);
    FastClock::install(clockRate);
    const QList<Format> formats{Format::Wav, Format::WebmOpus, Format::M4a};
    QList<AudioFixtures::Tone> tones{{fixture("long.wav"), Format::Wav, longLength}};
    QList<AudioFixtures::Tone> longEncodings;
    for (const Format format : formats) {
        const QString ext = AudioFixtures::extension(format);
        tones.append({fixture("short." + ext), format, shortLength});
        if (format != Format::Wav)
            longEncodings.append({fixture("long." + ext), format, longLength});
    }
    m_longEncodings = std::async(std::launch::async, [longEncodings] { return AudioFixtures::write(longEncodings); });
    QVERIFY(AudioFixtures::write(tones));
    for (const Format format : formats)
        m_server.serve("/short." + AudioFixtures::extension(format), fixture("short." + AudioFixtures::extension(format)));
    m_server.serve("/long.wav", fixture("long.wav"));
    QVERIFY(QFile::copy(fixture("short.wav"), fixture("Canción #1 100% .wav")));
    QFile broken(fixture("broken.wav"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("RIFF and then not much of a wave file\n").repeated(100));
    broken.close();
    m_server.requireHeaders({{"User-Agent", userAgent.toUtf8()}, {tokenName.toUtf8(), tokenValue.toUtf8()}});
}

void tst_MediaEngine::awaitLongEncodings()
{
    if (!m_longEncodings.valid())
        return;
    QVERIFY(m_longEncodings.get());
    m_server.serve("/long.webm", fixture("long.webm"));
    m_server.serve("/long.m4a", fixture("long.m4a"));
}

void tst_MediaEngine::init()
{
    m_server.clearRequests();
    m_server.setRate(0);
    glibCriticals = 0;
}

void tst_MediaEngine::cleanup()
{
    QCOMPARE(glibCriticals.load(), 0);
}

void tst_MediaEngine::playsToTheEnd_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<Fields>("headers");

    QTest::newRow("local wav") << QUrl::fromLocalFile(fixture("short.wav")) << Fields();
    QTest::newRow("local webm opus") << QUrl::fromLocalFile(fixture("short.webm")) << Fields();
    QTest::newRow("local m4a") << QUrl::fromLocalFile(fixture("short.m4a")) << Fields();
    QTest::newRow("local name with # % and spaces")
        << QUrl::fromLocalFile(fixture("Canción #1 100% .wav")) << Fields();
    QTest::newRow("http wav") << m_server.url("/short.wav") << streamHeaders();
    QTest::newRow("http webm opus") << m_server.url("/short.webm") << streamHeaders();
    QTest::newRow("http m4a") << m_server.url("/short.m4a") << streamHeaders();
    QTest::newRow("http, header names in any case")
        << m_server.url("/short.m4a") << Fields{{"user-agent", userAgent}, {"x-zz-token", tokenValue}};
}

void tst_MediaEngine::playsToTheEnd()
{
    QFETCH(QUrl, url);
    QFETCH(Fields, headers);

    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    const quint64 id = engine.load(url, headers);
    QVERIFY(id != 0);
    QCOMPARE(engine.currentItem(), id);
    QVERIFY(!engine.isPlaying());

    QElapsedTimer clock;
    clock.start();
    engine.play();
    QVERIFY(engine.isPlaying());
    QVERIFY(ended.wait(10000));
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toULongLong(), id);
    QVERIFY2(clock.elapsed() >= shortPlayMs(), qPrintable(QString::number(clock.elapsed())));

    QVERIFY(!engine.isPlaying());
    QVERIFY(engine.duration().has_value());
    QVERIFY2(std::abs(*engine.duration() - shortLength) < 0.1, qPrintable(QString::number(*engine.duration())));
    QVERIFY2(std::abs(engine.currentTime() - shortLength) < 0.15, qPrintable(QString::number(engine.currentTime())));

    if (url.scheme() == "http") {
        QVERIFY(!m_server.requests().isEmpty());
        for (const MediaFileServer::Request &request : m_server.requests())
            QVERIFY2(request.status == 200 || request.status == 206, qPrintable(QString::number(request.status)));
    }
}

void tst_MediaEngine::unsendableHeaderFieldsAreLeftOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("absent"); // the name the server would read if the field went out

    // A line break would smuggle in a second token, and the server would refuse the request.
    QTest::newRow("line break in the value") << "X-Note" << "a\r\nX-Zz-Token: forged" << QByteArray("X-Note");
    QTest::newRow("space in the name") << "X Note" << "a" << QByteArray("X Note");
    QTest::newRow("colon in the name") << "X-Extra:" << "b" << QByteArray("X-Extra");
}

void tst_MediaEngine::unsendableHeaderFieldsAreLeftOut()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, absent);

    Fields fields = streamHeaders();
    fields.insert(name, value);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    engine.load(m_server.url("/short.webm"), fields);
    engine.play();
    QVERIFY(ended.wait(10000));
    QVERIFY(failed.isEmpty());
    QVERIFY(!m_server.requests().isEmpty());
    for (const MediaFileServer::Request &request : m_server.requests()) {
        QCOMPARE(request.status, 200);
        QCOMPARE(request.headerCount(absent), 0);
    }
}

void tst_MediaEngine::failsOnce_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<Fields>("headers");

    QTest::newRow("missing local file") << QUrl::fromLocalFile(fixture("gone #2.wav")) << Fields();
    QTest::newRow("local file that is not audio") << QUrl::fromLocalFile(fixture("broken.wav")) << Fields();
    QTest::newRow("folder") << QUrl::fromLocalFile(m_dir.path()) << Fields();
    QTest::newRow("http without headers") << m_server.url("/short.wav") << Fields();
    QTest::newRow("http with another user agent")
        << m_server.url("/short.wav") << Fields{{"User-Agent", "Other/1.0"}, {tokenName, tokenValue}};
    QTest::newRow("http without the token") << m_server.url("/short.wav") << Fields{{"User-Agent", userAgent}};
    QTest::newRow("http not found") << m_server.url("/nothing.wav") << streamHeaders();
    QTest::newRow("nothing listens") << QUrl("http://127.0.0.1:1/short.wav") << streamHeaders();
    QTest::newRow("other scheme") << QUrl("ftp://127.0.0.1/short.wav") << Fields();
    QTest::newRow("empty address") << QUrl() << Fields();
}

void tst_MediaEngine::failsOnce()
{
    QFETCH(QUrl, url);
    QFETCH(Fields, headers);

    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    const quint64 id = engine.load(url, headers);
    // None when the item fails before it has a pipeline.
    const auto released = engine.audioSink() ? watchFinalized(engine.audioSink()) : nullptr;
    engine.play();
    QVERIFY(failed.wait(5000));
    // A failing HTTP source reports several errors; no second failure may follow.
    QVERIFY(awaitReleased(released));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toULongLong(), id);
    QVERIFY(ended.isEmpty());
    QVERIFY(!engine.isPlaying());
    QCOMPARE(engine.currentItem(), id);

    // A failed item takes no more commands and the engine stays usable.
    engine.play();
    engine.seek(1);
    QVERIFY(!engine.isPlaying());
    const quint64 next = engine.load(QUrl::fromLocalFile(fixture("short.wav")));
    QVERIFY(next > id);
    engine.seek(shortLength / 2);
    engine.play();
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().toULongLong(), next);
    QCOMPARE(failed.size(), 1);
}

void tst_MediaEngine::seeksOverHttpWithTheHeaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("rangeForTheSeek");
    QTest::addColumn<int>("downloadSeconds"); // how long the whole file takes to come

    // Slow enough that the seek lands beyond what has arrived, so that it takes a range request, even when a
    // busy machine is slow to start playing.
    QTest::newRow("wav") << "/long.wav" << true << 8;
    QTest::newRow("webm opus") << "/long.webm" << true << 2;
    // The demuxer reads the index at the end of the file with range requests before it plays. Now and then
    // GStreamer's download buffer (1.22) then fills the gap at the start and lets that read wait for the
    // whole download, after which the seek needs no request of its own; that wait is kept short.
    QTest::newRow("fragmented m4a") << "/long.m4a" << false << 1;
}

void tst_MediaEngine::seeksOverHttpWithTheHeaders()
{
    QFETCH(QString, path);
    QFETCH(bool, rangeForTheSeek);
    QFETCH(int, downloadSeconds);
    awaitLongEncodings();
    if (QTest::currentTestFailed())
        return;

    const qint64 size = QFileInfo(fixture(path.mid(1))).size();
    m_server.setRate(size / downloadSeconds);
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy seeked(&engine, &MediaEngine::seekCompleted);
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    const quint64 id = engine.load(m_server.url(path), streamHeaders());
    engine.play();
    QVERIFY(settle([&] { return engine.currentTime() > 0.2 || !failed.isEmpty(); }, 15000));
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));

    const qsizetype requestsBeforeSeek = m_server.requests().size();
    const double target = longLength - 10;
    // GStreamer's download buffer (1.22) now and then lets the first read wait for much of the download; when
    // the target has arrived by the seek, the seek needs no request of its own.
    const qint64 targetOffset = qint64(double(size) * target / longLength);
    const bool targetArrived = std::any_of(m_server.requests().begin(), m_server.requests().end(), [&](const auto &r) {
        const qint64 start = r.rangeStart.value_or(0);
        return start <= targetOffset && start + r.bodySent() > targetOffset;
    });
    engine.seek(target);
    QCOMPARE(engine.currentTime(), target);
    QVERIFY(seeked.wait(10000));
    QCOMPARE(seeked.size(), 1);
    QCOMPARE(seeked.first().at(0).toULongLong(), id);
    QCOMPARE(seeked.first().at(1).toDouble(), target);
    QVERIFY(settle([&] { return engine.currentTime() > target + 0.2; }, 5000));
    QVERIFY2(engine.currentTime() < target + 2, qPrintable(QString::number(engine.currentTime())));
    QVERIFY(engine.isPlaying());

    // The server answers 403 to a request without the headers, so every answer shows that they were there.
    qsizetype ranges = 0;
    qsizetype rangesAfterSeek = 0;
    for (qsizetype i = 0; i < m_server.requests().size(); ++i) {
        const MediaFileServer::Request &request = m_server.requests().at(i);
        QVERIFY2(request.status == 200 || request.status == 206, qPrintable(QString::number(request.status)));
        const bool range = request.rangeStart.value_or(0) > 0;
        ranges += range ? 1 : 0;
        rangesAfterSeek += range && i >= requestsBeforeSeek ? 1 : 0;
    }
    QVERIFY(ranges > 0);
    if (rangeForTheSeek && !targetArrived)
        QVERIFY(rangesAfterSeek > 0);

    // The rest of the file may come at once: the download would otherwise take a while to reach the end.
    m_server.setRate(0);
    engine.seek(longLength - 0.5);
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.first().first().toULongLong(), id);
    QVERIFY(failed.isEmpty());
}

void tst_MediaEngine::seekBeforeReadyWaits_data()
{
    QTest::addColumn<QList<double>>("seeks");
    QTest::addColumn<double>("target");

    QTest::newRow("one seek") << QList<double>{2.0} << 2.0;
    QTest::newRow("the last of several") << QList<double>{0.5, 2.6, 2.0} << 2.0;
    QTest::newRow("negative ignored") << QList<double>{2.0, -1.0} << 2.0;
    QTest::newRow("not finite ignored") << QList<double>{2.0, qQNaN(), qInf()} << 2.0;
    QTest::newRow("to the start") << QList<double>{2.0, 0.0} << 0.0;
}

void tst_MediaEngine::seekBeforeReadyWaits()
{
    QFETCH(QList<double>, seeks);
    QFETCH(double, target);

    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy seeked(&engine, &MediaEngine::seekCompleted);
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    const quint64 id = engine.load(QUrl::fromLocalFile(fixture("long.wav")));
    for (const double seconds : seeks)
        engine.seek(seconds);
    QCOMPARE(engine.currentTime(), target);
    QVERIFY(seeked.wait(5000));
    QVERIFY(std::abs(engine.currentTime() - target) < 0.05);

    engine.play();
    QVERIFY(settle([&] { return engine.currentTime() > target + 0.3; }));
    QVERIFY(engine.currentTime() < target + 1.5);
    QVERIFY(ended.isEmpty());
    // The queued seeks made one: a second completion would have come while the item played.
    QCOMPARE(seeked.size(), 1);
    QCOMPARE(seeked.first().at(0).toULongLong(), id);
    QCOMPARE(seeked.first().at(1).toDouble(), target);
}

void tst_MediaEngine::pauseHoldsThePosition()
{
    awaitLongEncodings();
    if (QTest::currentTestFailed())
        return;
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    engine.load(QUrl::fromLocalFile(fixture("long.m4a")));
    engine.play();
    QVERIFY(settle([&] { return engine.currentTime() > 0.5; }));

    engine.pause();
    QVERIFY(!engine.isPlaying());
    const double pausedAt = engine.currentTime();
    // Paused, the position must not move: a fixed wait, long on the clock, shows that.
    QTest::qWait(int(FastClock::realMs(1.6)));
    QVERIFY2(std::abs(engine.currentTime() - pausedAt) < 0.05, qPrintable(QString::number(engine.currentTime())));

    engine.play();
    QVERIFY(engine.isPlaying());
    QVERIFY(settle([&] { return engine.currentTime() > pausedAt + 0.3; }));
    QVERIFY(ended.isEmpty());
}

void tst_MediaEngine::unloadReleasesTheItem()
{
    // Clocked and long, so that the item is unloaded in mid-play.
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    const quint64 id = engine.load(QUrl::fromLocalFile(fixture("long.wav")));
    engine.play();
    QVERIFY(settle([&] { return engine.currentTime() > 0.2; }));
    const auto released = watchFinalized(engine.audioSink());

    engine.unload();
    QVERIFY(!engine.isPlaying());
    QCOMPARE(engine.audioSink(), nullptr);
    QCOMPARE(engine.currentTime(), 0.0);
    QCOMPARE(engine.duration(), std::nullopt);
    engine.play();
    engine.seek(1.0);
    QVERIFY(!engine.isPlaying());

    // Neither the end of the released item nor the failure of one released before it was reported arrives.
    engine.load(QUrl::fromLocalFile(fixture("gone.wav")));
    engine.unload();
    QVERIFY(awaitReleased(released));
    QVERIFY(ended.isEmpty());
    QVERIFY(failed.isEmpty());

    const quint64 next = engine.load(QUrl::fromLocalFile(fixture("short.wav")));
    QCOMPARE(next, id + 2);
    engine.play();
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().toULongLong(), next);
}

void tst_MediaEngine::releasedPipelineIsFinalized_data()
{
    QTest::addColumn<QString>("release");

    QTest::newRow("unloaded") << QStringLiteral("unload");
    QTest::newRow("replaced by the next item") << QStringLiteral("load");
    QTest::newRow("engine destroyed") << QStringLiteral("destroy");
}

void tst_MediaEngine::releasedPipelineIsFinalized()
{
    QFETCH(QString, release);

    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    auto engine = std::make_unique<MediaEngine>();
    engine->load(QUrl::fromLocalFile(fixture("long.wav")));
    engine->play();
    // Playing posts many messages (states, stream start, tags, clock), each naming the pipeline or an
    // element in it: every one that is kept holds the pipeline alive.
    QVERIFY(settle([&] { return engine->currentTime() > 0.3; }));
    QVERIFY(engine->audioSink());
    const int before = finalizedPipelines;
    QVERIFY(watchPipelineOf(engine->audioSink()));

    if (release == QLatin1String("unload"))
        engine->unload();
    else if (release == QLatin1String("load"))
        engine->load(QUrl::fromLocalFile(fixture("short.wav")));
    else
        engine.reset();

    settle([&] { return finalizedPipelines.load() == before + 1; }, 10000);
    QCOMPARE(finalizedPipelines.load(), before + 1);
}

void tst_MediaEngine::endedItemPlaysAgainFromTheStart()
{
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy seeked(&engine, &MediaEngine::seekCompleted);
    const quint64 id = engine.load(QUrl::fromLocalFile(fixture("short.webm")));
    engine.play();
    QVERIFY(ended.wait(5000));
    QVERIFY(!engine.isPlaying());

    QElapsedTimer clock;
    clock.start();
    engine.seek(0);
    engine.play();
    QVERIFY(seeked.wait(5000));
    QCOMPARE(seeked.first().at(1).toDouble(), 0.0);
    settle([&] { return ended.size() == 2; }, 5000);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(1).first().toULongLong(), id);
    QVERIFY2(clock.elapsed() >= shortPlayMs(), qPrintable(QString::number(clock.elapsed())));
}

void tst_MediaEngine::messagesOfAnEarlierItemAreDropped_data()
{
    QTest::addColumn<QUrl>("first");
    QTest::addColumn<Fields>("firstHeaders");
    QTest::addColumn<QUrl>("second");
    QTest::addColumn<bool>("secondFails");

    const QUrl tone = QUrl::fromLocalFile(fixture("short.wav"));
    QTest::newRow("missing file, then a song") << QUrl::fromLocalFile(fixture("gone.wav")) << Fields() << tone
                                               << false;
    QTest::newRow("forbidden stream, then a song") << m_server.url("/short.wav") << Fields() << tone << false;
    QTest::newRow("broken file, then a missing one")
        << QUrl::fromLocalFile(fixture("broken.wav")) << Fields() << QUrl::fromLocalFile(fixture("gone.wav"))
        << true;
}

void tst_MediaEngine::messagesOfAnEarlierItemAreDropped()
{
    QFETCH(QUrl, first);
    QFETCH(Fields, firstHeaders);
    QFETCH(QUrl, second);
    QFETCH(bool, secondFails);

    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    const quint64 firstId = engine.load(first, firstHeaders);
    const auto firstReleased = engine.audioSink() ? watchFinalized(engine.audioSink()) : nullptr;
    engine.play();
    const quint64 secondId = engine.load(second);
    engine.play();

    QSignalSpy &outcome = secondFails ? failed : ended;
    QVERIFY(outcome.wait(5000));
    // The first item's reports must not come.
    QVERIFY(awaitReleased(firstReleased));
    QCOMPARE(outcome.size(), 1);
    QCOMPARE(outcome.first().first().toULongLong(), secondId);
    for (const QSignalSpy *spy : {&ended, &failed}) {
        for (const QList<QVariant> &arguments : *spy)
            QVERIFY(arguments.first().toULongLong() != firstId);
    }
}

void tst_MediaEngine::audioSinkFactoryWrapsEachItemsSink()
{
    struct Tap
    {
        GstElement *bin = nullptr;
        std::atomic<int> buffers{0};
    };
    std::vector<std::unique_ptr<Tap>> taps;

    // Clocked, so that the first item is still playing when the next replaces it.
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    QCOMPARE(engine.audioSink(), nullptr);
    engine.setAudioSinkFactory([&taps](GstElement *sink) -> GstElement * {
        auto tap = std::make_unique<Tap>();
        tap->bin = gst_bin_new(nullptr);
        GstElement *identity = gst_element_factory_make("identity", nullptr);
        g_object_set(identity, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(identity, "handoff",
                         G_CALLBACK(+[](GstElement *, GstBuffer *, gpointer counter) {
                             ++static_cast<Tap *>(counter)->buffers;
                         }),
                         tap.get());
        gst_bin_add_many(GST_BIN(tap->bin), identity, sink, nullptr);
        gst_element_link(identity, sink);
        GstPad *pad = gst_element_get_static_pad(identity, "sink");
        gst_element_add_pad(tap->bin, gst_ghost_pad_new("sink", pad));
        gst_object_unref(pad);
        GstElement *bin = tap->bin;
        taps.push_back(std::move(tap));
        return bin;
    });

    engine.load(QUrl::fromLocalFile(fixture("long.wav")));
    engine.play();
    QCOMPARE(taps.size(), size_t(1));
    QCOMPARE(engine.audioSink(), taps[0]->bin);
    QVERIFY(settle([&] { return taps[0]->buffers > 5; }));
    const auto firstReleased = watchFinalized(taps[0]->bin);

    // The next item gets a sink of its own, and the first pipeline is gone: its tap sees nothing more.
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    engine.load(QUrl::fromLocalFile(fixture("short.m4a")));
    engine.play();
    QCOMPARE(taps.size(), size_t(2));
    QCOMPARE(engine.audioSink(), taps[1]->bin);
    QVERIFY(awaitReleased(firstReleased));
    const int firstCount = taps[0]->buffers;
    // The short item may have ended while the first pipeline was awaited.
    QVERIFY(!ended.isEmpty() || ended.wait(5000));
    QCOMPARE(taps[0]->buffers.load(), firstCount);
    QVERIFY(taps[1]->buffers > 5);

    // A failed item has no sink to hand out.
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    engine.load(QUrl::fromLocalFile(fixture("broken.wav")));
    QVERIFY(failed.wait(5000));
    QCOMPARE(engine.audioSink(), nullptr);
}

void tst_MediaEngine::failingAudioSinkFactoryLeavesThePlainSink()
{
    int calls = 0;
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    engine.setAudioSinkFactory([&calls](GstElement *sink) -> GstElement * {
        ++calls;
        gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    });
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    QElapsedTimer clock;
    clock.start();
    engine.load(QUrl::fromLocalFile(fixture("short.wav")));
    engine.play();
    QCOMPARE(calls, 1);
    QVERIFY(engine.audioSink() != nullptr);
    QVERIFY(ended.wait(5000));
    QVERIFY(failed.isEmpty());
    QVERIFY(clock.elapsed() >= shortPlayMs()); // on the clocked sink the environment names
}

void tst_MediaEngine::playsThroughTheEqualizer()
{
    MediaEngine engine;
    engine.setAudioSinkFactory(PlayerEqualizer::makeEqualizerSinkBin);
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    engine.load(m_server.url("/short.m4a"), streamHeaders());
    engine.play();
    QVERIFY(PlayerEqualizer::setAudioMix(engine.audioSink(), std::nullopt));
    QVERIFY(ended.wait(5000));
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
}

void tst_MediaEngine::audioSinkFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("sink");
    QTest::addColumn<bool>("realTime");

    QTest::newRow("clocked") << QByteArray("fakesink sync=true") << true;
    QTest::newRow("as fast as it goes") << QByteArray("fakesink sync=false") << false;
    QTest::newRow("a chain") << QByteArray("audioconvert ! audioresample ! fakesink sync=true") << true;
}

void tst_MediaEngine::audioSinkFromTheEnvironment()
{
    QFETCH(QByteArray, sink);
    QFETCH(bool, realTime);

    EnvironmentOverride override("ZEDUZIZUZ_AUDIO_SINK", sink);
    MediaEngine engine;
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    QElapsedTimer clock;
    clock.start();
    engine.load(QUrl::fromLocalFile(fixture("long.wav")));
    engine.play();
    if (realTime) {
        // Clocked: the position never runs ahead of the clock's time since the load.
        QVERIFY(settle([&] { return engine.currentTime() > 1.0; }, 10000));
        QVERIFY2(clock.elapsed() >= FastClock::realMs(1.0), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(ended.isEmpty());
    } else {
        QVERIFY(ended.wait(5000));
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }
    QVERIFY(failed.isEmpty());
}

void tst_MediaEngine::stalledItemIsRebuiltOnce_data()
{
    QTest::addColumn<QString>("address"); // a path on the server, or "local"
    QTest::addColumn<qint64>("rate");     // the server's bytes per second; 0: at once
    QTest::addColumn<int>("stalls");      // how many pipelines in a row never preroll
    QTest::addColumn<int>("pipelines");   // built for the item in the end
    QTest::addColumn<bool>("fails");

    QTest::newRow("stalls once, then plays") << "/long.webm" << qint64(0) << 1 << 2 << false;
    QTest::newRow("stalls for good") << "/long.webm" << qint64(0) << 100 << 2 << true;
    QTest::newRow("plays at once") << "/long.webm" << qint64(0) << 0 << 1 << false;
    // Still downloading: it waits for its data, which is no stall.
    QTest::newRow("file not whole yet") << "/long.webm" << qint64(40'000) << 100 << 1 << false;
    QTest::newRow("local file") << "local" << qint64(0) << 100 << 1 << false;
}

void tst_MediaEngine::stalledItemIsRebuiltOnce()
{
    QFETCH(QString, address);
    QFETCH(qint64, rate);
    QFETCH(int, stalls);
    QFETCH(int, pipelines);
    QFETCH(bool, fails);
    awaitLongEncodings();
    m_server.setRate(rate);

    constexpr auto timeout = std::chrono::milliseconds(300);
    EnvironmentOverride clocked("ZEDUZIZUZ_AUDIO_SINK", clockedSink);
    MediaEngine engine;
    engine.setStallTimeout(timeout);
    int built = 0;
    engine.setAudioSinkFactory([&built, stalls](GstElement *sink) {
        return ++built <= stalls ? stallingSink(sink) : sink;
    });
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    QSignalSpy seeked(&engine, &MediaEngine::seekCompleted);
    const QUrl url = address == "local" ? QUrl::fromLocalFile(fixture("long.webm")) : m_server.url(address);
    const quint64 id = engine.load(url, streamHeaders());
    engine.play();
    // Where the user left it before it could start: the rebuilt item starts there.
    engine.seek(2.0);

    if (fails) {
        QVERIFY(failed.wait(20 * int(timeout.count())));
        QCOMPARE(failed.first().first().toULongLong(), id);
        QVERIFY(!engine.isPlaying());
    } else if (stalls < pipelines) {
        SETTLE_VERIFY_WITH_TIMEOUT(engine.currentTime() > 3.0, 20 * int(timeout.count()));
        QCOMPARE(seeked.size(), 1);
        QCOMPARE(seeked.first(), (QVariantList{QVariant::fromValue(id), 2.0}));
        QCOMPARE(engine.currentItem(), id);
    } else {
        // Left alone for four times the timeout.
        QTest::qWait(4 * int(timeout.count()));
        QVERIFY(engine.isPlaying());
    }
    QCOMPARE(built, pipelines);
    QVERIFY2(failed.size() == int(fails), qPrintable(failed.value(0).value(1).toString()));
    if (rate > 0)
        QVERIFY2(m_server.requests().first().bodySent() < QFileInfo(fixture("long.webm")).size(), "the file was whole");
}

ZZ_TEST_MAIN(tst_MediaEngine)
#include "tst_MediaEngine.moc"
