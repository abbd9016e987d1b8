#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a downloaded audio file is, read from its first bytes: yt-dlp names a file by the extension the
// site announces, which for some streams is none ("unknown_video").
class AudioContainer
{
public:
    // How many bytes of the file's start extensionOf() needs.
    static constexpr qsizetype headLength = 512;

    // "m4a" (MP4 family), "webm" (Matroska/WebM), "opus" (Opus in Ogg), "ogg" (other Ogg); none for
    // anything else.
    static std::optional<QString> extensionOf(const QByteArray &head);

    // Renames the local file to its container's extension, replacing a file already there, and returns
    // where it is now. A file whose container is unknown, that already has the extension, or that cannot
    // be renamed stays as it is. Blocking: for a worker thread.
    static QUrl nameByContainer(const QUrl &file);
};
