/*
 * Collects what the now-playing screen shows from the player, the download store and the cloud
 * store. These values are cached as a track state, a time state and the repeat mode. It also
 * forwards the screen's commands to the player or the download store. Every connected signal of
 * the three sources calls refresh(), which recomputes all three and emits each change signal only
 * when its value differs. As a result, position updates do not announce an unchanged track state
 * again. Favourite changes run as a coroutine through the FavoriteToggle and report their result
 * through a TransientNotice owned by this object.
 */
#include "ui/viewmodels/NowPlayingController.h"

#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "playback/MusicPlayer.h"
#include "session/FavoriteToggle.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

const QString NowPlayingController::noTrackTitle = QStringLiteral("Nada en reproducción");
const QList<int> NowPlayingController::sleepTimerMinutes = {5, 10, 15, 30, 45, 60};

namespace {

// Disconnects each stored connection and empties the list, so a setter drops exactly the
// connections it made to the previous source and no others.
void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const auto &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

} // namespace

NowPlayingController::NowPlayingController(QObject *parent)
    : NowPlayingController(nullptr, parent)
{
}

// The notice is parented to this controller and is destroyed with it.
NowPlayingController::NowPlayingController(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_favoriteNotice(new TransientNotice(std::move(clock), this))
{
}

QString NowPlayingController::time(double seconds)
{
    // Infinite or NaN seconds show as 0:00.
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    // Converting a double beyond the integer's range is undefined: clamp first, then truncate toward zero.
    const double clamped = std::clamp(seconds, 0.0, double(std::numeric_limits<int>::max()));
    const auto whole = static_cast<qint64>(clamped);
    // 125.9 seconds truncates to 125 and prints 2:05. Minutes are not folded into hours, so 3700
    // prints 61:40. A negative value clamps to 0 and prints 0:00.
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString NowPlayingController::sleepTimerLabel(int minutes)
{
    return QStringLiteral("En %1 minutos").arg(minutes);
}

double NowPlayingController::progressOf(double position, double duration)
{
    // Written so that a NaN duration or position falls to 0.
    if (!(duration > 0))
        return 0;
    const double fraction = position / duration;
    if (!(fraction > 0))
        return 0;
    return std::min(fraction, 1.0);
}

QString NowPlayingController::artistLine(const QString &artist, const QString &playbackError)
{
    return playbackError.isEmpty() ? artist : playbackError;
}

bool NowPlayingController::isFavoriteTrack(const std::optional<Track> &track, const QSet<QString> &favoriteIDs)
{
    return track && track->cloudID && favoriteIDs.contains(*track->cloudID);
}

MusicPlayer *NowPlayingController::player() const
{
    return m_player;
}

DownloadStore *NowPlayingController::downloads() const
{
    return m_downloads;
}

CloudSyncStore *NowPlayingController::cloud() const
{
    return m_cloud;
}

FavoriteToggle *NowPlayingController::favoriteToggle() const
{
    return m_favoriteToggle;
}

void NowPlayingController::setPlayer(MusicPlayer *player)
{
    if (player == m_player)
        return;
    disconnectAll(m_playerConnections);
    m_player = player;
    if (player) {
        // Track, error, position, duration and repeat-mode changes all feed refresh(). The
        // connections are kept so that the next setPlayer can drop them.
        for (const auto change : {&MusicPlayer::trackChanged, &MusicPlayer::playbackErrorChanged,
                                  &MusicPlayer::positionChanged, &MusicPlayer::durationChanged,
                                  &MusicPlayer::repeatModeChanged})
            m_playerConnections.append(connect(player, change, this, &NowPlayingController::refresh));
    }
    emit playerChanged();
    // Runs after the swap so the cached states match the new player at once; this also clears them
    // when the player becomes null.
    refresh();
}

void NowPlayingController::setDownloads(DownloadStore *downloads)
{
    if (downloads == m_downloads)
        return;
    disconnectAll(m_downloadConnections);
    m_downloads = downloads;
    if (downloads) {
        m_downloadConnections = {
            connect(downloads, &DownloadStore::tracksChanged, this, &NowPlayingController::refresh),
            connect(downloads, &DownloadStore::downloadingChanged, this, &NowPlayingController::refresh),
        };
    }
    emit downloadsChanged();
    refresh();
}

void NowPlayingController::setCloud(CloudSyncStore *cloud)
{
    if (cloud == m_cloud)
        return;
    disconnectAll(m_cloudConnections);
    m_cloud = cloud;
    if (cloud)
        m_cloudConnections = {connect(cloud, &CloudSyncStore::favoriteIDsChanged, this, &NowPlayingController::refresh)};
    emit cloudChanged();
    refresh();
}

void NowPlayingController::setFavoriteToggle(FavoriteToggle *toggle)
{
    if (toggle == m_favoriteToggle)
        return;
    m_favoriteToggle = toggle;
    emit favoriteToggleChanged();
}

std::optional<Track> NowPlayingController::currentTrack() const
{
    return m_player ? m_player->track() : std::nullopt;
}

void NowPlayingController::refresh()
{
    const std::optional<Track> track = currentTrack();
    TrackState state;
    if (track) {
        state.hasTrack = true;
        state.title = track->title;
        // m_player is set here, because currentTrack() returns a track only when there is a
        // player.
        const QString error = m_player->playbackErrorText();
        state.artist = artistLine(track->artist, error);
        // Tells the view that the artist line holds the failure message instead of the artist.
        state.artistIsError = !error.isEmpty();
        // The download state, the favourite state and canFavorite all need a catalog identifier,
        // so a track without one leaves them false.
        if (track->cloudID) {
            const QString &id = *track->cloudID;
            if (m_downloads) {
                const QList<Track> &downloaded = m_downloads->tracks();
                // A track counts as downloaded when any stored download has the same cloudID;
                // downloading depends on whether the store's downloading() contains the id.
                state.downloaded = std::any_of(downloaded.cbegin(), downloaded.cend(),
                                               [&id](const Track &entry) { return entry.cloudID == id; });
                state.downloading = m_downloads->downloading().contains(id);
            }
            state.favorite = m_cloud && isFavoriteTrack(track, m_cloud->favoriteIDs());
            state.canFavorite = true;
        }
    }
    // Compared with the cached state, so only a real change emits trackStateChanged.
    if (!(state == m_state)) {
        m_state = state;
        emit trackStateChanged();
    }

    TimeState time;
    // Without a player, position and duration are 0, which gives progress 0 and, below, a slider
    // maximum of 1.
    time.position = m_player ? m_player->position() : 0;
    time.duration = m_player ? m_player->duration() : 0;
    time.progress = progressOf(time.position, time.duration);
    // Written so that a duration that is not a number still gives a usable range.
    time.sliderMaximum = time.duration > 1 ? time.duration : 1.0;
    if (!(time == m_time)) {
        m_time = time;
        emit timeChanged();
    }

    // Without a player the mode reads as 0.
    const int repeatMode = m_player ? m_player->repeatMode() : 0;
    if (repeatMode != m_repeatMode) {
        m_repeatMode = repeatMode;
        emit repeatChanged();
    }
}

QString NowPlayingController::favoriteSymbol() const
{
    return m_state.favorite ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString NowPlayingController::downloadSymbol() const
{
    return m_state.downloaded ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.down.to.line");
}

QString NowPlayingController::downloadAccessibleName() const
{
    if (m_state.downloading)
        return QStringLiteral("Descargando canción");
    return m_state.downloaded ? QStringLiteral("Eliminar descarga") : QStringLiteral("Descargar canción");
}

QString NowPlayingController::repeatSymbol() const
{
    // Only mode 2 shows repeat.1; every other mode shows repeat.
    return m_repeatMode == 2 ? QStringLiteral("repeat.1") : QStringLiteral("repeat");
}

QVariantList NowPlayingController::sleepTimerChoices() const
{
    QVariantList choices;
    for (const int minutes : sleepTimerMinutes)
        choices.append(QVariantMap{{QStringLiteral("minutes"), minutes}, {QStringLiteral("label"), sleepTimerLabel(minutes)}});
    return choices;
}

QStringList NowPlayingController::sleepAlertButtons()
{
    QStringList buttons;
    for (const int minutes : sleepTimerMinutes)
        buttons.append(sleepTimerLabel(minutes));
    // The minute buttons come first, in sleepTimerMinutes order, so any index below its size is a
    // duration; the cancel and close buttons follow them.
    buttons << QStringLiteral("Cancelar temporizador") << QStringLiteral("Cerrar");
    return buttons;
}

void NowPlayingController::togglePlayback()
{
    if (m_player)
        m_player->toggle();
}

void NowPlayingController::next()
{
    if (m_player)
        m_player->next();
}

void NowPlayingController::previous()
{
    if (m_player)
        m_player->previous();
}

void NowPlayingController::toggleShuffle()
{
    if (m_player)
        m_player->setShuffleEnabled(!m_player->shuffleEnabled());
}

void NowPlayingController::seekByUser(double seconds)
{
    if (m_player)
        m_player->seek(seconds);
}

void NowPlayingController::cycleRepeat()
{
    // Steps the mode 0 → 1 → 2 → 0.
    if (m_player)
        m_player->setRepeatMode((m_player->repeatMode() + 1) % 3);
}

void NowPlayingController::toggleFavorite()
{
    // Does nothing without a track or a toggle. The returned task is not awaited, so this returns
    // before the change finishes.
    if (std::optional<Track> track = currentTrack(); track && m_favoriteToggle)
        changeFavorite(std::move(*track));
}

QCoro::Task<> NowPlayingController::changeFavorite(Track track)
{
    QPointer<NowPlayingController> self(this);
    auto changing = m_favoriteToggle->change(std::move(track));
    const std::optional<QString> message = co_await std::move(changing);
    // The controller may be destroyed while the change is awaited, and this check keeps the notice
    // from being touched after that.
    if (!self)
        co_return;
    // A message from the toggle is shown; no message hides any notice still showing.
    if (message)
        m_favoriteNotice->show(*message);
    else
        m_favoriteNotice->hide();
}

void NowPlayingController::downloadTapped()
{
    const std::optional<Track> track = currentTrack();
    if (!track || !m_downloads)
        return;
    // Decided from the stores as they are at the tap, not from the last refresh.
    refresh();
    // A downloaded track is removed; any other is started.
    if (m_state.downloaded)
        m_downloads->removeDownload(*track);
    else
        m_downloads->startDownload(*track);
}

void NowPlayingController::startSleepTimer(int minutes)
{
    if (m_player)
        m_player->setSleepTimer(minutes);
}

void NowPlayingController::cancelSleepTimer()
{
    // nullopt clears the timer.
    if (m_player)
        m_player->setSleepTimer(std::nullopt);
}

void NowPlayingController::chooseSleepAlertButton(int index)
{
    // Indices follow sleepAlertButtons(): 0 to 5 start the matching timer, the index
    // cancelTimerButton() returns cancels, and any other index does nothing.
    if (index >= 0 && index < sleepTimerMinutes.size())
        startSleepTimer(sleepTimerMinutes.at(index));
    else if (index == cancelTimerButton())
        cancelSleepTimer();
}

void NowPlayingController::playQueueEntry(const QUuid &id)
{
    if (!m_player)
        return;
    const QList<Track> queue = m_player->queue();
    // Matched by the track's id, not by its place; an id that is not in the queue plays nothing.
    const auto entry = std::find_if(queue.cbegin(), queue.cend(), [&id](const Track &track) { return track.id == id; });
    if (entry != queue.cend())
        m_player->play(*entry, queue);
}
