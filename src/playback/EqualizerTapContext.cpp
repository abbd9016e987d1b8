#include "playback/EqualizerTapContext.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double qualityTimesTwo = 2.2;
constexpr double sampleRateFloor = 44100;
constexpr double keptBandLimit = 0.48;

// minNum(x, 1) then maxNum(that, -1): a NaN sample comes out as 1.
inline float limited(float x)
{
    x = x < 1.0f ? x : 1.0f;
    return x > -1.0f ? x : -1.0f;
}

// Four lanes of single floats; each lane rounds every operation exactly as scalar float arithmetic does.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

constexpr std::size_t laneVectors = 3; // twelve lanes: up to twelve bands
constexpr std::size_t maxPipelinedBands = 4 * laneVectors;

inline Lanes select(LaneMask mask, Lanes chosen, Lanes other)
{
    return Lanes((LaneMask(chosen) & mask) | (LaneMask(other) & ~mask));
}

// The bands of one channel spread over lanes, band b in lane b. Step t runs band b on sample t − b, so the
// ten recursions of a step are independent of each other and run side by side; band b's input is what
// band b − 1 gave at the step before.
struct Pipeline
{
    Lanes x1[laneVectors];
    Lanes x2[laneVectors];
    Lanes y1[laneVectors];
    Lanes y2[laneVectors];

    void load(const BiquadState *s, std::size_t bands)
    {
        for (std::size_t v = 0; v < laneVectors; ++v)
            x1[v] = x2[v] = y1[v] = y2[v] = Lanes{};
        for (std::size_t b = 0; b < bands; ++b) {
            x1[b / 4][b % 4] = s[b].x1;
            x2[b / 4][b % 4] = s[b].x2;
            y1[b / 4][b % 4] = s[b].y1;
            y2[b / 4][b % 4] = s[b].y2;
        }
    }

    void store(BiquadState *s, std::size_t bands) const
    {
        for (std::size_t b = 0; b < bands; ++b)
            s[b] = {x1[b / 4][b % 4], x2[b / 4][b % 4], y1[b / 4][b % 4], y2[b / 4][b % 4]};
    }
};

struct LaneCoefficients
{
    Lanes b0[laneVectors];
    Lanes b1[laneVectors];
    Lanes b2[laneVectors];
    Lanes a1[laneVectors];
    Lanes a2[laneVectors];

    LaneCoefficients(const BiquadCoefficients *c, std::size_t bands)
    {
        for (std::size_t v = 0; v < laneVectors; ++v)
            b0[v] = b1[v] = b2[v] = a1[v] = a2[v] = Lanes{};
        for (std::size_t b = 0; b < bands; ++b) {
            b0[b / 4][b % 4] = c[b].b0;
            b1[b / 4][b % 4] = c[b].b1;
            b2[b / 4][b % 4] = c[b].b2;
            a1[b / 4][b % 4] = c[b].a1;
            a2[b / 4][b % 4] = c[b].a2;
        }
    }
};

// One step of `p` with `input` entering band 0, each band in the order ((b0·x + b1·x1) + b2·x2) − a1·y1 −
// a2·y2; the library is built without contraction, so every product and sum is rounded to float on its
// own. Masked steps (filling and draining the pipeline) move only the lanes in `active`.
template<bool Masked>
inline void step(const LaneCoefficients &c, Pipeline &p, float input, const LaneMask *active)
{
    const Lanes in[laneVectors] = {__builtin_shufflevector(Lanes{input}, p.y1[0], 0, 4, 5, 6),
                                   __builtin_shufflevector(p.y1[0], p.y1[1], 3, 4, 5, 6),
                                   __builtin_shufflevector(p.y1[1], p.y1[2], 3, 4, 5, 6)};
    for (std::size_t v = 0; v < laneVectors; ++v) {
        Lanes y = c.b0[v] * in[v];
        y = y + c.b1[v] * p.x1[v];
        y = y + c.b2[v] * p.x2[v];
        y = y - c.a1[v] * p.y1[v];
        y = y - c.a2[v] * p.y2[v];
        if constexpr (Masked) {
            p.x2[v] = select(active[v], p.x1[v], p.x2[v]);
            p.x1[v] = select(active[v], in[v], p.x1[v]);
            p.y2[v] = select(active[v], p.y1[v], p.y2[v]);
            p.y1[v] = select(active[v], y, p.y1[v]);
        } else {
            p.x2[v] = p.x1[v];
            p.x1[v] = in[v];
            p.y2[v] = p.y1[v];
            p.y1[v] = y;
        }
    }
}

// The lanes moving at step t of a block of `count` samples: band b works on sample t − b when that is one
// of the block's.
inline void activeLanes(std::size_t t, std::size_t count, LaneMask *active)
{
    const std::int32_t newest = std::int32_t(std::min<std::size_t>(t, maxPipelinedBands));
    const std::int32_t beforeOldest = t >= count ? std::int32_t(std::min<std::size_t>(t - count, maxPipelinedBands)) : -1;
    for (std::size_t v = 0; v < laneVectors; ++v) {
        const std::int32_t first = std::int32_t(4 * v);
        const LaneMask lane = {first, first + 1, first + 2, first + 3};
        active[v] = (lane <= newest) & (lane > beforeOldest);
    }
}

// Runs `Channels` buffers of `count` samples through their own pipelines side by side, so that the
// channels' chains overlap as well. The last band's output leaves `Bands − 1` steps after its sample came in.
template<std::size_t Bands, std::size_t Channels>
void filterPipelined(float *const *samples, std::size_t count, const LaneCoefficients &c, BiquadState *const *states)
{
    static_assert(Bands >= 1 && Bands <= maxPipelinedBands);
    constexpr std::size_t lag = Bands - 1;
    constexpr std::size_t outVector = lag / 4;
    constexpr std::size_t outLane = lag % 4;
    Pipeline p[Channels];
    for (std::size_t ch = 0; ch < Channels; ++ch)
        p[ch].load(states[ch], Bands);

    const auto masked = [&](std::size_t t) {
        LaneMask active[laneVectors];
        activeLanes(t, count, active);
        for (std::size_t ch = 0; ch < Channels; ++ch) {
            const float input = t < count ? samples[ch][t] : 0.0f;
            step<true>(c, p[ch], input, active);
            if (t >= lag)
                samples[ch][t - lag] = limited(p[ch].y1[outVector][outLane]);
        }
    };

    const std::size_t end = count + lag;
    std::size_t t = 0;
    for (; t < std::min(lag, end); ++t)
        masked(t);
    for (; t < count; ++t) {
        for (std::size_t ch = 0; ch < Channels; ++ch) {
            step<false>(c, p[ch], samples[ch][t], nullptr);
            samples[ch][t - lag] = limited(p[ch].y1[outVector][outLane]);
        }
    }
    for (; t < end; ++t)
        masked(t);

    for (std::size_t ch = 0; ch < Channels; ++ch)
        p[ch].store(states[ch], Bands);
}

template<std::size_t Channels, std::size_t... Bands>
constexpr auto pipelineTable(std::index_sequence<Bands...>)
{
    using Function = void (*)(float *const *, std::size_t, const LaneCoefficients &, BiquadState *const *);
    return std::array<Function, sizeof...(Bands)>{&filterPipelined<Bands + 1, Channels>...};
}

template<std::size_t Channels>
void filterChannels(float *const *samples, std::size_t count, const BiquadCoefficients *c, BiquadState *const *states,
                    std::size_t bands)
{
    static constexpr auto table = pipelineTable<Channels>(std::make_index_sequence<maxPipelinedBands>());
    table[bands - 1](samples, count, LaneCoefficients(c, bands), states);
}

void filterChannel(std::span<float> samples, const BiquadCoefficients *c, BiquadState *s, std::size_t bands)
{
    float *const planes[] = {samples.data()};
    BiquadState *const rows[] = {s};
    filterChannels<1>(planes, samples.size(), c, rows, bands);
}

// Two channels of equal length with rows of their own.
void filterChannelPair(std::span<float> first, std::span<float> second, const BiquadCoefficients *c,
                       BiquadState *firstStates, BiquadState *secondStates, std::size_t bands)
{
    float *const planes[] = {first.data(), second.data()};
    BiquadState *const rows[] = {firstStates, secondStates};
    filterChannels<2>(planes, first.size(), c, rows, bands);
}

bool holdsSamples(std::span<float> buffer)
{
    return buffer.data() != nullptr && !buffer.empty();
}

} // namespace

EqualizerTapContext::Settings EqualizerTapContext::Settings::read(const Defaults &defaults)
{
    Settings settings;
    settings.enabled = defaults.value(SettingKeys::equalizerEnabled);
    // No gains stored: flat.
    settings.gains = defaults.value(SettingKeys::equalizerGains).value_or(QList<double>(10, 0.0));
    return settings;
}

EqualizerTapContext::EqualizerTapContext()
    : m_frequencies{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}
{
}

void EqualizerTapContext::prepare(const Format &format, const Settings &settings)
{
    if (!settings.enabled) {
        m_coefficients.clear();
        m_states.clear();
        return;
    }
    const double rate = format.sampleRate <= sampleRateFloor ? sampleRateFloor : format.sampleRate;

    std::vector<BiquadCoefficients> coefficients;
    const std::size_t pairs = std::min<std::size_t>(m_frequencies.size(), settings.gains.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const double frequency = m_frequencies[i];
        if (keptBandLimit * rate > frequency)
            coefficients.push_back(peaking(frequency, settings.gains[qsizetype(i)], rate));
    }
    m_coefficients = std::move(coefficients);

    const std::size_t rows = format.channelsPerFrame == 0 ? 1 : format.channelsPerFrame;
    m_states.assign(rows, std::vector<BiquadState>(m_coefficients.size()));
}

void EqualizerTapContext::process(std::span<const std::span<float>> buffers)
{
    if (m_coefficients.empty())
        return;
    const BiquadCoefficients *c = m_coefficients.data();
    const std::size_t bands = m_coefficients.size();
    const std::size_t rows = m_states.size();
    const std::size_t count = buffers.size();
    // Buffers below `ownRows` use rows of their own and may run two at a time; the rest share the last
    // row, so they run one after the other, after the buffer that owns it.
    const std::size_t ownRows = std::min(count, rows);

    std::size_t i = 0;
    while (i < ownRows) {
        if (!holdsSamples(buffers[i])) {
            ++i;
            continue;
        }
        if (i + 1 < ownRows && holdsSamples(buffers[i + 1]) && buffers[i + 1].size() == buffers[i].size()) {
            filterChannelPair(buffers[i], buffers[i + 1], c, m_states[i].data(), m_states[i + 1].data(), bands);
            i += 2;
        } else {
            filterChannel(buffers[i], c, m_states[i].data(), bands);
            ++i;
        }
    }
    for (; i < count; ++i) {
        if (holdsSamples(buffers[i]))
            filterChannel(buffers[i], c, m_states[rows - 1].data(), bands);
    }
}

BiquadCoefficients EqualizerTapContext::peaking(double frequency, double gain, double sampleRate)
{
    const double a = std::pow(10.0, gain / 40.0);
    const double omega = twoPi * frequency / sampleRate;
    const double alpha = std::sin(omega) / qualityTimesTwo;
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = float((1.0 + alpha * a) / a0);
    c.b1 = float(-2.0 * std::cos(omega) / a0);
    c.b2 = float((1.0 - alpha * a) / a0);
    c.a1 = c.b1;
    c.a2 = float((1.0 - alpha / a) / a0);
    return c;
}
