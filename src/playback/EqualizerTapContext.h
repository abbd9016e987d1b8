#pragma once

#include "playback/BiquadCoefficients.h"
#include "playback/BiquadState.h"

#include <QList>

#include <cstdint>
#include <span>
#include <vector>

class Defaults;

// The ten-band equalizer's filter: a cascade of peaking biquads, one per band, run in place on
// 32-bit float buffers that each carry one channel.
class EqualizerTapContext
{
public:
    // What the audio layer tells the filter about the stream.
    struct Format
    {
        double sampleRate = 0;
        std::uint32_t channelsPerFrame = 0;
    };

    // The user's equalizer settings as read at one moment.
    struct Settings
    {
        bool enabled = false;
        QList<double> gains; // dB, index i for band i

        // "equalizerEnabled" (false when missing or not a boolean) and "equalizerGains" (ten zeros unless
        // every element is a double).
        static Settings read(const Defaults &defaults);

        friend bool operator==(const Settings &, const Settings &) = default;
    };

    EqualizerTapContext();

    // Computes the kept bands' coefficients for `format` and resets every filter state to zero; a disabled
    // equalizer keeps no band, so that the audio passes unchanged.
    void prepare(const Format &format, const Settings &settings);

    // Filters each buffer in place: buffer i uses state row i, buffers beyond the last row share it.
    // Allocates nothing and takes no lock.
    void process(std::span<const std::span<float>> buffers);

    static BiquadCoefficients peaking(double frequency, double gain, double sampleRate);

    const std::vector<double> &frequencies() const { return m_frequencies; }
    const std::vector<BiquadCoefficients> &coefficients() const { return m_coefficients; }
    const std::vector<std::vector<BiquadState>> &states() const { return m_states; }

private:
    std::vector<double> m_frequencies;
    std::vector<BiquadCoefficients> m_coefficients;
    std::vector<std::vector<BiquadState>> m_states;
};
