#include "AudioFixtures.h"

#include <QProcess>
#include <QStringList>

#include <cmath>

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
    return {};
}

bool AudioFixtures::write(const QString &path, Format format, double seconds)
{
    const long buffers = std::lround(seconds * 10); // 4800 samples at 48 kHz each
    QStringList arguments{QStringLiteral("-q"),
                          QStringLiteral("audiotestsrc"),
                          QStringLiteral("wave=sine"),
                          QStringLiteral("freq=440"),
                          QStringLiteral("volume=0.3"),
                          QStringLiteral("samplesperbuffer=4800"),
                          QStringLiteral("num-buffers=%1").arg(buffers),
                          QStringLiteral("!"),
                          QStringLiteral("audio/x-raw,format=S16LE,rate=48000,channels=2"),
                          QStringLiteral("!")};
    switch (format) {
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
    arguments << QStringLiteral("!") << QStringLiteral("filesink") << QStringLiteral("location=") + path;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("gst-launch-1.0"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}
