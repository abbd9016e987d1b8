#pragma once

#include <QMap>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// A direct audio stream for one catalog song, as yt-dlp described it.
struct ResolvedAudioStream
{
    QUrl url;                        // the stream's address (http or https)
    std::optional<double> duration;  // seconds; absent when yt-dlp printed no number
    QMap<QString, QString> headers;  // HTTP header fields every request for url must carry

    bool operator==(const ResolvedAudioStream &other) const = default;
};

// A finite floating-point number written the way yt-dlp and stream addresses write them ("213.5", "-2",
// "1e3"); anything else, surrounding spaces, "inf" and "nan" included, gives nothing.
std::optional<double> parseStreamNumber(QStringView text);
