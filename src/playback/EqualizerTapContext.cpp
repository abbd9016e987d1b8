#include "playback/EqualizerTapContext.h"

#include "platform/Defaults.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

const QString enabledKey = QStringLiteral("equalizerEnabled");
const QString gainsKey = QStringLiteral("equalizerGains");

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

// One band on one sample, in the order ((b0·x + b1·x1) + b2·x2) − a1·y1 − a2·y2; the library is built
// without contraction, so every product and sum is rounded to float on its own.
inline float filtered(const BiquadCoefficients &c, BiquadState &s, float x)
{
    const float y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void filterChannel(std::span<float> samples, const BiquadCoefficients *c, BiquadState *s, std::size_t bands)
{
    for (float &sample : samples) {
        float x = sample;
        for (std::size_t b = 0; b < bands; ++b)
            x = filtered(c[b], s[b], x);
        sample = limited(x);
    }
}

// Two channels of equal length with rows of their own, frame by frame: each channel's arithmetic is
// exactly that of filterChannel, but the two independent chains overlap in the processor.
void filterChannelPair(std::span<float> first, std::span<float> second, const BiquadCoefficients *c,
                       BiquadState *firstStates, BiquadState *secondStates, std::size_t bands)
{
    float *p = first.data();
    float *q = second.data();
    const std::size_t count = first.size();
    for (std::size_t k = 0; k < count; ++k) {
        float x = p[k];
        float z = q[k];
        for (std::size_t b = 0; b < bands; ++b) {
            x = filtered(c[b], firstStates[b], x);
            z = filtered(c[b], secondStates[b], z);
        }
        p[k] = limited(x);
        q[k] = limited(z);
    }
}

bool holdsSamples(std::span<float> buffer)
{
    return buffer.data() != nullptr && !buffer.empty();
}

} // namespace

EqualizerTapContext::Settings EqualizerTapContext::Settings::read(const Defaults &defaults)
{
    Settings settings;
    settings.enabled = defaults.boolValue(enabledKey, false);
    settings.gains = defaults.doubleListValue(gainsKey).value_or(QList<double>(10, 0.0));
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
