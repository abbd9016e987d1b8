#pragma once

#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "platform/Clock.h"
#include "platform/NowPlaying.h"
#include "playback/PlaybackBackend.h"
#include "playback/PlaybackQueue.h"
#include "playback/ResolvedAudioStream.h"
#include "playback/RemotePlayback.h"
#include "playback/YTDLPService.h"
#include "playback/YouTubePlaybackController.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AudioStreamCache;
class Defaults;
class MediaEngine;

// The one player of the application: the current song, its queue and the playback state the screens
// show. A catalog song plays as a resolved audio stream on the platform backend (the media engine, through
// the equalizer), and falls back to the web backend (the hidden web player) when its stream cannot be
// resolved or fails; every other song, a downloaded one whose file is still readable among them, plays
// from its own address. The player coordinates: the queue's
// decisions are PlaybackQueue's, the sound is the backends'. Announces what the desktop's media controls
// should show (nowPlayingChanged); whoever publishes it drives the player through its transport commands.
// Lives on the GUI thread.
class MusicPlayer : public QObject, public RemotePlayback
{
    Q_OBJECT
    // The current song; an empty track without one.
    Q_PROPERTY(Track track READ trackOrEmpty NOTIFY trackChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(TrackListModel *queue READ queueModel CONSTANT)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isYouTubePlayback READ isYouTubePlayback NOTIFY isYouTubePlaybackChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Empty when there is none.
    Q_PROPERTY(QString playbackError READ playbackErrorText NOTIFY playbackErrorChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled WRITE setShuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(int repeatMode READ repeatMode WRITE setRepeatMode NOTIFY repeatModeChanged)
    Q_PROPERTY(YouTubePlaybackController *youtube READ youtube CONSTANT)

public:
    static inline const QString failureText = QStringLiteral("No se pudo reproducir esta canción en este momento.");

    // Turns a catalog video identifier into a stream, or throws.
    using Resolve = std::function<QCoro::Task<ResolvedAudioStream>(QString videoID)>;

    // The application's engines. The player takes over the QObjects given; none may be null.
    struct Engines
    {
        MediaEngine *media;
        YouTubePlaybackController *youtube;
        YTDLPService resolver;
        // The cache the resolver fills; a stream that fails is removed from it. Must outlive the player.
        AudioStreamCache *streamCache;
        // A number drawn uniformly from 0 to bound - 1; empty: the system's generator.
        PlaybackQueue::Random random = {};
        // What the sleep timer waits on; empty: the computer's clock, which counts on through suspend.
        std::shared_ptr<Clock> clock = {};
    };

    // What the player needs, as seams. The player takes over the backends; neither may be null.
    struct Backends
    {
        PlaybackBackend *platform;
        PlaybackBackend *web;
        Resolve resolve;
        // Drops the cached stream of a video whose stream failed.
        std::function<void(const QString &videoID)> forgetStream = {};
        PlaybackQueue::Random random = {};
        std::shared_ptr<Clock> clock = {};
    };

    // Puts the equalizer, reading its settings from `defaults` (which must outlive the player), in the
    // media engine's audio path.
    MusicPlayer(Engines engines, const Defaults &defaults, QObject *parent = nullptr);
    explicit MusicPlayer(Backends backends, QObject *parent = nullptr);
    ~MusicPlayer() override;

    const std::optional<Track> &track() const { return m_track; }
    const QList<Track> &queue() const { return m_queue; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool isPlaying() const { return m_isPlaying; }
    bool isYouTubePlayback() const { return m_isYouTubePlayback; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &playbackError() const { return m_playbackError; }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    int repeatMode() const { return m_repeatMode; }
    // The web player whose page the window hosts; null when the web backend is another.
    YouTubePlaybackController *youtube() const;
    const TransportHandler &transportHandler() const { return m_transportHandler; }

    Track trackOrEmpty() const { return m_track.value_or(Track()); }
    bool hasTrack() const { return m_track.has_value(); }
    TrackListModel *queueModel() const { return m_queueModel; }
    // The position the desktop's media controls show now, in seconds: between two time reports of the
    // media engine, the engine's own.
    double reportedPosition() const;
    QString playbackErrorText() const { return m_playbackError.value_or(QString()); }

    void setShuffleEnabled(bool enabled);
    void setRepeatMode(int mode);

    // Makes `track` the current song within `queue` (which need not hold it) and starts it.
    void play(const Track &track, const QList<Track> &queue);
    // The same from a view: `track` within the songs of `queue` (none: an empty queue).
    Q_INVOKABLE void playFrom(const Track &track, TrackListModel *queue);
    // Hands the equalizer's settings as they are now to the current item.
    Q_INVOKABLE void reloadEqualizer();

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Starts, replaces or (with none) cancels the sleep timer, which pauses playback once.
    void setSleepTimer(std::optional<int> minutes);
    // A sleep timer is waiting to pause playback.
    bool sleepTimerPending() const { return m_sleepAlarm != nullptr; }
    // The period of the time reports while the platform item plays; the application keeps its 0.25 s.
    void setTimeReportPeriod(std::chrono::milliseconds period) { m_timeObserver.setInterval(period); }
    // Ends playback and empties the player.
    Q_INVOKABLE void stop();

    void followRemote(const QList<Track> &queue, qsizetype index, bool playing, double position) override;
    void setTransportHandler(TransportHandler handler) override;

    // The key a listening session knows a song by: its video identifier, else its id.
    static QString togetherKey(const Track &track);

signals:
    void trackChanged();
    void queueChanged();
    void positionChanged();
    void durationChanged();
    void isPlayingChanged();
    void isYouTubePlaybackChanged();
    void loadingChanged();
    void playbackErrorChanged();
    void shuffleEnabledChanged();
    void repeatModeChanged();
    // What the desktop's media controls should show of the current song. Announced at the moments the
    // player publishes (a new song, start, pause, each time report); repeats are cheap to act on.
    void nowPlayingChanged(const NowPlaying &info);
    // No current song any more.
    void nowPlayingCleared();

private:
    struct TogetherTarget
    {
        QString trackID;
        double position = 0;
        bool playing = false;
    };

    void connectBackends();
    bool webPlayerIsCurrent() const;

    QCoro::Task<> resolveAndStart(QString videoID, quint64 generation);
    void startPlatform(const QUrl &url, const QMap<QString, QString> &headers, std::optional<double> expectedDuration,
                       std::optional<QString> fallbackVideoID);
    void startYouTubeFallback(const QString &videoID);
    void observe(quint64 item, std::optional<QString> fallbackVideoID);
    void removeObservers();
    void prefetchNextTrack();
    static QCoro::Task<> prefetch(Resolve resolve, QString videoID);

    void itemFailed(quint64 item, const QString &reason);
    void itemEnded(quint64 item);
    void webProgress(quint64 item, double position, double duration, bool playing);
    void webFailed(quint64 item, const QString &reason);
    void timeTick();
    void setPlatformRunning(bool running);
    void endOfItem(bool platform);
    void sleepTimerFired();

    bool offerToTogether(const TransportCommand &control);
    void move(int step);
    void applyTogetherTargetIfNeeded(const QString &trackID);

    void updateNowPlaying();
    std::optional<QString> currentCloudID() const;

    void setTrack(const std::optional<Track> &track);
    void setQueue(const QList<Track> &queue);
    void setPosition(double position);
    void setDuration(double duration);
    void setPlaying(bool playing);
    void setYouTubePlayback(bool youtube);
    void setLoading(bool loading);
    void setPlaybackError(const std::optional<QString> &error);

    PlaybackBackend *m_platform = nullptr;
    PlaybackBackend *m_web = nullptr;
    Resolve m_resolve;
    std::function<void(const QString &)> m_forgetStream;
    PlaybackQueue::Random m_random;
    std::shared_ptr<Clock> m_clock;

    // The platform backend's item last started for a song that can still play; 0 for none.
    quint64 m_platformItem = 0;
    // The web backend's item of the current song; 0 for none.
    quint64 m_webItem = 0;
    // The item whose reports are acted on, and the video it plays on the stream path; 0 for none.
    quint64 m_observedItem = 0;
    std::optional<QString> m_observedFallback;
    // The periodic time observer: every 0.25 s while the platform item plays.
    QTimer m_timeObserver;
    // Counts play() and stop() calls: a resolution started for an earlier one is dropped.
    quint64 m_playGeneration = 0;

    std::optional<Track> m_track;
    QList<Track> m_queue;
    TrackListModel *m_queueModel;
    double m_position = 0;
    double m_duration = 0;
    bool m_isPlaying = false;
    bool m_isYouTubePlayback = false;
    bool m_loading = false;
    std::optional<QString> m_playbackError;
    bool m_shuffleEnabled = false;
    int m_repeatMode = 0;

    // The context of the sleep timer's alarm: deleting it calls the alarm off.
    QObject *m_sleepAlarm = nullptr;
    bool m_applyingTogether = false;
    std::optional<TogetherTarget> m_togetherTarget;
    TransportHandler m_transportHandler;
};
