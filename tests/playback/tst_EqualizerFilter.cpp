/*
 * Tests the equalizer sink bin and its filter element inside GStreamer. SinePipeline feeds
 * synthetic sines through appsrc, the bin and appsink. PlayerEqualizer::setAudioMix hands the bin
 * a mix before or during streaming. Levels are measured as RMS over the middle of the output,
 * where the edges of resampling do not reach. Further cases cover bit-exact passthrough without a
 * mix, switching settings without a click, recovery after NaN or infinity, which elements accept a
 * mix, and playbin under MediaEngine leaving conversion and volume to the bin. initTestCase must
 * run first: it initialises GStreamer, registers the element and writes the tone files.
 */
#include "playback/EqualizerFilter.h"
#include "playback/MediaEngine.h"
#include "playback/PlayerEqualizer.h"

#include "platform/Defaults.h"

#include "AudioFixtures.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gst/audio/audio.h>
#include <gst/audio/streamvolume.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

using AudioMix = PlayerEqualizer::AudioMix;

Q_DECLARE_METATYPE(std::optional<AudioMix>)
Q_DECLARE_METATYPE(AudioFixtures::Format)

namespace {

// Frames per pushed buffer; the tests place their offsets at multiples of it so that setting
// changes fall on buffer boundaries.
constexpr std::size_t framesPerBuffer = 1024;

AudioMix boostAt1kHz(double gain)
{
    // Ten gains in dB, with the boost at index 5; the leading true switches the mix on.
    return AudioMix{true, {0, 0, 0, 0, 0, gain, 0, 0, 0, 0}};
}

// Interleaved frames of a sine on every channel, each channel a little further in phase.
std::vector<float> sine(double frequency, int rate, int channels, std::size_t frames, double amplitude = 0.2)
{
    // Samples are interleaved: frame k of channel ch sits at k * channels + ch. At the default
    // amplitude 0.2 the RMS is 0.2/√2 ≈ 0.1414, the reference level the tests divide by.
    std::vector<float> samples(frames * std::size_t(channels));
    for (std::size_t k = 0; k < frames; ++k) {
        for (int ch = 0; ch < channels; ++ch)
            samples[k * std::size_t(channels) + std::size_t(ch)] =
                float(amplitude * std::sin(2 * M_PI * frequency * double(k) / rate + 0.3 * ch));
    }
    return samples;
}

double rms(const std::vector<float> &samples, int channels, int channel, std::size_t from, std::size_t to)
{
    // Root mean square of one channel over frames [from, to); from must be below to.
    double sum = 0;
    for (std::size_t k = from; k < to; ++k) {
        const double x = samples[k * std::size_t(channels) + std::size_t(channel)];
        sum += x * x;
    }
    return std::sqrt(sum / double(to - from));
}

double maxSecondDifference(const std::vector<float> &samples, int channels, int channel, std::size_t from, std::size_t to)
{
    // The largest |x[k+1] - 2x[k] + x[k-1]|, a discrete second derivative. A steady sine of
    // amplitude A with step ω radians per frame stays near A·ω². For example, 1 kHz at 44.1 kHz
    // gives ω ≈ 0.1425, so A = 0.2 gives about 0.004. A jump or kink shows up far above that.
    double largest = 0;
    // Starting at 1 or later keeps k - 1 in range, and k + 1 < to keeps the other neighbour inside
    // the window.
    for (std::size_t k = std::max<std::size_t>(from, 1); k + 1 < to; ++k) {
        auto at = [&](std::size_t i) { return double(samples[i * std::size_t(channels) + std::size_t(channel)]); };
        largest = std::max(largest, std::abs(at(k + 1) - 2 * at(k) + at(k - 1)));
    }
    return largest;
}

// appsrc → the equalizer sink bin → appsink, both ends interleaved 32-bit float at the same rate.
class SinePipeline
{
public:
    SinePipeline(int rate, int channels)
        : m_rate(rate)
        , m_channels(channels)
    {
        GstAudioInfo info;
        // Both ends share these F32 caps, so the bin must give back exactly the layout and rate it
        // was fed.
        gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_F32, rate, channels, nullptr);
        GstCaps *caps = gst_audio_info_to_caps(&info);

        m_pipeline = gst_pipeline_new(nullptr);
        m_source = gst_element_factory_make("appsrc", nullptr);
        // Time format lets each pushed buffer carry its own timestamps, which push sets.
        g_object_set(m_source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        // With sync off, the sink takes buffers as fast as they arrive rather than at playback
        // speed.
        g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
        // This extra reference keeps the sink alive after the bin takes it in; the destructor
        // drops it.
        m_sink = GST_ELEMENT(gst_object_ref(sink));
        gst_caps_unref(caps);

        // The bin takes the sink inside itself; null means it could not be made, and start then
        // reports failure.
        m_bin = PlayerEqualizer::makeEqualizerSinkBin(sink);
        if (m_bin == nullptr)
            return;
        gst_bin_add_many(GST_BIN(m_pipeline), m_source, m_bin, nullptr);
        // Only the source and the bin are added, because the appsink already sits inside the bin.
        m_linked = gst_element_link(m_source, m_bin);
    }

    ~SinePipeline()
    {
        // The pipeline is stopped before its last reference goes, so no streaming thread still
        // runs.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_sink);
        gst_object_unref(m_pipeline);
    }

    bool start()
    {
        // False if the bin was never made, linking failed or the pipeline could not start playing.
        return m_bin != nullptr && m_linked && gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    GstElement *bin() const { return m_bin; }

    // Pushes interleaved frames [from, to) of `samples` in decoder-sized buffers.
    void push(const std::vector<float> &samples, std::size_t from, std::size_t to)
    {
        const std::size_t channels = std::size_t(m_channels);
        for (std::size_t start = from; start < to; start += framesPerBuffer) {
            // The last buffer takes what is left: 2500 frames go out as 1024, 1024 and 452.
            const std::size_t count = std::min(framesPerBuffer, to - start);
            // The bytes are copied, so the buffer does not point into samples.
            GstBuffer *buffer = gst_buffer_new_memdup(samples.data() + start * channels, count * channels * sizeof(float));
            // Timestamps follow from the frame index: frame 1024 at 44100 Hz starts about 23.2 ms
            // in.
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(start, GST_SECOND, guint64(m_rate));
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(count, GST_SECOND, guint64(m_rate));
            GstFlowReturn flow = GST_FLOW_OK;
            // push-buffer leaves the caller's reference in place, and it is dropped on the next
            // line.
            g_signal_emit_by_name(m_source, "push-buffer", buffer, &flow);
            gst_buffer_unref(buffer);
        }
    }

    // Waits until at least `frames` frames have come out in all, or the stream ends or stalls.
    void pullUntil(std::size_t frames)
    {
        // m_output holds samples, which is frames times channels.
        while (m_output.size() < frames * std::size_t(m_channels)) {
            GstSample *sample = nullptr;
            // A null sample after the 10 s timeout or at end of stream ends the wait early.
            g_signal_emit_by_name(m_sink, "try-pull-sample", GstClockTime(10 * GST_SECOND), &sample);
            if (sample == nullptr)
                return;
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const auto *data = reinterpret_cast<const float *>(map.data);
                m_output.insert(m_output.end(), data, data + map.size / sizeof(float));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }

    // Ends the stream and collects everything that is still on its way.
    const std::vector<float> &finish()
    {
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(m_source, "end-of-stream", &flow);
        // No real output reaches this bound, so pulling stops only at end of stream or on a
        // timeout; dividing by 64 keeps frames times channels from overflowing for up to 64
        // channels.
        pullUntil(std::numeric_limits<std::size_t>::max() / 64);
        return m_output;
    }

    const std::vector<float> &output() const { return m_output; }

private:
    int m_rate;
    int m_channels;
    GstElement *m_pipeline = nullptr;
    GstElement *m_source = nullptr;
    GstElement *m_sink = nullptr;
    GstElement *m_bin = nullptr;
    bool m_linked = false;
    std::vector<float> m_output;
};

// Runs `input` through a fresh pipeline that is handed `mix` before it starts (none: not handed at all).
std::vector<float> runThrough(const std::vector<float> &input, int rate, int channels, const std::optional<AudioMix> &mix)
{
    SinePipeline pipeline(rate, channels);
    if (mix)
        PlayerEqualizer::setAudioMix(pipeline.bin(), *mix);
    // A pipeline that will not start gives an empty result, which the callers' size checks then
    // reject.
    if (!pipeline.start())
        return {};
    // Dividing the sample count by the channel count gives the number of frames.
    pipeline.push(input, 0, input.size() / std::size_t(channels));
    return pipeline.finish();
}

// Interleaved float frames an appsink receives on the streaming thread.
struct Collected
{
    // Guards samples: collectSample appends to them on the streaming thread while the test reads
    // them on its own thread.
    std::mutex mutex;
    std::vector<float> samples;
};

GstFlowReturn collectSample(GstElement *sink, gpointer data)
{
    // data is the Collected that was passed to g_signal_connect.
    auto *collected = static_cast<Collected *>(data);
    GstSample *sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    // Without a sample there is nothing more to collect, so the callback reports end of stream.
    if (sample == nullptr)
        return GST_FLOW_EOS;
    GstMapInfo map;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *frames = reinterpret_cast<const float *>(map.data);
        std::lock_guard lock(collected->mutex);
        collected->samples.insert(collected->samples.end(), frames, frames + map.size / sizeof(float));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// How many elements under `bin`, at any depth, pass `matches`.
template<typename Predicate>
int countElements(GstElement *bin, Predicate matches)
{
    int count = 0;
    // The recursive iterator also walks through nested bins, so elements at any depth are counted.
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        if (matches(GST_ELEMENT(g_value_get_object(&item))))
            ++count;
        // Resetting releases the element held in item before the next step.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return count;
}

bool madeBy(GstElement *element, const char *factoryName)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    // Elements are matched by their factory's name, so any instance name matches.
    return factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), factoryName) == 0;
}

} // namespace

class tst_EqualizerFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boostsOnlyItsBand_data();
    void boostsOnlyItsBand();
    void withoutMixAudioPassesUnchanged_data();
    void withoutMixAudioPassesUnchanged();
    void newSettingsTakeOverWithoutAClick_data();
    void newSettingsTakeOverWithoutAClick();
    void recoversFromANonFiniteSample_data();
    void recoversFromANonFiniteSample();
    void mixReachesOnlyAnEqualizer();
    void mediaEngineLeavesConversionAndVolumeToTheBin_data();
    void mediaEngineLeavesConversionAndVolumeToTheBin();

private:
    QString tone(AudioFixtures::Format format) const
    {
        // All formats share the base name "tone" and differ only in extension.
        return m_tones.filePath(QStringLiteral("tone.") + AudioFixtures::extension(format));
    }

    // One second of 440 Hz at amplitude 0.3 in each format, written side by side.
    QTemporaryDir m_tones;
};

void tst_EqualizerFilter::initTestCase()
{
    gst_init(nullptr, nullptr);
    QVERIFY(registerEqualizerElement());
    // A second registration must also succeed, so registering is repeatable.
    QVERIFY(registerEqualizerElement());
    QList<AudioFixtures::Tone> tones;
    for (const AudioFixtures::Format format : {AudioFixtures::Format::Wav, AudioFixtures::Format::WebmOpus, AudioFixtures::Format::M4a})
        tones.append({tone(format), format, 1.0});
    QVERIFY(AudioFixtures::write(tones));
}

void tst_EqualizerFilter::boostsOnlyItsBand_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("expectedDb");
    QTest::addColumn<double>("toleranceDb");

    // A 12 dB boost at its own band, measured to within 0.3 dB.
    QTest::newRow("1 kHz, stereo 44.1 kHz") << 44100 << 2 << 1000.0 << 12.0 << 0.3;
    // 8 kHz lies outside the boosted band and must stay within 0.5 dB of the unprocessed level.
    QTest::newRow("8 kHz, stereo 44.1 kHz") << 44100 << 2 << 8000.0 << 0.0 << 0.5;
    QTest::newRow("1 kHz, mono 48 kHz") << 48000 << 1 << 1000.0 << 12.0 << 0.3;
    // Each of the six channels must get the same boost.
    QTest::newRow("1 kHz, 5.1 at 48 kHz") << 48000 << 6 << 1000.0 << 12.0 << 0.3;
    // Slow streams are resampled up before the filter, so the band stays at 1 kHz.
    QTest::newRow("1 kHz, stereo 22.05 kHz") << 22050 << 2 << 1000.0 << 12.0 << 0.3;
    QTest::newRow("1 kHz, mono 32 kHz") << 32000 << 1 << 1000.0 << 12.0 << 0.3;
    QTest::newRow("8 kHz, mono 22.05 kHz") << 22050 << 1 << 8000.0 << 0.0 << 0.5;
}

void tst_EqualizerFilter::boostsOnlyItsBand()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, frequency);
    QFETCH(double, expectedDb);
    QFETCH(double, toleranceDb);

    const std::size_t frames = std::size_t(rate); // one second
    const std::vector<float> input = sine(frequency, rate, channels, frames);
    const std::vector<float> plain = runThrough(input, rate, channels, std::nullopt);
    const std::vector<float> equalized = runThrough(input, rate, channels, boostAt1kHz(12));
    // Resampling may add or drop a few frames at the ends; the middle of the second is measured.
    QVERIFY(plain.size() >= input.size() * 9 / 10);
    QVERIFY(equalized.size() >= input.size() * 9 / 10);

    for (int ch = 0; ch < channels; ++ch) {
        // The middle 60% of the second: frames 8820 to 35280 at 44.1 kHz.
        const double plainLevel = rms(plain, channels, ch, frames / 5, frames * 4 / 5);
        // Without a mix, the bin alone must keep the sine's 0.1414 RMS to within 0.2 dB.
        QVERIFY2(std::abs(20 * std::log10(plainLevel / (0.2 / std::sqrt(2.0)))) < 0.2, "the bin alone keeps the level");
        // The gain is measured against the plain run, so any level change from the bin alone
        // cancels out: a ratio of 3.98 reads as 12 dB.
        const double gainDb = 20 * std::log10(rms(equalized, channels, ch, frames / 5, frames * 4 / 5) / plainLevel);
        QVERIFY2(std::abs(gainDb - expectedDb) <= toleranceDb,
                 qPrintable(QStringLiteral("channel %1: %2 dB").arg(ch).arg(gainDb)));
    }
}

void tst_EqualizerFilter::withoutMixAudioPassesUnchanged_data()
{
    QTest::addColumn<bool>("handed");

    QTest::newRow("never handed a mix") << false;
    QTest::newRow("handed the mix of a switched-off equalizer") << true;
}

void tst_EqualizerFilter::withoutMixAudioPassesUnchanged()
{
    QFETCH(bool, handed);

    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // The equalizer is switched off yet holds 12 dB in every band, so any gain applied by mistake
    // would show.
    defaults.setBool(QStringLiteral("equalizerEnabled"), false);
    defaults.setDoubleList(QStringLiteral("equalizerGains"), {12, 12, 12, 12, 12, 12, 12, 12, 12, 12});
    std::vector<float> input = sine(440, 44100, 2, 44100, 0.5);
    // Out-of-range samples show that nothing, not even the limiter, touches the audio.
    input[1000] = 1.5f;
    input[1001] = -2.0f;

    SinePipeline pipeline(44100, 2);
    if (handed) {
        const std::optional<AudioMix> mix = PlayerEqualizer::audioMix(defaults);
        // A switched-off equalizer gives no mix at all, and handing that empty mix over still
        // succeeds.
        QVERIFY(!mix.has_value());
        QVERIFY(PlayerEqualizer::setAudioMix(pipeline.bin(), mix));
    }
    QVERIFY(pipeline.start());
    pipeline.push(input, 0, 44100);
    const std::vector<float> &output = pipeline.finish();
    QCOMPARE(output.size(), input.size());
    // memcmp demands bit-identical output, not just close values.
    QVERIFY(std::memcmp(output.data(), input.data(), input.size() * sizeof(float)) == 0);
}

void tst_EqualizerFilter::newSettingsTakeOverWithoutAClick_data()
{
    QTest::addColumn<std::optional<AudioMix>>("before");
    QTest::addColumn<std::optional<AudioMix>>("after");
    QTest::addColumn<double>("beforeDb");
    QTest::addColumn<double>("afterDb");

    QTest::newRow("boost to cut") << std::optional(boostAt1kHz(12)) << std::optional(boostAt1kHz(-12)) << 12.0 << -12.0;
    QTest::newRow("cut to boost") << std::optional(boostAt1kHz(-12)) << std::optional(boostAt1kHz(12)) << -12.0 << 12.0;
    QTest::newRow("switched on") << std::optional<AudioMix>() << std::optional(boostAt1kHz(12)) << 0.0 << 12.0;
    QTest::newRow("switched off") << std::optional(boostAt1kHz(12)) << std::optional<AudioMix>() << 12.0 << 0.0;
}

void tst_EqualizerFilter::newSettingsTakeOverWithoutAClick()
{
    QFETCH(std::optional<AudioMix>, before);
    QFETCH(std::optional<AudioMix>, after);
    QFETCH(double, beforeDb);
    QFETCH(double, afterDb);

    constexpr int rate = 44100;
    // Each half is 20 buffers, 20480 frames.
    constexpr std::size_t half = 20 * framesPerBuffer;
    const std::vector<float> input = sine(1000, rate, 2, 2 * half);

    SinePipeline pipeline(rate, 2);
    // before may be empty; the bin accepts that as "no mix".
    QVERIFY(PlayerEqualizer::setAudioMix(pipeline.bin(), before));
    QVERIFY(pipeline.start());
    pipeline.push(input, 0, half);
    // Waiting until the whole first half has come out ensures it was all filtered under before.
    pipeline.pullUntil(half);
    // Two samples per frame, so 40960 samples.
    QCOMPARE(pipeline.output().size(), 2 * half);
    // The streaming thread has filtered the first half; the new settings apply from the next buffer.
    QVERIFY(PlayerEqualizer::setAudioMix(pipeline.bin(), after));
    pipeline.push(input, half, 2 * half);
    const std::vector<float> &output = pipeline.finish();
    QCOMPARE(output.size(), input.size());

    const double inputLevel = 0.2 / std::sqrt(2.0);
    for (int ch = 0; ch < 2; ++ch) {
        // The level before the switch is taken over frames 10240 to 20480, once the filter has
        // settled.
        const double levelBefore = 20 * std::log10(rms(output, 2, ch, half / 2, half) / inputLevel);
        // The level after the switch skips four buffers past the change, to give the transition
        // time.
        const double levelAfter = 20 * std::log10(rms(output, 2, ch, half + framesPerBuffer * 4, 2 * half) / inputLevel);
        QVERIFY2(std::abs(levelBefore - beforeDb) < 0.3, qPrintable(QString::number(levelBefore)));
        QVERIFY2(std::abs(levelAfter - afterDb) < 0.3, qPrintable(QString::number(levelAfter)));

        // The steady tone on either side bounds how sharply a click-free output may bend.
        const double steady = std::max(maxSecondDifference(output, 2, ch, half / 2, half - framesPerBuffer),
                                       maxSecondDifference(output, 2, ch, half + 4 * framesPerBuffer, 2 * half));
        // The window runs from one buffer before the change to four after it, covering the whole
        // transition.
        const double acrossTheChange = maxSecondDifference(output, 2, ch, half - framesPerBuffer, half + 4 * framesPerBuffer);
        // Across the change, the curve may bend at most half again as sharply as the steady tone
        // does.
        QVERIFY2(acrossTheChange <= 1.5 * steady,
                 qPrintable(QStringLiteral("channel %1: %2 against %3").arg(ch).arg(acrossTheChange).arg(steady)));
    }
}

void tst_EqualizerFilter::recoversFromANonFiniteSample_data()
{
    QTest::addColumn<float>("sample");

    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("infinity") << -std::numeric_limits<float>::infinity();
}

void tst_EqualizerFilter::recoversFromANonFiniteSample()
{
    QFETCH(float, sample);

    constexpr std::size_t buffers = 12;
    // The bad sample sits in the fifth buffer, 100 frames in: frame 4196.
    constexpr std::size_t bad = 4 * framesPerBuffer + 100;
    std::vector<float> input = sine(1000, 44100, 1, buffers * framesPerBuffer);
    input[bad] = sample;

    const std::vector<float> output = runThrough(input, 44100, 1, boostAt1kHz(12));
    QCOMPARE(output.size(), input.size());
    // The rest of the damaged buffer is lost, but the buffers after it are the boosted tone again.
    QCOMPARE(output[bad + 1], 1.0f);
    // Measured from buffer 6 to the end, leaving out the damaged buffer and the one after it.
    const double level = 20 * std::log10(rms(output, 1, 0, 6 * framesPerBuffer, buffers * framesPerBuffer) / (0.2 / std::sqrt(2.0)));
    QVERIFY2(std::abs(level - 12) < 0.3, qPrintable(QString::number(level)));
}

void tst_EqualizerFilter::mixReachesOnlyAnEqualizer()
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // This takes the floating reference, so the test owns the sink and drops it at the end.
    gst_object_ref_sink(sink);
    // A fakesink is not an equalizer, so the mix is refused.
    QVERIFY(!PlayerEqualizer::setAudioMix(sink, boostAt1kHz(6)));
    QVERIFY(!PlayerEqualizer::setAudioMix(nullptr, boostAt1kHz(6)));

    GstElement *bin = PlayerEqualizer::makeEqualizerSinkBin(sink);
    QVERIFY(bin != nullptr);
    gst_object_ref_sink(bin);
    // The bin has taken the sink as its child.
    QCOMPARE(GST_OBJECT_PARENT(sink), GST_OBJECT(bin));
    QVERIFY(PlayerEqualizer::setAudioMix(bin, boostAt1kHz(6)));
    // The filter inside the bin is named "equalizer"; gst_bin_get_by_name returns a reference that
    // is released below.
    GstElement *equalizer = gst_bin_get_by_name(GST_BIN(bin), "equalizer");
    QVERIFY(equalizer != nullptr);
    // setAudioMix also accepts the equalizer element itself, and accepts an empty mix there.
    QVERIFY(PlayerEqualizer::setAudioMix(equalizer, std::nullopt));
    QVERIFY(EqualizerFilter::setSettings(equalizer, boostAt1kHz(3)));
    gst_object_unref(equalizer);
    gst_object_unref(bin);
    gst_object_unref(sink);

    // Without a sink, no bin is made.
    QVERIFY(PlayerEqualizer::makeEqualizerSinkBin(nullptr) == nullptr);
}

void tst_EqualizerFilter::mediaEngineLeavesConversionAndVolumeToTheBin_data()
{
    QTest::addColumn<AudioFixtures::Format>("format");

    // Each decoder hands the bin a different layout: 16-bit, interleaved float, planar float.
    QTest::newRow("wav") << AudioFixtures::Format::Wav;
    QTest::newRow("webm/opus") << AudioFixtures::Format::WebmOpus;
    QTest::newRow("m4a") << AudioFixtures::Format::M4a;
}

void tst_EqualizerFilter::mediaEngineLeavesConversionAndVolumeToTheBin()
{
    QFETCH(AudioFixtures::Format, format);

    const QString path = tone(format);
    // A 12 dB cut at index 4, one band below the one that boostAt1kHz raises.
    const AudioMix cut{true, {0, 0, 0, 0, -12, 0, 0, 0, 0, 0}};

    Collected collected;
    GstElement *bin = nullptr;
    MediaEngine engine;
    // The factory receives the engine's own sink and returns the element that playbin plays into.
    engine.setAudioSinkFactory([&](GstElement *sink) {
        // The engine's own sink is swapped for one that keeps what it hears.
        gst_object_unref(gst_object_ref_sink(sink));
        GstElement *appsink = gst_element_factory_make("appsink", nullptr);
        // These caps ask the bin for native-endian interleaved 32-bit float, whatever layout the
        // decoder gives it.
        GstCaps *caps = gst_caps_from_string("audio/x-raw, format=(string)" GST_AUDIO_NE(F32) ", layout=(string)interleaved");
        g_object_set(appsink, "caps", caps, "sync", FALSE, "emit-signals", TRUE, nullptr);
        gst_caps_unref(caps);
        // Because emit-signals is on, the appsink calls collectSample for each new sample on the
        // streaming thread.
        g_signal_connect(appsink, "new-sample", G_CALLBACK(collectSample), &collected);
        bin = PlayerEqualizer::makeEqualizerSinkBin(appsink);
        // The mix is set before the bin is returned, so the first decoded audio is already cut.
        PlayerEqualizer::setAudioMix(bin, cut);
        return bin;
    });
    QSignalSpy ended(&engine, &MediaEngine::itemEnded);
    QSignalSpy failed(&engine, &MediaEngine::itemFailed);
    engine.load(QUrl::fromLocalFile(path));
    engine.play();
    QVERIFY(ended.wait(10000));
    // On failure, the message shown is the second argument of the first itemFailed emission.
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
    QCOMPARE(engine.audioSink(), bin);

    // The equalizer shapes the engine's audio as it shapes the same tone fed to the bin directly.
    const std::vector<float> tone = sine(440, 48000, 2, 48000, 0.3);
    // The reference gain comes from the same cut applied to 440 Hz at 48 kHz through runThrough,
    // measured over frames 9600 to 38400, 0.2 s to 0.8 s.
    const double expectedDb = 20 * std::log10(rms(runThrough(tone, 48000, 2, cut), 2, 0, 9600, 38400) / rms(tone, 2, 0, 9600, 38400));
    // The cut must clearly lower the tone at 440 Hz, or the comparison below would prove nothing.
    QVERIFY(expectedDb < -6);
    {
        std::lock_guard lock(collected.mutex);
        // At least 45000 stereo frames of the one-second tone must have arrived.
        QVERIFY(collected.samples.size() >= 2 * 45000);
        for (int ch = 0; ch < 2; ++ch) {
            // Measured against the tone's written level, 0.3/√2.
            const double levelDb = 20 * std::log10(rms(collected.samples, 2, ch, 9600, 38400) / (0.3 / std::sqrt(2.0)));
            QVERIFY2(std::abs(levelDb - expectedDb) < 0.3,
                     qPrintable(QStringLiteral("channel %1: %2 dB, %3 dB expected").arg(ch).arg(levelDb).arg(expectedDb)));
        }
    }

    // playbin put neither converters nor a volume of its own before the bin, and its volume lands in it.
    GstElement *pipeline = bin;
    // Climbing the parents reaches the top-level pipeline that playbin built.
    while (GST_OBJECT_PARENT(pipeline) != nullptr)
        pipeline = GST_ELEMENT(GST_OBJECT_PARENT(pipeline));
    QVERIFY(GST_IS_PIPELINE(pipeline));
    // Equal counts mean that every converter and resampler in the whole pipeline lies inside the
    // bin.
    QCOMPARE(countElements(pipeline, [](GstElement *e) { return madeBy(e, "audioconvert") || madeBy(e, "audioresample"); }),
             countElements(bin, [](GstElement *e) { return madeBy(e, "audioconvert") || madeBy(e, "audioresample"); }));
    // The whole pipeline holds exactly one volume element.
    QCOMPARE(countElements(pipeline, [](GstElement *e) { return madeBy(e, "volume"); }), 1);
    GstElement *volume = nullptr;
    // The predicate only records the bin's volume element; the count it returns is ignored.
    countElements(bin, [&](GstElement *e) {
        if (madeBy(e, "volume"))
            volume = e;
        return false;
    });
    QVERIFY(volume != nullptr);
    // The volume set on the playbin must arrive at the bin's volume element, read back here
    // through the stream-volume interface.
    g_object_set(pipeline, "volume", 0.25, nullptr);
    QCOMPARE(gst_stream_volume_get_volume(GST_STREAM_VOLUME(volume), GST_STREAM_VOLUME_FORMAT_LINEAR), 0.25);
}

ZZ_TEST_MAIN(tst_EqualizerFilter)
#include "tst_EqualizerFilter.moc"
