#pragma once

#include "library/FennPlaylist.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The playlist backup file: the playlists in the very bytes the store keeps for its owner, and read back
// from a file the user chose. Such a file is untrusted: what it holds reaches the player and yt-dlp.
class PlaylistBackup
{
public:
    // Larger files are refused unread.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    static const QString defaultFileName;

    // Nothing when a playlist has no JSON form (a creation time that is not a finite number).
    static std::optional<QByteArray> encode(const QList<FennPlaylist> &playlists);

    // Nothing unless the text is an array of playlists that all read strictly. What is read is then made
    // safe rather than refused: a playlist id used before gets a new one; a playlist's name is cleaned as
    // OutsideName does, and one left blank reads "Playlist"; a song's title, artist and album are cleaned
    // alike, a title or artist of control characters only taking the placeholder texts; a song whose address
    // is not http, https or file is left out; a cloudID that is not a catalog identifier and an artwork
    // address that is not http or https are dropped from their song.
    static std::optional<QList<FennPlaylist>> decode(const QByteArray &data);

    // Blocking: replaces the file atomically, so that a failed write leaves an earlier file whole.
    static bool writeFile(const QString &path, const QByteArray &data);
    // Blocking: nothing for a file that cannot be read or is larger than maximumFileSize.
    static std::optional<QByteArray> readFile(const QString &path);

    // The same off the calling thread. The answer always comes from the event loop, also when the work
    // ended at once, so that whatever the caller does right after the call happens first.
    static QCoro::Task<bool> write(QString path, QByteArray data);
    static QCoro::Task<std::optional<QList<FennPlaylist>>> read(QString path);
};
