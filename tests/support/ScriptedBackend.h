#pragma once

#include "playback/PlaybackBackend.h"

#include <QStringList>

#include <optional>

// A playback backend without sound: it records every call ("start <address or video>", "release",
// "resume", "pause", "seek <seconds>") and plays the state a test scripts; the test makes its current item
// report, end or fail. Header-only: tests that use it link zz_playback.
class ScriptedBackend : public PlaybackBackend
{
public:
    using PlaybackBackend::PlaybackBackend;

    quint64 start(const PlaybackItem &item) override
    {
        items.append(item);
        calls.append(QStringLiteral("start ") + (item.videoID.isEmpty() ? item.url.toString() : item.videoID));
        playing = true;
        position = 0;
        length.reset();
        return ++currentItem;
    }
    void release() override
    {
        calls.append(QStringLiteral("release"));
        playing = false;
    }
    void resume() override
    {
        calls.append(QStringLiteral("resume"));
        playing = true;
    }
    void pause() override
    {
        calls.append(QStringLiteral("pause"));
        playing = false;
    }
    void seek(double seconds) override
    {
        if (!std::isfinite(seconds))
            return;
        calls.append(QStringLiteral("seek %1").arg(seconds));
        position = seconds;
    }
    double currentTime() const override { return position; }
    std::optional<double> currentDuration() const override { return length; }
    void reloadAudioEffects() override { calls.append(QStringLiteral("effects")); }

    // The current item reports itself (as the web player's poll does).
    void report(double at, double of, bool isPlaying)
    {
        position = at;
        length = of;
        playing = isPlaying;
        emit itemProgress(currentItem, at, of, isPlaying);
    }
    void finish()
    {
        playing = false;
        emit itemEnded(currentItem);
    }
    void fail(const QString &detail = QStringLiteral("scripted failure"))
    {
        playing = false;
        emit itemFailed(currentItem, detail);
    }

    QStringList calls;
    QList<PlaybackItem> items;
    quint64 currentItem = 0;
    bool playing = false;
    double position = 0;
    std::optional<double> length;
};
