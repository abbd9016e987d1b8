#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

// What a playback backend is asked to play: an audio address with the header fields every request for it
// must carry, or a catalog video for the web player.
struct PlaybackItem
{
    QUrl url;
    QMap<QString, QString> headers;
    // Non-empty: the catalog video the web player shows; the address is then not used.
    QString videoID;

    static PlaybackItem address(const QUrl &url, const QMap<QString, QString> &headers = {})
    {
        return {url, headers, {}};
    }
    static PlaybackItem video(const QString &videoID) { return {{}, {}, videoID}; }
};
