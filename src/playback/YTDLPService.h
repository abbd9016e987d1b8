#pragma once

#include "playback/ResolvedAudioStream.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AudioStreamCache;
class Defaults;
class YTDLPEngine;

// Turns catalog video identifiers into audio through yt-dlp: a direct stream for playback, or a
// downloaded file. Holds no state of its own; copies freely. The engine, cache and defaults it is given
// must outlive every copy.
//
// Errors are thrown: YTDLPError, std::filesystem::filesystem_error when the engine cannot be installed,
// and std::runtime_error when yt-dlp cannot be started or prints an unreadable header line. Use it from
// the thread that owns the engine; nothing blocks that thread while yt-dlp runs.
class YTDLPService
{
public:
    // Asks for the catalog's watch pages at `catalogOrigin` and reads the "audioQuality" setting from
    // `defaults` at each run.
    YTDLPService(YTDLPEngine &engine, AudioStreamCache &cache, const Defaults &defaults, QString catalogOrigin);

    // How long a resolution run may print nothing before it is killed and counts as a failed attempt.
    static constexpr std::chrono::milliseconds defaultSilenceLimit{60000};

    // A still-valid cached stream, or the first of up to three yt-dlp runs that gives a usable one (then
    // cached). Throws the last attempt's error; an identifier that is not 11 characters of [A-Za-z0-9_-]
    // fails with YTDLPError::invalidOutput without running anything. A run silent for the silence limit
    // is killed with everything it started, and the next attempt runs. Nothing cancels a resolution: one
    // whose caller moved on still fills the cache.
    QCoro::Task<ResolvedAudioStream> resolve(QString videoID) const;

    // One yt-dlp run that writes the song's audio file from the output template (a file URL whose path may
    // hold yt-dlp fields such as "%(ext)s"). Returns the file URL of the finished file, which is an
    // existing regular file inside the template's folder; anything else is YTDLPError::invalidOutput.
    QCoro::Task<QUrl> download(QString videoID, QUrl destinationTemplate) const;

    // For the copies made from this one afterwards too.
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

private:
    struct StreamPayload
    {
        QString url;
        std::optional<double> duration;
        QMap<QString, QString> headers;

        static StreamPayload printed(const QByteArray &output);
    };

    static QString preferredFormat(const Defaults &defaults);
    static QString watchPage(const QString &catalogOrigin, const QString &videoID);
    static QStringList outputLines(const QByteArray &output);
    // Without a silence limit the run may take as long as it needs (a download prints nothing until it ends).
    static QCoro::Task<QByteArray> run(YTDLPEngine *engine, QStringList arguments,
                                       std::optional<std::chrono::milliseconds> silenceLimit);

    YTDLPEngine *m_engine;
    AudioStreamCache *m_cache;
    const Defaults *m_defaults;
    QString m_catalogOrigin;
    std::chrono::milliseconds m_silenceLimit = defaultSilenceLimit;
};
