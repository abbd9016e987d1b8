/*
 * Times three ways of equalizing the same minute of stereo noise with the same ten gains: the
 * filter context's process call on bare planes, GStreamer's equalizer-10bands element, and the
 * project's own element. Each benchmark cuts the noise into 1024-frame buffers, and reports how
 * many seconds of audio it gets through per second. A reporter keeps each benchmark's mean time,
 * so that main can print both real-time factors and their ratio after the table. The registered
 * element must exist before the harness that builds it by factory name.
 */
#include "playback/EqualizerFilter.h"
#include "playback/EqualizerTapContext.h"

#include <gst/audio/audio.h>
#include <gst/check/gstharness.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

// The equalizer against GStreamer's own ten-band equalizer, on the same minute of stereo noise, in
// decoder-sized buffers, with every band boosted or cut.
namespace {

constexpr int sampleRate = 44100;
constexpr int seconds = 60;
// 44100 × 60 = 2,646,000 frames, which is not a multiple of 1024: the last buffer of each pass
// holds 1008 frames, hence the std::min wherever buffers are cut.
constexpr std::size_t frames = std::size_t(sampleRate) * seconds;
constexpr std::size_t framesPerBuffer = 1024;
constexpr double gains[10] = {4, -3, 2, -5, 6, -2, 3, -4, 5, -1};

const std::vector<float> &interleavedNoise()
{
    // Built once on first use with a fixed seed, so every benchmark and every run sees the same
    // samples, alternating left and right, within [-0.2, 0.2).
    static const std::vector<float> noise = [] {
        std::mt19937 generator(20240611);
        std::uniform_real_distribution<float> level(-0.2f, 0.2f);
        std::vector<float> samples(frames * 2);
        for (float &sample : samples)
            sample = level(generator);
        return samples;
    }();
    return noise;
}

const std::vector<float> &planarNoise()
{
    static const std::vector<float> noise = [] {
        const std::vector<float> &interleaved = interleavedNoise();
        std::vector<float> samples(frames * 2);
        // Splits the interleaved noise into one left plane followed by one right plane, e.g. L0 R0
        // L1 R1 becomes L0 L1 R0 R1.
        for (std::size_t k = 0; k < frames; ++k) {
            samples[k] = interleaved[2 * k];
            samples[frames + k] = interleaved[2 * k + 1];
        }
        return samples;
    }();
    return noise;
}

EqualizerTapContext::Settings benchSettings()
{
    EqualizerTapContext::Settings settings;
    settings.enabled = true;
    settings.gains = QList<double>(std::begin(gains), std::end(gains));
    return settings;
}

void reportRealTimeFactor(benchmark::State &state)
{
    // kIsRate divides by the elapsed seconds: ten iterations of 60 s of audio in 2 s give 300.
    state.counters["realtime_factor"] =
        benchmark::Counter(double(seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The filter's own process call on two planes per buffer, as the element hands them over.
void equalizerProcess(benchmark::State &state)
{
    const std::vector<float> &source = planarNoise();
    EqualizerTapContext context;
    context.prepare({double(sampleRate), 2}, benchSettings());
    std::vector<float> left(framesPerBuffer);
    std::vector<float> right(framesPerBuffer);
    for (auto _ : state) {
        for (std::size_t start = 0; start < frames; start += framesPerBuffer) {
            const std::size_t count = std::min(framesPerBuffer, frames - start);
            // Refills the planes from the noise before each call, so each buffer starts from the
            // source rather than from what an earlier call left in them.
            std::memcpy(left.data(), source.data() + start, count * sizeof(float));
            std::memcpy(right.data(), source.data() + frames + start, count * sizeof(float));
            const std::span<float> planes[] = {{left.data(), count}, {right.data(), count}};
            context.process(planes);
        }
        // Keeps the compiler from dropping the processing, whose output nothing reads.
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor(state);
}

// Pushes the noise through `harness` in buffers and drops what comes out.
void pushThrough(GstHarness *harness, const float *samples, bool planar)
{
    for (std::size_t start = 0; start < frames; start += framesPerBuffer) {
        const std::size_t count = std::min(framesPerBuffer, frames - start);
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, count * 2 * sizeof(float), nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        auto *out = reinterpret_cast<float *>(map.data);
        if (planar) {
            std::memcpy(out, samples + start, count * sizeof(float));
            // Writes the left plane and then the right one, each of count floats, into the same
            // buffer.
            std::memcpy(out + count, samples + frames + start, count * sizeof(float));
        } else {
            std::memcpy(out, samples + 2 * start, count * 2 * sizeof(float));
        }
        gst_buffer_unmap(buffer, &map);
        if (planar) {
            GstAudioInfo info;
            gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_F32, sampleRate, 2, nullptr);
            info.layout = GST_AUDIO_LAYOUT_NON_INTERLEAVED;
            // The audio meta marks the buffer as non-interleaved with count frames per plane, so
            // that the element finds the right plane after the left one.
            gst_buffer_add_audio_meta(buffer, &info, count, nullptr);
        }
        gst_harness_push(harness, buffer);
        // Pulls right after each push, so only one buffer is in flight, and drops the output
        // unread.
        gst_buffer_unref(gst_harness_pull(harness));
    }
}

void gstreamerEqualizer10Bands(benchmark::State &state)
{
    GstHarness *harness = gst_harness_new("equalizer-10bands");
    gst_harness_set_src_caps_str(harness, "audio/x-raw, format=(string)F32LE, rate=(int)44100, channels=(int)2, "
                                          "layout=(string)interleaved, channel-mask=(bitmask)0x3");
    for (int band = 0; band < 10; ++band)
        g_object_set(harness->element, ("band" + std::to_string(band)).c_str(), gains[band], nullptr);
    const std::vector<float> &source = interleavedNoise();
    for (auto _ : state)
        pushThrough(harness, source.data(), false);
    gst_harness_teardown(harness);
    reportRealTimeFactor(state);
}

// The whole element, with its buffer mapping, on the same planes.
void equalizerElement(benchmark::State &state)
{
    GstHarness *harness = gst_harness_new(EqualizerFilter::factoryName);
    gst_harness_set_src_caps_str(harness, "audio/x-raw, format=(string)F32LE, rate=(int)44100, channels=(int)2, "
                                          "layout=(string)non-interleaved, channel-mask=(bitmask)0x3");
    EqualizerFilter::setSettings(harness->element, benchSettings());
    const std::vector<float> &source = planarNoise();
    for (auto _ : state)
        pushThrough(harness, source.data(), true);
    gst_harness_teardown(harness);
    reportRealTimeFactor(state);
}

// Keeps the mean real time of each benchmark so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Errored runs are skipped, so a failed benchmark leaves no time and the ratio is not
            // printed.
            if (!run.error_occurred)
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> realTimes;
};

} // namespace

BENCHMARK(equalizerProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(gstreamerEqualizer10Bands)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(equalizerElement)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    registerEqualizerElement();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Either entry is missing when a filter ran only some benchmarks; the element benchmark takes
    // no part in the ratio.
    const auto ours = reporter.realTimes.find("equalizerProcess");
    const auto theirs = reporter.realTimes.find("gstreamerEqualizer10Bands");
    if (ours != reporter.realTimes.end() && theirs != reporter.realTimes.end() && ours->second > 0) {
        // Both times are in milliseconds per 60 s of stereo audio.
        std::cout << std::fixed << std::setprecision(1) << "equalizer process: " << seconds * 1000.0 / ours->second
                  << "x real time; equalizer-10bands: " << seconds * 1000.0 / theirs->second
                  << "x real time; ratio (equalizer-10bands time / process time): " << std::setprecision(2)
                  << theirs->second / ours->second << std::endl;
    }
    return 0;
}
