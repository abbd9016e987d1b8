#pragma once

#include "playback/PlaybackItem.h"

#include <QObject>
#include <QString>

#include <optional>

// What the player asks of an engine that sounds: start an item, resume, pause, seek, read the clock, and
// hear of progress, the end and failures, each tagged with the item it belongs to so that reports of an
// item that is no longer current can be dropped. Lives on the GUI thread.
class PlaybackBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes `item` the backend's current item and starts it playing; returns its id (never 0). Reports of
    // earlier items may still arrive.
    virtual quint64 start(const PlaybackItem &item) = 0;
    // Nothing plays any more: the media engine lets its item go, the web player pauses its video.
    virtual void release() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    // Non-finite positions are ignored.
    virtual void seek(double seconds) = 0;
    // Seconds, as the backend knows it now.
    virtual double currentTime() const = 0;
    // Seconds, once known.
    virtual std::optional<double> currentDuration() const = 0;
    // Hands the audio effects' settings as they are now (the equalizer) to the current item; a backend
    // whose sound does not pass through us ignores it.
    virtual void reloadAudioEffects() {}

signals:
    // A report the backend makes by itself (the web player's poll). The media engine makes none: its
    // clock is read through currentTime().
    void itemProgress(quint64 item, double position, double duration, bool playing);
    // Once per end: an item that plays again after it ended may end again.
    void itemEnded(quint64 item);
    // Once per item, for the first error.
    void itemFailed(quint64 item, const QString &detail);
};
