#include "recognition/AudioFingerprint.h"
#include "recognition/DesktopMicrophoneAccess.h"
#include "recognition/GstAudioCapture.h"
#include "recognition/AcoustIdMatcher.h"
#include "recognition/MusicRecognitionStore.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "AudioFixtures.h"
#include "EnvironmentOverride.h"
#include "FakeHttpServer.h"
#include "ScriptedSongMatcher.h"
#include "TestMain.h"
#include "Settle.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gst/gst.h>

#include <memory>
#include <optional>

namespace {

const char *const sourceVariable = "ZEDUZIZUZ_AUDIO_SOURCE";

GstState stateOf(GstElement *element)
{
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(element, &state, nullptr, 0);
    return state;
}

// fpcalc working out its fingerprint of the file's first `seconds`: the raw values or the compressed text.
std::unique_ptr<QProcess> startFpcalc(const QString &path, int seconds, bool raw)
{
    QStringList arguments{QStringLiteral("-length"), QString::number(seconds), path};
    if (raw)
        arguments.prepend(QStringLiteral("-raw"));
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("fpcalc"), arguments);
    return process;
}

// What that fpcalc found.
std::optional<QByteArray> fingerprintOf(QProcess &process)
{
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(60000);
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("FINGERPRINT="))
            return line.mid(int(qstrlen("FINGERPRINT=")));
    }
    return std::nullopt;
}

// The service's matcher, counting the answers the asking side has taken in.
class CountingMatcher : public SongMatcher
{
public:
    CountingMatcher(std::unique_ptr<SongMatcher> matcher, std::shared_ptr<int> answered)
        : m_matcher(std::move(matcher))
        , m_answered(std::move(answered))
    {
    }

    QCoro::Task<std::optional<SongMatch>> lookup(AudioFingerprint fingerprint) override
    {
        auto looking = m_matcher->lookup(std::move(fingerprint));
        const std::shared_ptr<int> answered = m_answered;
        std::optional<SongMatch> match = co_await std::move(looking);
        // The session resumes with the answer right after this, before the event loop turns again.
        ++*answered;
        co_return match;
    }

private:
    std::unique_ptr<SongMatcher> m_matcher;
    std::shared_ptr<int> m_answered;
};

} // namespace

class tst_GstAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void startOutcomes_data();
    void startOutcomes();
    void silentStandInFails();
    void fingerprintMatchesFpcalc();
    void stopEndsTheBlocks();
    void storeReleasedWhileListening();
    void inputEnds_data();
    void inputEnds();
    void storeStopsWhenTheInputEnds_data();
    void storeStopsWhenTheInputEnds();

private:
    // The sweeps fixture of this length, at most 14 s; empty if it could not be written.
    QString sweeps(int seconds);

    QTemporaryDir m_files;
};

QString tst_GstAudioCapture::sweeps(int seconds)
{
    // What the sweeps play at each moment does not depend on their length: a shorter file is the start of
    // the longest, which is worked out once.
    constexpr int longestSeconds = 14;
    const QString longest = m_files.filePath(QStringLiteral("sweeps-%1.wav").arg(longestSeconds));
    if (!QFileInfo::exists(longest) && !AudioFixtures::writeSweeps(longest, longestSeconds))
        return {};
    const QString path = m_files.filePath(QStringLiteral("sweeps-%1.wav").arg(seconds));
    if (QFileInfo::exists(path) || seconds > longestSeconds)
        return QFileInfo::exists(path) ? path : QString();
    // The plain 44-byte header, its sizes made those of the shorter data.
    QFile source(longest);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray header = source.read(44);
    if (header.size() != 44 || !header.startsWith("RIFF") || header.mid(36, 4) != "data")
        return {};
    const quint32 size = qFromLittleEndian<quint32>(header.constData() + 28) * quint32(seconds);
    qToLittleEndian<quint32>(36 + size, header.data() + 4);
    qToLittleEndian<quint32>(size, header.data() + 40);
    const QByteArray data = source.read(size);
    QFile cut(path);
    if (data.size() != qsizetype(size) || !cut.open(QIODevice::WriteOnly)
        || cut.write(header + data) != 44 + data.size())
        return {};
    return path;
}

void tst_GstAudioCapture::startOutcomes_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("started");

    QTest::newRow("live source") << QByteArray("audiotestsrc is-live=true ! capsfilter caps=audio/x-raw,rate=22050,channels=2") << true;
    QTest::newRow("autoaudiosrc's silent stand-in") << QByteArray("audiotestsrc is-live=true name=fake-auto-audio-src")
                                                    << false;
    QTest::newRow("stand-in inside a bin")
        << QByteArray("bin ( audiotestsrc is-live=true name=fake-auto-audio-src ! audioconvert )") << false;
    QTest::newRow("no such element") << QByteArray("no-such-element") << false;
    QTest::newRow("missing file") << QByteArray("filesrc location=/nonexistent/none.wav ! wavparse") << false;
    QTest::newRow("no audio to capture") << QByteArray("videotestsrc is-live=true") << false;
}

void tst_GstAudioCapture::startOutcomes()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, started);
    EnvironmentOverride description(sourceVariable, source);
    GstAudioCapture capture;
    QSignalSpy blocks(&capture, &AudioCapture::captured);

    QCOMPARE(QCoro::waitFor(capture.start()), started);

    if (!started) {
        QCOMPARE(capture.pipeline(), nullptr); // nothing runs on
        QCOMPARE(blocks.size(), 0);
        return;
    }
    QVERIFY(capture.pipeline());
    QCOMPARE(stateOf(capture.pipeline()), GST_STATE_PLAYING);
    QVERIFY(settle([&] { return !blocks.isEmpty(); }));
    const auto block = blocks.first().first().value<AudioBlock>();
    QCOMPARE(block.sampleRate, 22050);
    QCOMPARE(block.channels, 2);
    QVERIFY(block.frames() > 0);
    QCOMPARE(block.samples.size(), block.frames() * 4);
}

void tst_GstAudioCapture::silentStandInFails()
{
    // Every input autoaudiosrc may try is out of reach, as on a machine without a capture device.
    QTemporaryDir dir;
    QFile emptyConfig(dir.filePath(QStringLiteral("alsa.conf")));
    QVERIFY(emptyConfig.open(QIODevice::WriteOnly));
    emptyConfig.close();
    EnvironmentOverride source(sourceVariable, QByteArray());
    EnvironmentOverride pulse("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("none")).toUtf8());
    EnvironmentOverride pipewire("PIPEWIRE_REMOTE", dir.filePath(QStringLiteral("none")).toUtf8());
    EnvironmentOverride jack("JACK_NO_START_SERVER", "1");
    EnvironmentOverride alsa("ALSA_CONFIG_PATH", emptyConfig.fileName().toUtf8());
    GstAudioCapture capture;
    QSignalSpy blocks(&capture, &AudioCapture::captured);

    QTest::ignoreMessage(QtInfoMsg, "no capture device: autoaudiosrc fell back to silence");
    QVERIFY(!QCoro::waitFor(capture.start()));
    QCOMPARE(capture.pipeline(), nullptr);
    QCOMPARE(blocks.size(), 0);
}

void tst_GstAudioCapture::fingerprintMatchesFpcalc()
{
    constexpr int rate = 44100;
    constexpr int seconds = 12;
    const QString path = sweeps(seconds + 2);
    QVERIFY(!path.isEmpty());
    EnvironmentOverride source(sourceVariable, "filesrc location=\"" + path.toUtf8() + "\" ! wavparse");
    // fpcalc works on the file while the capture layer reads it.
    const auto rawRun = startFpcalc(path, seconds, true);
    const auto encodedRun = startFpcalc(path, seconds, false);

    // The first 12 s, exactly, through the capture layer.
    KeptAudio heard;
    GstAudioCapture capture;
    connect(&capture, &AudioCapture::captured, this, [&heard](AudioBlock block) {
        const qint64 room = qint64(seconds) * rate - heard.frames();
        if (room <= 0)
            return;
        block.samples.truncate(qsizetype(std::min(room, block.frames()) * block.channels * 2));
        heard.append(block);
    });
    QVERIFY(QCoro::waitFor(capture.start()));
    settle([&] { return heard.frames() == qint64(seconds) * rate; });
    QCOMPARE(heard.frames(), qint64(seconds) * rate);
    QCOMPARE(heard.sampleRate(), rate);
    QCOMPARE(heard.channels(), 2);
    capture.stop();

    const std::optional<AudioFingerprint> fingerprint = AudioFingerprint::of(heard);
    QVERIFY(fingerprint);
    QCOMPARE(fingerprint->seconds, seconds);
    // The fixture changes all the time, so its fingerprint does too (a steady tone gives one value over and
    // over, which would let a wrong offset or rate pass).
    const QSet<quint32> distinct(fingerprint->raw.cbegin(), fingerprint->raw.cend());
    QVERIFY2(distinct.size() > fingerprint->raw.size() * 3 / 4, qPrintable(QString::number(distinct.size())));

    const std::optional<QByteArray> rawText = fingerprintOf(*rawRun);
    QVERIFY(rawText);
    QList<quint32> expected;
    for (const QByteArray &value : rawText->split(','))
        expected.append(value.toUInt());
    QCOMPARE(fingerprint->raw, expected);
    QCOMPARE(fingerprintOf(*encodedRun), std::optional<QByteArray>(fingerprint->encoded));
}

void tst_GstAudioCapture::stopEndsTheBlocks()
{
    std::optional<EnvironmentOverride> source;
    source.emplace(sourceVariable, "audiotestsrc is-live=true samplesperbuffer=110 ! capsfilter caps=audio/x-raw,rate=22050");
    GstAudioCapture capture;
    QSignalSpy blocks(&capture, &AudioCapture::captured);
    QVERIFY(QCoro::waitFor(capture.start()));
    QVERIFY(settle([&] { return blocks.size() > 2; }));
    GstElement *pipeline = GST_ELEMENT(gst_object_ref(capture.pipeline()));
    // Samples keep being handed on while this thread is busy, a block every 5 ms: some are on their way when
    // it stops.
    QThread::msleep(25);

    capture.stop();
    QCOMPARE(capture.pipeline(), nullptr);
    // The worker stops the pipeline and lets go of it; then only this test holds it.
    settle([&] { return GST_OBJECT_REFCOUNT_VALUE(pipeline) == 1; });
    QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);
    QCOMPARE(stateOf(pipeline), GST_STATE_NULL);
    gst_object_unref(pipeline);
    const qsizetype seen = blocks.size();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(blocks.size(), seen);

    // A new start hears only its own input, even when samples of the one before are still on their way.
    QVERIFY(QCoro::waitFor(capture.start()));
    QVERIFY(settle([&] { return blocks.size() > seen + 2; }));
    QThread::msleep(25);
    capture.stop();
    source.emplace(sourceVariable, "audiotestsrc is-live=true samplesperbuffer=80 ! capsfilter caps=audio/x-raw,rate=16000");
    const qsizetype before = blocks.size();
    QVERIFY(QCoro::waitFor(capture.start()));
    QVERIFY(settle([&] { return blocks.size() > before + 2; }));
    for (qsizetype i = before; i < blocks.size(); ++i)
        QCOMPARE(blocks.at(i).first().value<AudioBlock>().sampleRate, 16000);
}

void tst_GstAudioCapture::storeReleasedWhileListening()
{
    EnvironmentOverride source(sourceVariable, "audiotestsrc is-live=true");
    auto capture = std::make_unique<GstAudioCapture>();
    GstAudioCapture *input = capture.get();
    auto lookups = std::make_shared<ScriptedSongMatcher::Script>();
    auto store = std::make_unique<MusicRecognitionStore>(std::make_unique<DesktopMicrophoneAccess>(), std::move(capture),
                                                         std::make_unique<ScriptedSongMatcher>(lookups));
    QCoro::waitFor(store->toggle());
    QVERIFY(store->listening());
    QVERIFY(input->pipeline());
    GstElement *pipeline = GST_ELEMENT(gst_object_ref(input->pipeline()));
    QCOMPARE(stateOf(pipeline), GST_STATE_PLAYING);

    store.reset();

    // Stopped before the store is gone, not later: nothing of the capture runs on.
    QCOMPARE(stateOf(pipeline), GST_STATE_NULL);
    // Nothing of ours keeps it; GStreamer's own threads may hold it for a moment after the stop.
    SETTLE_COMPARE(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);
    gst_object_unref(pipeline);
}

void tst_GstAudioCapture::inputEnds_data()
{
    QTest::addColumn<QByteArray>("source"); // "%1" stands for the fixture folder
    QTest::addColumn<bool>("ends");

    QVERIFY(AudioFixtures::write(m_files.filePath(QStringLiteral("tone.wav")), AudioFixtures::Format::Wav, 2));
    QVERIFY(AudioFixtures::write(m_files.filePath(QStringLiteral("blip.wav")), AudioFixtures::Format::Wav, 0.1));
    QTest::newRow("end of a file") << QByteArray("filesrc location=\"%1/tone.wav\" ! wavparse") << true;
    // Over before the start is even confirmed.
    QTest::newRow("end of a file of one block") << QByteArray("filesrc location=\"%1/blip.wav\" ! wavparse") << true;
    // Live inputs in blocks of 2.5 ms, so that twenty of them take a twentieth of a second.
    QTest::newRow("end of a live input") << QByteArray("audiotestsrc is-live=true samplesperbuffer=110 num-buffers=20")
                                         << true;
    QTest::newRow("input failing while it runs, as a device that goes away")
        << QByteArray("audiotestsrc is-live=true samplesperbuffer=110 ! identity error-after=20") << true;
    QTest::newRow("live input running on") << QByteArray("audiotestsrc is-live=true samplesperbuffer=110") << false;
}

void tst_GstAudioCapture::inputEnds()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, ends);
    EnvironmentOverride description(sourceVariable, QString::fromUtf8(source).replace(QStringLiteral("%1"), m_files.path()).toUtf8());
    GstAudioCapture capture;
    QSignalSpy blocks(&capture, &AudioCapture::captured);
    QSignalSpy ended(&capture, &AudioCapture::ended);
    int blocksAtTheEnd = -1;
    bool started = false;
    bool endedWithinTheStart = false;
    connect(&capture, &AudioCapture::ended, this, [&] {
        blocksAtTheEnd = int(blocks.size());
        endedWithinTheStart = !started;
    });
    GstElement *pipeline = nullptr;
    auto starting = [&]() -> QCoro::Task<bool> {
        const bool ok = co_await capture.start();
        // Right where the starter goes on, as the store does: the pipeline is there and no end was told yet.
        started = true;
        if (capture.pipeline())
            pipeline = GST_ELEMENT(gst_object_ref(capture.pipeline()));
        co_return ok;
    };

    QVERIFY(QCoro::waitFor(starting()));
    QVERIFY(pipeline);

    if (!ends) {
        QVERIFY(settle([&] { return blocks.size() > 20; }));
        QCOMPARE(ended.size(), 0);
        QCOMPARE(capture.pipeline(), pipeline);
        capture.stop();
        settle([&] { return GST_OBJECT_REFCOUNT_VALUE(pipeline) == 1; });
        QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);
        gst_object_unref(pipeline);
        return;
    }
    settle([&] { return ended.size() == 1; });
    QCOMPARE(ended.size(), 1);
    QVERIFY(!endedWithinTheStart);
    // Every block heard came before the end; the capture let go of its pipeline and stopped it.
    QVERIFY(blocksAtTheEnd > 0);
    QCOMPARE(blocks.size(), blocksAtTheEnd);
    QCOMPARE(capture.pipeline(), nullptr);
    settle([&] { return GST_OBJECT_REFCOUNT_VALUE(pipeline) == 1; });
    QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);
    QCOMPARE(stateOf(pipeline), GST_STATE_NULL);
    gst_object_unref(pipeline);
    // Stopped, the pipeline reports nothing more: what it reported before is waiting on the event loop.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(blocks.size(), blocksAtTheEnd);
}

void tst_GstAudioCapture::storeStopsWhenTheInputEnds_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("lookups");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("No se pudo iniciar el micrófono.");
    const QByteArray nothing = R"({"status":"ok","results":[]})";
    const QByteArray found = R"({"status":"ok","results":[{"id":"r1","score":0.9,"recordings":[)"
                             R"({"id":"c1","title":"Cielito lindo","artists":[{"name":"Ana"}]}]}]})";
    QTest::newRow("over before the first lookup") << 5 << nothing << 0 << QString() << failed;
    QTest::newRow("over, and the lookup under way finds nothing") << 14 << nothing << 1 << QString() << failed;
    // A match that comes in after the end is still shown.
    QTest::newRow("over, and the lookup under way finds the song")
        << 14 << found << 1 << QStringLiteral("Cielito lindo") << QStringLiteral("Canción identificada");
}

void tst_GstAudioCapture::storeStopsWhenTheInputEnds()
{
    QFETCH(int, seconds);
    QFETCH(QByteArray, answer);
    QFETCH(int, lookups);
    QFETCH(QString, title);
    QFETCH(QString, message);
    const QString song = sweeps(seconds);
    QVERIFY(!song.isEmpty());
    EnvironmentOverride source(sourceVariable, "filesrc location=\"" + song.toUtf8() + "\" ! wavparse");
    FakeHttpServer service;
    service.route(QStringLiteral("/v2/lookup"), FakeReply::json(answer));
    ServiceConfig config;
    config.recognitionURL = service.origin();
    config.recognitionKey = QStringLiteral("clave");
    Http http;
    const auto answered = std::make_shared<int>(0);
    MusicRecognitionStore store(
        std::make_unique<DesktopMicrophoneAccess>(), std::make_unique<GstAudioCapture>(),
        std::make_unique<CountingMatcher>(std::make_unique<AcoustIdMatcher>(http, config), answered));
    QSignalSpy messages(&store, &MusicRecognitionStore::messageChanged);

    store.toggleListening();
    QVERIFY(settle([&] { return messages.size() >= 1; }));
    QVERIFY(settle([&] { return !store.listening(); }, 10000));
    settle([&] { return service.requestsTo(QStringLiteral("/v2/lookup")).size() == lookups; }, 10000);
    QCOMPARE(service.requestsTo(QStringLiteral("/v2/lookup")).size(), lookups);
    settle([&] { return store.message() == message; }, 10000);
    QCOMPARE(store.message(), message);
    // Once the answer has been taken in, and what the stopped input reported before is delivered, nothing
    // changes.
    QVERIFY(settle([&] { return *answered == lookups; }, 10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(*answered, lookups);
    QCOMPARE(store.message(), message);
    QCOMPARE(store.titleText(), title);
    QVERIFY(!store.listening());
    QCOMPARE(service.requestsTo(QStringLiteral("/v2/lookup")).size(), lookups);
}

ZZ_TEST_MAIN(tst_GstAudioCapture)
#include "tst_GstAudioCapture.moc"
