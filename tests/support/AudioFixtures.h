#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Sine-tone files written with gst-launch-1.0, for playback tests.
class AudioFixtures
{
public:
    enum class Format { Wav, WebmOpus, M4a };

    // The file's extension without the dot.
    static QString extension(Format format);

    // Writes `seconds` (a multiple of 0.1) of 48 kHz stereo tone to `path`; false when gst-launch-1.0 fails.
    // The compressed formats run at 256 kbit/s, so that a minute is large enough to need range requests.
    // M4A is fragmented, as streaming sites serve it, and its AAC is encoded without intensity stereo,
    // perceptual noise substitution and mid/side coding, which would distort the channel levels.
    static bool write(const QString &path, Format format, double seconds);

    // One file for write().
    struct Tone
    {
        QString path;
        Format format;
        double seconds;
        double frequency = 440; // Hz
    };
    // Writes them all side by side, which takes about as long as the longest alone; false when one fails.
    static bool write(const QList<Tone> &tones);

    // Writes `seconds` of 44.1 kHz stereo WAV to `path` whose content changes all the time, as music does
    // (a pure tone would give a nearly constant fingerprint): the left channel sweeps up from 200 Hz to 3 kHz
    // every 2 s, the right plays a chord of three tones that changes every 2 s. False when it cannot be written.
    static bool writeSweeps(const QString &path, int seconds);

    // Writes `seconds` of silence as 8-bit mono WAV at 1 kHz, for a song that only needs to be long: an hour
    // takes 3.6 MB. False when it cannot be written.
    static bool writeLongSilence(const QString &path, int seconds);

private:
    // The gst-launch-1.0 arguments that write the tone.
    static QStringList toneArguments(const Tone &tone);
};
