/*
 * Makes audio files for tests. toneArguments builds a gst-launch-1.0 pipeline for each tone.
 * write() caches the output of each distinct pipeline in the build folder under a hash of its
 * arguments, then copies it to the path asked for. writeSweeps computes its samples in memory,
 * stores them raw and has gst-launch-1.0 wrap them as WAV. writeLongSilence writes the WAV header
 * and silent bytes itself, with no external process.
 */
#include "AudioFixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>
#include <cmath>
#include <numbers>

QString AudioFixtures::extension(Format format)
{
    switch (format) {
    case Format::Wav:
        return QStringLiteral("wav");
    case Format::WebmOpus:
        return QStringLiteral("webm");
    case Format::M4a:
        return QStringLiteral("m4a");
    }
    // Reached only by a value outside the three enumerators; the cache name then ends in a bare
    // dot.
    return {};
}

QStringList AudioFixtures::toneArguments(const Tone &tone)
{
    // Each buffer is a tenth of a second, so there are seconds times ten buffers: 2.5 s gives 25
    // buffers, 120000 frames, and other lengths round to the nearest buffer.
    const long buffers = std::lround(tone.seconds * 10); // 4800 samples at 48 kHz each
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("audiotestsrc"),
                          QStringLiteral("wave=sine"),
                          QStringLiteral("freq=%1").arg(tone.frequency),
                          QStringLiteral("volume=0.3"),
                          QStringLiteral("samplesperbuffer=4800"),
                          QStringLiteral("num-buffers=%1").arg(buffers),
                          QStringLiteral("!"),
                          QStringLiteral("audio/x-raw,format=S16LE,rate=48000,channels=2"),
                          QStringLiteral("!")};
    switch (tone.format) {
    case Format::Wav:
        arguments << QStringLiteral("wavenc");
        break;
    case Format::WebmOpus:
        arguments << QStringLiteral("audioconvert") << QStringLiteral("!") << QStringLiteral("opusenc")
                  << QStringLiteral("bitrate=256000")
                  << QStringLiteral("!") << QStringLiteral("webmmux");
        break;
    case Format::M4a:
        arguments << QStringLiteral("audioconvert") << QStringLiteral("!") << QStringLiteral("avenc_aac")
                  << QStringLiteral("bitrate=256000")
                  << QStringLiteral("aac-is=false") << QStringLiteral("aac-pns=false")
                  << QStringLiteral("aac-ms=false") << QStringLiteral("!") << QStringLiteral("mp4mux")
                  << QStringLiteral("fragment-duration=1000");
        break;
    }
    // gst-launch-1.0 escapes each argument, so a path with spaces stays one value.
    arguments << QStringLiteral("!") << QStringLiteral("filesink") << QStringLiteral("location=") + tone.path;
    return arguments;
}

bool AudioFixtures::write(const QString &path, Format format, double seconds)
{
    return write(QList<Tone>{{path, format, seconds}});
}

bool AudioFixtures::write(const QList<Tone> &tones)
{
    // A tone is the same file for every test that asks for it: the build folder keeps each one made, named
    // after what makes it, and a test copies it from there. A new one is written beside it under a name of
    // its own and renamed, so that tests running side by side see it whole or not at all.
    const QDir cache(QStringLiteral(ZZ_TONE_CACHE));
    cache.mkpath(QStringLiteral("."));
    QList<QString> cached;
    for (const Tone &tone : tones) {
        // The recipe is every argument but the location. Two tones that differ only in their path
        // share one cached file, while any change of format, frequency or length gives a new SHA-1
        // key and file name.
        QStringList recipe = toneArguments(tone);
        recipe.removeLast(); // where it goes
        const QByteArray key = QCryptographicHash::hash(recipe.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1);
        cached.append(cache.filePath(QString::fromLatin1(key.toHex()) + QLatin1Char('.') + extension(tone.format)));
    }

    struct Making
    {
        std::unique_ptr<QProcess> process;
        qsizetype index;
        QString draft;
    };
    std::vector<Making> processes;
    for (qsizetype i = 0; i < tones.size(); ++i) {
        // A cache entry that exists is complete, since only a finished draft is renamed into
        // place, so it needs no process.
        if (QFileInfo::exists(cached[i]))
            continue;
        Tone draft = tones[i];
        // The process id and the tone's index make the draft name unique, even between two tones
        // of this call that share a recipe.
        draft.path = cached[i] + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral("gst-launch-1.0"), toneArguments(draft));
        processes.push_back({std::move(process), i, draft.path});
    }
    bool written = true;
    // Every process is waited for even after one fails, so each failed or surplus draft is
    // removed; a start failure or a 60 s timeout counts as not made.
    for (const auto &[process, index, draft] : processes) {
        const bool made = process->waitForFinished(60000) && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0;
        // Another test may have renamed its own first; both are the same tone.
        if (!made || !QFile::rename(draft, cached[index]))
            QFile::remove(draft);
        written = made && written;
    }
    // Nothing is copied unless every tone was made, and the first failed copy ends the loop.
    for (qsizetype i = 0; i < tones.size() && written; ++i) {
        // QFile::copy does not overwrite, so a file already at the destination goes first.
        QFile::remove(tones[i].path);
        written = QFile::copy(cached[i], tones[i].path);
    }
    return written;
}

bool AudioFixtures::writeSweeps(const QString &path, int seconds)
{
    constexpr int rate = 44100;
    constexpr double period = 2;          // seconds of one sweep and one chord
    constexpr double low = 200, high = 3000;
    constexpr std::array<double, 10> roots{262, 330, 392, 440, 523, 587, 659, 698, 784, 880};
    const double growth = std::log(high / low);

    QByteArray samples;
    // 16-bit stereo is four bytes a frame, so 10 seconds reserve 1764000 bytes.
    samples.reserve(qsizetype(seconds) * rate * 4);
    for (qint64 n = 0; n < qint64(seconds) * rate; ++n) {
        const double t = double(n) / rate;
        // Time within the current 2 s period: at its start the phase and sweep restart at 200 Hz,
        // and by its end they reach 200 · e^growth = 3000 Hz.
        const double inSweep = std::fmod(t, period);
        // Phase of an exponential sweep: the integral of low * e^(growth * s / period).
        const double sweepPhase = 2 * std::numbers::pi * low * period / growth * (std::exp(growth * inSweep / period) - 1);
        // The root steps through the ten roots, one per period, then wraps: at t = 5 s the index
        // is 2, so 392 Hz, with its fifth at 588 Hz.
        const double root = roots[std::size_t(t / period) % roots.size()];
        const double left = 0.4 * std::sin(sweepPhase);
        const double right = 0.25 * std::sin(2 * std::numbers::pi * root * t)
            + 0.2 * std::sin(2 * std::numbers::pi * root * 1.5 * t) + 0.1 * std::sin(2 * std::numbers::pi * 110 * t);
        for (const double value : {left, right}) {
            char bytes[2];
            // The right channel peaks at 0.55 and the left at 0.4, so scaling by 32767 stays in
            // qint16; frames interleave left then right.
            qToLittleEndian(qint16(std::lround(value * 32767)), bytes);
            samples.append(bytes, 2);
        }
    }

    // The headerless samples go to a sibling file, deleted after the pipeline whether or not it
    // succeeded.
    const QString raw = path + QStringLiteral(".raw");
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) || file.write(samples) != samples.size())
        return false;
    file.close();

    // GStreamer writes the container.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + raw,
                   QStringLiteral("!"), QStringLiteral("rawaudioparse"), QStringLiteral("format=pcm"),
                   QStringLiteral("pcm-format=s16le"), QStringLiteral("sample-rate=%1").arg(rate),
                   QStringLiteral("num-channels=2"), QStringLiteral("!"), QStringLiteral("wavenc"),
                   QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    const bool written = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    QFile::remove(raw);
    return written;
}

bool AudioFixtures::writeLongSilence(const QString &path, int seconds)
{
    constexpr quint32 rate = 1000;
    const auto samples = quint32(seconds) * rate;
    QByteArray header;
    const auto add32 = [&header](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    const auto add16 = [&header](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    // The RIFF size counts everything after its own eight bytes: 4 for WAVE, 24 for the format
    // chunk and 8 for the data header, 36 in all, plus the samples.
    add32(36 + samples);
    header.append("WAVEfmt ");
    add32(16);   // size of the format chunk
    add16(1);    // PCM
    add16(1);    // channels
    add32(rate); // samples a second
    add32(rate); // bytes a second
    add16(1);    // bytes a frame
    add16(8);    // bits a sample
    header.append("data");
    add32(samples);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return false;
    // Unsigned 8-bit samples are silent at their middle value.
    const QByteArray second(rate, char(0x80));
    // Written one second at a time, so only a second of silence is held in memory; any short write
    // gives false.
    for (int n = 0; n < seconds; ++n) {
        if (file.write(second) != second.size())
            return false;
    }
    return true;
}
