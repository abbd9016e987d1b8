/*
 * Runs the application's player. play() records the song and queue, releases the previous item,
 * and then either starts the song's own address on the platform backend or queues resolveAndStart,
 * which resolves a stream and starts it or hands the song to the web backend. A generation
 * counter, bumped by play() and stop(), drops resolutions that finish too late, and backend item
 * ids drop reports from superseded items. While a platform item plays, a timer polls its position;
 * web items report their own. Transport commands go first to a listening session's handler, and
 * followRemote() applies the room's state either in place or once the target song starts.
 */
#include "playback/MusicPlayer.h"

#include "platform/FailureReason.h"
#include "platform/NowPlaying.h"
#include "platform/SystemClock.h"
#include "platform/UuidText.h"
#include "playback/AudioStreamCache.h"
#include "playback/MediaEngine.h"
#include "playback/PlaybackLog.h"
#include "playback/PlayerEqualizer.h"
#include "playback/YouTubePlaybackController.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Milliseconds between timeTick calls while a platform item is observed; setTimeReportPeriod can
// change it later.
constexpr int timeObserverIntervalMs = 250;

// A room that plays tolerates more drift than a paused one, whose position the listener sees standing.
constexpr double playingDriftLimit = 2.0;
// Example: the room is paused at 30.0 s and the player is at 30.3 s. The drift is 0.3, above 0.2,
// so followRemote seeks; while playing, the same 0.3 s is left alone.
constexpr double pausedDriftLimit = 0.2;

// Keeps the video identifiers in order and skips tracks without one, so [A(x), B(none), C(y)]
// gives [x, y]. followRemote compares queues only by these lists.
QList<QString> presentCloudIDs(const QList<Track> &tracks)
{
    QList<QString> ids;
    for (const Track &track : tracks) {
        if (track.cloudID)
            ids.append(*track.cloudID);
    }
    return ids;
}

// The service value lives in the frame: the caller's copy may be gone before the runs end.
QCoro::Task<ResolvedAudioStream> resolveWith(YTDLPService resolver, QString videoID)
{
    QCoro::Task<ResolvedAudioStream> resolution = resolver.resolve(std::move(videoID));
    co_return co_await std::move(resolution);
}

// Both lambdas capture `defaults` by reference, which is why it must outlive the player.
// forgetStream captures the cache pointer, which must outlive the player too.
MusicPlayer::Backends backendsOf(MusicPlayer::Engines engines, const Defaults &defaults)
{
    Q_ASSERT(engines.media && engines.youtube && engines.streamCache);
    // The mix is in place in each item's sink before its first buffer.
    engines.media->setAudioSinkFactory([&defaults](GstElement *sink) {
        // When no equalizer bin can be made, null goes back to the engine, whose contract then
        // plays the item on a plain sink; the mix is set only on a bin that exists.
        GstElement *bin = PlayerEqualizer::makeEqualizerSinkBin(sink);
        if (bin)
            PlayerEqualizer::setAudioMix(bin, PlayerEqualizer::audioMix(defaults));
        return bin;
    });
    engines.media->setAudioSinkRefresher(
        [&defaults](GstElement *sink) { PlayerEqualizer::setAudioMix(sink, PlayerEqualizer::audioMix(defaults)); });
    // The lambda captures the pointer itself rather than `engines`, a parameter that ends with
    // this call.
    AudioStreamCache *cache = engines.streamCache;
    return {
        .platform = engines.media,
        .web = engines.youtube,
        .resolve = [resolver = engines.resolver](QString videoID) { return resolveWith(resolver, std::move(videoID)); },
        .forgetStream = [cache](const QString &videoID) { cache->remove(videoID); },
        .random = std::move(engines.random),
        .clock = std::move(engines.clock),
    };
}

} // namespace

// backendsOf consumes the engines and wires the equalizer first; the Backends constructor then
// takes the result over.
MusicPlayer::MusicPlayer(Engines engines, const Defaults &defaults, QObject *parent)
    : MusicPlayer(backendsOf(std::move(engines), defaults), parent)
{
}

MusicPlayer::MusicPlayer(Backends backends, QObject *parent)
    : QObject(parent)
    , m_platform(backends.platform)
    , m_web(backends.web)
    , m_resolve(std::move(backends.resolve))
    , m_forgetStream(std::move(backends.forgetStream))
    , m_random(std::move(backends.random))
    , m_clock(backends.clock ? std::move(backends.clock) : std::make_shared<SystemClock>())
    , m_queueModel(new TrackListModel(this))
{
    // forgetStream is not asserted: it may be empty and is checked before each use.
    Q_ASSERT(m_platform && m_web && m_resolve);
    if (!m_random)
        m_random = [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); };
    // The player becomes the parent of both backends, but the destructor deletes them itself.
    m_platform->setParent(this);
    m_web->setParent(this);

    m_timeObserver.setInterval(timeObserverIntervalMs);
    connect(&m_timeObserver, &QTimer::timeout, this, &MusicPlayer::timeTick);

    connectBackends();
}

MusicPlayer::~MusicPlayer()
{
    // The backends go first, while everything their last reports could reach still exists.
    disconnect(m_web, nullptr, this, nullptr);
    disconnect(m_platform, nullptr, this, nullptr);
    // Deleted in the body, before the members are destroyed; QObject's own child cleanup would
    // only run after them.
    delete m_web;
    delete m_platform;
}

YouTubePlaybackController *MusicPlayer::youtube() const
{
    // Null when the web backend is any other PlaybackBackend, such as one given through Backends.
    return qobject_cast<YouTubePlaybackController *>(m_web);
}

QString MusicPlayer::togetherKey(const Track &track)
{
    // A track with a cloud id gives that id; one without gives its UUID as text.
    return track.cloudID ? *track.cloudID : UuidText::format(track.id);
}

std::optional<QString> MusicPlayer::currentCloudID() const
{
    return m_track ? m_track->cloudID : std::nullopt;
}

// Backends and their reports

void MusicPlayer::connectBackends()
{
    // Platform reports are filtered in itemFailed and itemEnded against m_observedItem; web
    // reports are filtered against m_webItem.
    connect(m_platform, &PlaybackBackend::itemFailed, this, &MusicPlayer::itemFailed);
    connect(m_platform, &PlaybackBackend::itemEnded, this, &MusicPlayer::itemEnded);
    connect(m_web, &PlaybackBackend::itemProgress, this, &MusicPlayer::webProgress);
    // The web end passes false, because the platform's timer and playing state are not involved.
    connect(m_web, &PlaybackBackend::itemEnded, this, [this](quint64 item) {
        if (item == m_webItem && webPlayerIsCurrent())
            endOfItem(false);
    });
    connect(m_web, &PlaybackBackend::itemFailed, this, &MusicPlayer::webFailed);
}

// Reports of a web video count only while it is the web player's video of the current song. After stop()
// the web player stays the named engine, but its paused video is no song of the player.
bool MusicPlayer::webPlayerIsCurrent() const
{
    return m_isYouTubePlayback && m_track.has_value();
}

void MusicPlayer::webProgress(quint64 item, double position, double duration, bool playing)
{
    // Drops reports from an earlier web item and any that arrive after stop().
    if (item != m_webItem || !webPlayerIsCurrent())
        return;
    setPosition(position);
    setDuration(duration);
    setPlaying(playing);
    updateNowPlaying();
}

void MusicPlayer::webFailed(quint64 item, const QString &reason)
{
    if (item != m_webItem || !webPlayerIsCurrent())
        return;
    qCWarning(playbackLog) << "the web player could not play the song:" << reason;
    setLoading(false);
    setPlaying(false);
    // Unlike a stream failure, a web failure has no further fallback: the user sees failureText.
    setPlaybackError(failureText);
    updateNowPlaying();
}

double MusicPlayer::reportedPosition() const
{
    // Asks the engine directly only for the observed current platform item, which is fresher than
    // the last tick; otherwise it returns the stored position from web reports or the last tick.
    if (!m_isYouTubePlayback && m_observedItem != 0 && m_observedItem == m_platformItem)
        return m_platform->currentTime();
    return m_position;
}

void MusicPlayer::playFrom(const Track &track, TrackListModel *queue)
{
    // A null queue plays the track within an empty list.
    play(track, queue ? queue->tracks() : QList<Track>());
}

void MusicPlayer::play(const Track &track, const QList<Track> &queue)
{
    // The arguments may be the player's own fields, which change below.
    const Track song = track;
    const QList<Track> songs = queue;

    // Bumped before anything else, so a resolveAndStart queued by an earlier play() sees a
    // different generation and does nothing.
    const quint64 generation = ++m_playGeneration;
    setQueue(songs);
    setTrack(song);
    // The media controls learn the new song with its own (still unknown) length and its start, never the
    // previous song's.
    setPosition(0);
    setDuration(0);
    updateNowPlaying();
    setPlaybackError(std::nullopt);
    removeObservers();
    // Released, not paused: nothing may resume the previous song while this one resolves.
    m_platform->release();
    m_platformItem = 0;
    setYouTubePlayback(false);
    // Only paused; zeroing m_webItem makes any later reports from that video mismatch.
    m_web->pause();
    m_webItem = 0;

    // The resolution is queued rather than called, so play() returns with the loading state
    // already set; the captured generation lets a later play() or stop() cancel it.
    if (PlaybackQueue::resolvesStream(song)) {
        setLoading(true);
        setPlaying(false);
        const QString videoID = *song.cloudID;
        QMetaObject::invokeMethod(
            this, [this, videoID, generation] { resolveAndStart(videoID, generation); }, Qt::QueuedConnection);
        return;
    }
    // A song that needs no resolution plays from its address, with no headers, no expected length
    // and no fallback, so its failure ends as a shown error.
    startPlatform(song.url, {}, std::nullopt, std::nullopt);
}

QCoro::Task<> MusicPlayer::resolveAndStart(QString videoID, quint64 generation)
{
    // Checked again because the queued call may run after another play() or stop().
    if (generation != m_playGeneration || currentCloudID() != videoID)
        co_return;
    // The QPointer shows whether the player was destroyed during the await; `resolve` is copied
    // into the frame so the call does not rely on the member while suspended.
    QPointer<MusicPlayer> self(this);
    const Resolve resolve = m_resolve;
    std::optional<ResolvedAudioStream> stream;
    try {
        QCoro::Task<ResolvedAudioStream> resolution = resolve(videoID);
        stream = co_await std::move(resolution);
    } catch (...) {
        // Whatever failed, the web player takes the song over, without a message.
        qCDebug(playbackLog) << "no stream for" << videoID << "- the web player takes over:" << FailureReason::current();
    }
    // Example: play(A) then play(B) before A resolves leaves the generation at 2, not 1, so A's
    // stream is dropped.
    if (!self || self->m_playGeneration != generation || self->currentCloudID() != videoID)
        co_return;
    // Passing the video id as the fallback means a failure of this stream hands the song to the
    // web player.
    if (stream)
        self->startPlatform(stream->url, stream->headers, stream->duration, videoID);
    else
        self->startYouTubeFallback(videoID);
}

void MusicPlayer::startPlatform(const QUrl &url, const QMap<QString, QString> &headers,
                                std::optional<double> expectedDuration, std::optional<QString> fallbackVideoID)
{
    // The returned id is the one later itemFailed and itemEnded reports must match.
    const quint64 item = m_platform->start(PlaybackItem::address(url, headers));
    m_platformItem = item;
    observe(item, std::move(fallbackVideoID));

    setLoading(false);
    setPlaying(true);
    setPosition(0);
    // An absent, NaN or zero expected length shows 0 until timeTick learns the engine's length;
    // 213.5 is shown at once.
    const bool knownLength = expectedDuration && std::isfinite(*expectedDuration) && *expectedDuration > 0;
    setDuration(knownLength ? *expectedDuration : 0);
    updateNowPlaying();
    // Starts resolving the next song's stream without awaiting it; any result or error is
    // discarded here.
    prefetchNextTrack();
    // A pending room target for this song is applied now that an item exists; the engine holds a
    // seek until the item is ready.
    if (m_track)
        applyTogetherTargetIfNeeded(togetherKey(*m_track));
}

void MusicPlayer::startYouTubeFallback(const QString &videoID)
{
    // Does nothing if the song changed while the stream was being resolved or was failing.
    if (!m_track || m_track->cloudID != videoID)
        return;
    // Once nothing is observed, the timer stops and any further reports from the platform item are
    // ignored.
    removeObservers();
    if (m_platformItem)
        m_platform->pause();
    setLoading(false);
    setYouTubePlayback(true);
    m_webItem = m_web->start(PlaybackItem::video(videoID));
    setPlaying(true);
    setPlaybackError(std::nullopt);
    updateNowPlaying();
    applyTogetherTargetIfNeeded(videoID);
}

// Only one item is observed at a time; observing a new one replaces the old and starts the timer.
void MusicPlayer::observe(quint64 item, std::optional<QString> fallbackVideoID)
{
    m_observedItem = item;
    m_observedFallback = std::move(fallbackVideoID);
    m_timeObserver.start();
}

void MusicPlayer::removeObservers()
{
    // With 0 observed, timeTick and setPlatformRunning do nothing.
    m_observedItem = 0;
    m_observedFallback.reset();
    m_timeObserver.stop();
}

void MusicPlayer::itemFailed(quint64 item, const QString &reason)
{
    // A report of an item that is no longer the current one changes nothing.
    if (item == 0 || item != m_observedItem)
        return;
    if (item == m_platformItem)
        m_platformItem = 0; // a failed item cannot play again
    if (m_observedFallback) {
        // The fallback applies only while its video is still the current song; otherwise the
        // failure is dropped without a message.
        if (m_observedFallback != currentCloudID())
            return;
        const QString videoID = *m_observedFallback;
        qCDebug(playbackLog) << "the stream of" << videoID << "failed - the web player takes over:" << reason;
        // The stream's address is spent: the next start of the song asks yt-dlp again.
        if (m_forgetStream)
            m_forgetStream(videoID);
        startYouTubeFallback(videoID);
        return;
    }
    // With no fallback, the error is shown, and setPlatformRunning(false) stops the timer after
    // one last tick.
    qCWarning(playbackLog) << "the song could not be played:" << reason;
    setPlaybackError(failureText);
    setLoading(false);
    setPlaying(false);
    setPlatformRunning(false);
}

void MusicPlayer::itemEnded(quint64 item)
{
    if (item == 0 || item != m_observedItem)
        return;
    // A repeat or a move to the next song is chosen only after the platform's state and timer have
    // settled.
    endOfItem(true);
}

void MusicPlayer::timeTick()
{
    if (m_observedItem == 0)
        return;
    // A non-finite time shows as 0.
    const double now = m_platform->currentTime();
    setPosition(std::isfinite(now) ? now : 0);
    // Only a finite, positive length replaces the shown one, so an unknown engine length keeps the
    // expected length set at start.
    if (const std::optional<double> length = m_platform->currentDuration();
        length && std::isfinite(*length) && *length > 0)
        setDuration(*length);
    updateNowPlaying();
}

// The time observer reports every 0.25 s while the item plays, and once more when it stops, so that the
// position and the media controls settle on where it stopped.
void MusicPlayer::setPlatformRunning(bool running)
{
    if (m_observedItem == 0)
        return;
    // Starting is idempotent; stopping ticks only when the timer was active, so a second pause
    // does not report twice.
    if (running) {
        if (!m_timeObserver.isActive())
            m_timeObserver.start();
        return;
    }
    if (!m_timeObserver.isActive())
        return;
    m_timeObserver.stop();
    timeTick();
}

void MusicPlayer::prefetchNextTrack()
{
    // PlaybackQueue picks the video worth resolving ahead, if there is one.
    if (const std::optional<QString> videoID = PlaybackQueue::prefetchVideo(m_queue, m_track))
        prefetch(m_resolve, *videoID);
}

// Static, with parameters taken by value, so a resumed coroutine never touches a player that may
// be gone.
QCoro::Task<> MusicPlayer::prefetch(Resolve resolve, QString videoID)
{
    try {
        QCoro::Task<ResolvedAudioStream> resolution = resolve(std::move(videoID));
        co_await std::move(resolution);
    } catch (...) {
        // Only a head start: the song resolves again when it is played.
        qCDebug(playbackLog) << "prefetch failed:" << FailureReason::current();
    }
}

void MusicPlayer::reloadEqualizer()
{
    // Without a platform item there is no sink to refresh; web playback gets no equalizer.
    if (m_platformItem == 0)
        return;
    m_platform->reloadAudioEffects();
}

// Transport

bool MusicPlayer::offerToTogether(const TransportCommand &control)
{
    // While m_applyingTogether is set, the player is applying the room's own state, so its
    // commands act locally. A true return means the handler took the command and the caller does
    // nothing more.
    if (m_applyingTogether || !m_transportHandler)
        return false;
    // The handler may replace itself while it runs.
    const TransportHandler handler = m_transportHandler;
    return handler(control);
}

void MusicPlayer::toggle()
{
    const bool wasPlaying = m_isPlaying;
    if (offerToTogether(wasPlaying ? TransportCommand::pause() : TransportCommand::play()))
        return;
    if (!m_track)
        return;
    if (!m_isYouTubePlayback) {
        // An item that failed, or a stream still resolving, leaves toggle with nothing to do.
        if (m_platformItem == 0)
            return;
        if (wasPlaying)
            m_platform->pause();
        else
            m_platform->resume();
        setPlaying(!wasPlaying);
        updateNowPlaying();
        // The timer changes after the state, so a pause ends with a final tick at the stopped
        // position.
        setPlatformRunning(!wasPlaying);
        return;
    }
    if (wasPlaying)
        m_web->pause();
    else
        m_web->resume();
    setPlaying(!wasPlaying);
    updateNowPlaying();
}

void MusicPlayer::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // Example: -3 becomes 0; NaN and infinities were already ignored above.
    seconds = std::max(0.0, seconds);
    if (offerToTogether(TransportCommand::seek(seconds)))
        return;
    if (!m_track)
        return;
    if (!m_isYouTubePlayback) {
        if (m_platformItem != 0)
            m_platform->seek(seconds);
    } else {
        m_web->seek(seconds);
    }
    // Set at once, even with no platform item, so the controls show the target before any report.
    setPosition(seconds);
}

void MusicPlayer::next()
{
    if (offerToTogether(TransportCommand::next()))
        return;
    move(1);
}

void MusicPlayer::previous()
{
    if (offerToTogether(TransportCommand::previous()))
        return;
    move(-1);
}

void MusicPlayer::move(int step)
{
    // PlaybackQueue chooses the index, or none, from shuffle and the step. play() receives m_queue
    // itself, which is why play() copies its arguments.
    if (const std::optional<qsizetype> target = PlaybackQueue::move(m_queue, m_track, step, m_shuffleEnabled, m_random))
        play(m_queue.at(*target), m_queue);
}

void MusicPlayer::endOfItem(bool platform)
{
    if (platform) {
        setPlaying(false);
        setPlatformRunning(false);
    }
    // RepeatSong seeks to 0 and resumes if stopped; otherwise next() runs, which can be offered to
    // the room.
    if (PlaybackQueue::endOfItem(m_repeatMode) == PlaybackQueue::EndAction::RepeatSong) {
        seek(0);
        if (!m_isPlaying)
            toggle();
        return;
    }
    next();
}

void MusicPlayer::setSleepTimer(std::optional<int> minutes)
{
    // Deleting the previous context calls off its alarm; with no minutes, the timer stays
    // cancelled.
    delete std::exchange(m_sleepAlarm, nullptr);
    if (!minutes)
        return;
    // An absurd number of minutes waits as long as the clock can; a negative one fires at once.
    constexpr long long minute = std::chrono::nanoseconds(std::chrono::minutes(1)).count();
    constexpr long long longest = std::numeric_limits<long long>::max();
    const Clock::Instant now = m_clock->now();
    long long wait = 0;
    // Example: 90 minutes is 5.4e12 ns. If the product overflows, or now plus the wait would pass
    // the largest count, the deadline becomes that largest count; negative minutes give a wait of
    // 0.
    if (qMulOverflow(static_cast<long long>(std::max(*minutes, 0)), minute, &wait) || wait > longest - now.count())
        wait = longest - now.count();
    m_sleepAlarm = new QObject(this);
    QObject *alarm = m_sleepAlarm;
    // The alarm object is the callback's context, so deleting it by cancelling or replacing the
    // timer stops the call.
    m_clock->wakeAt(now + std::chrono::nanoseconds(wait), alarm, [this, alarm] {
        // The clock may still be ringing through the alarm's context: it goes later.
        if (m_sleepAlarm == alarm)
            m_sleepAlarm = nullptr;
        alarm->deleteLater();
        sleepTimerFired();
    });
}

void MusicPlayer::sleepTimerFired()
{
    // Pauses whichever backend holds the song; the platform is paused only if it has an item.
    if (m_isYouTubePlayback)
        m_web->pause();
    else if (m_platformItem != 0)
        m_platform->pause();
    setPlaying(false);
    if (!m_isYouTubePlayback)
        setPlatformRunning(false);
}

void MusicPlayer::stop()
{
    // Bumped so that a resolution still pending drops its result.
    ++m_playGeneration;
    if (m_platformItem != 0)
        m_platform->pause();
    // m_isYouTubePlayback is kept, but with no track webPlayerIsCurrent is false, so the paused
    // video's reports are ignored.
    m_web->pause();
    removeObservers();
    setTrack(std::nullopt);
    setQueue({});
    setPosition(0);
    setDuration(0);
    setPlaying(false);
    setLoading(false);
    emit nowPlayingCleared();
}

// Listening together

void MusicPlayer::setTransportHandler(TransportHandler handler)
{
    m_transportHandler = std::move(handler);
}

void MusicPlayer::followRemote(const QList<Track> &queue, qsizetype index, bool playing, double position)
{
    // An index outside the room's queue is ignored.
    if (index < 0 || index >= queue.size())
        return;
    // Copied because `queue` may alias m_queue, which play() replaces.
    const QList<Track> roomQueue = queue;
    const Track target = roomQueue.at(index);
    // Set for the whole of this function, so seek, toggle and play act locally instead of going
    // back to the room.
    m_applyingTogether = true;

    // Without a current song there is nothing to follow in place.
    const bool sameSong = m_track && m_track->cloudID == target.cloudID;
    // The comparison depends on order: the same songs in another order count as a different queue.
    const bool sameQueue = presentCloudIDs(m_queue) == presentCloudIDs(roomQueue);
    if (sameSong && sameQueue) {
        const double drift = std::abs(m_position - position);
        if ((playing && drift > playingDriftLimit) || (!playing && drift > pausedDriftLimit))
            seek(position);
        if (m_isPlaying != playing)
            toggle();
        m_applyingTogether = false;
        return;
    }

    // Stored before play(), so startPlatform or startYouTubeFallback applies it when this song
    // starts, which for a stream is after resolution.
    m_togetherTarget = TogetherTarget{togetherKey(target), position, playing};
    play(target, roomQueue);
    m_applyingTogether = false;
}

void MusicPlayer::applyTogetherTargetIfNeeded(const QString &trackID)
{
    if (!m_togetherTarget || m_togetherTarget->trackID != trackID)
        return;
    // Cleared before it is applied, so it takes effect only once.
    const TogetherTarget target = *std::exchange(m_togetherTarget, std::nullopt);
    m_applyingTogether = true;
    seek(target.position);
    if (m_isPlaying != target.playing)
        toggle();
    m_applyingTogether = false;
}

// Now Playing

void MusicPlayer::updateNowPlaying()
{
    if (!m_track) {
        emit nowPlayingCleared();
        return;
    }
    NowPlaying info;
    // The controls get the track's UUID, not its cloud id.
    info.trackId = UuidText::format(m_track->id);
    info.title = m_track->title;
    info.artist = m_track->artist;
    info.album = m_track->album;
    info.duration = m_duration;
    info.position = m_position;
    info.playing = m_isPlaying;
    emit nowPlayingChanged(info);
}

// Fields

void MusicPlayer::setShuffleEnabled(bool enabled)
{
    if (m_shuffleEnabled == enabled)
        return;
    m_shuffleEnabled = enabled;
    emit shuffleEnabledChanged();
}

void MusicPlayer::setRepeatMode(int mode)
{
    if (m_repeatMode == mode)
        return;
    m_repeatMode = mode;
    emit repeatModeChanged();
}

void MusicPlayer::setTrack(const std::optional<Track> &track)
{
    // All setters below emit only on a real change, so a repeated value stays silent.
    if (m_track == track)
        return;
    m_track = track;
    emit trackChanged();
}

void MusicPlayer::setQueue(const QList<Track> &queue)
{
    if (m_queue == queue)
        return;
    m_queue = queue;
    // The model gets the new list before queueChanged goes out.
    m_queueModel->setTracks(m_queue);
    emit queueChanged();
}

void MusicPlayer::setPosition(double position)
{
    if (m_position == position)
        return;
    m_position = position;
    emit positionChanged();
}

void MusicPlayer::setDuration(double duration)
{
    if (m_duration == duration)
        return;
    m_duration = duration;
    emit durationChanged();
}

void MusicPlayer::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

void MusicPlayer::setYouTubePlayback(bool youtube)
{
    if (m_isYouTubePlayback == youtube)
        return;
    m_isYouTubePlayback = youtube;
    emit isYouTubePlaybackChanged();
}

void MusicPlayer::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void MusicPlayer::setPlaybackError(const std::optional<QString> &error)
{
    if (m_playbackError == error)
        return;
    m_playbackError = error;
    emit playbackErrorChanged();
}
