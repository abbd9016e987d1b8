#pragma once

#include <QtGlobal>

#include <chrono>

// How much the updater takes from the release service and for how long. Each exchange also ends after a
// silence of its own length.
struct UpdaterLimits
{
    // A release list is a few small objects.
    qint64 listBytes = qint64(1) << 20;
    std::chrono::milliseconds listSilence{15000};
    std::chrono::milliseconds listDeadline{30000};

    // Written to disk as it arrives, never more than this.
    qint64 archiveBytes = qint64(256) << 20;
    std::chrono::milliseconds archiveSilence{60000};
    // The whole ceiling over a slow but working connection (256 KiB/s, about 2 Mbit/s): some 17 minutes.
    static constexpr qint64 slowBytesPerSecond = 256 * 1024;
    std::chrono::milliseconds archiveDeadline{std::chrono::seconds(archiveBytes / slowBytesPerSecond)};
};
