#pragma once

#include "playback/PlaybackBackend.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

// The platform media player: one GStreamer playbin per item. Loading an item releases the previous
// pipeline; every item has its own id, and the signals carry it so that callers can drop what belongs to
// an item that is no longer theirs. An HTTP item that is asked to play and has its whole file, yet makes
// no progress for the stall timeout, is rebuilt once from its position; stalled again, it fails. Lives on
// the GUI thread.
class MediaEngine : public PlaybackBackend
{
    Q_OBJECT
public:
    // Receives the output sink (a floating reference) and returns the element playbin gets as its audio
    // sink, for example a bin that runs other elements before it; the sink itself adds nothing. Null (the
    // sink released) lets the item play on a plain sink.
    using AudioSinkFactory = std::function<GstElement *(GstElement *sink)>;
    // Hands new settings to a sink the factory made.
    using AudioSinkRefresher = std::function<void(GstElement *sink)>;

    explicit MediaEngine(QObject *parent = nullptr);
    ~MediaEngine() override;

    // Starts GStreamer on a worker, once, for an item soon to come; the first item waits for it. Without this
    // call, the first item starts it itself and waits.
    void prepare();

    // Used for items loaded afterwards.
    void setAudioSinkFactory(AudioSinkFactory factory);
    // Marks an element the factory makes as taking every raw audio format, layout and rate and holding its
    // own volume element: playbin then puts no converters or volume of its own in front of it, each of which
    // would negotiate the stream once more before the first sound.
    static void markTakesAnyRawAudio(GstElement *sink);
    // Called by reloadAudioEffects() with the current item's sink.
    void setAudioSinkRefresher(AudioSinkRefresher refresher);
    // How long a playing HTTP item with its whole file may stand still; five seconds unless a test says.
    void setStallTimeout(std::chrono::milliseconds timeout);

    // Makes a new paused item for a local file or an http(s) address and returns its id (never 0). Every
    // HTTP request of the item, range requests after a seek included, carries the header fields (name →
    // value; a name that is not an HTTP token or a value with a line break is left out). An item that
    // cannot start (no such file, an address that is not playable) fails from the event loop.
    quint64 load(const QUrl &url, const QMap<QString, QString> &headers = {});

    // Releases the current item, if any: nothing plays and none of its signals come any more.
    void unload();

    // The id of the item last loaded; 0 before the first.
    quint64 currentItem() const { return m_nextId - 1; }

    void play();
    void pause() override;
    // Whether the current item was asked to play. It turns false at the end of the item and on failure;
    // while the item waits for data it stays true.
    bool isPlaying() const;

    // Seeks the current item; a seek asked before the item is ready waits for it, and of several waiting
    // seeks the last one is made. Negative and non-finite positions are ignored.
    void seek(double seconds) override;
    // currentTime(): seconds; the target of a seek that has not completed yet; 0 without an item.
    // Seconds, once known.
    std::optional<double> duration() const;

    // The backend: an item is an address (its video identifier is not used).
    quint64 start(const PlaybackItem &item) override;
    void release() override { unload(); }
    void resume() override { play(); }
    double currentTime() const override;
    std::optional<double> currentDuration() const override { return duration(); }
    void reloadAudioEffects() override;

    // The audio sink of the current item, as the factory made it; null without a playable item. Owned by
    // the item's pipeline.
    GstElement *audioSink() const;

signals:
    void seekCompleted(quint64 item, double seconds);

private:
    struct Item;
    struct Relay;
    struct BusContext;

    GstElement *makeAudioSink();
    // Builds the current item's pipeline and sets it going as the item wants.
    void buildPipeline();
    void restartWithoutSeeking();
    void checkProgress();
    void rebuildAfterStall();
    void handleMessage(quint64 item, quint64 pipeline, GstMessage *message);
    void fail(const QString &detail);
    void failLater(quint64 item, const QString &detail);
    void startPendingSeek();
    void applyState();
    void releasePipeline();
    bool gstReady();

    std::unique_ptr<Item> m_item;
    std::shared_ptr<Relay> m_relay;
    AudioSinkFactory m_sinkFactory;
    AudioSinkRefresher m_sinkRefresher;
    std::chrono::milliseconds m_stallTimeout{5000};
    QTimer m_progressWatch;
    quint64 m_nextId = 1;
    // GStreamer starts on a worker (its registry check takes tens of milliseconds and may start the plugin
    // scanner, which neither the window nor a start that plays nothing need wait for); the first item waits.
    QFuture<bool> m_gstInit;
    bool m_gstStarted = false;
    bool m_gstReady = false;
    QThreadPool m_releasePool; // old pipelines are torn down here, off the GUI thread and side by side
};
