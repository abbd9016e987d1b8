/*
 * Derives the full player screen's values from a set of callbacks, filled either by a test or by
 * setApp() from the application's player, download store and cloud sync store. refresh()
 * recomputes three groups: the track state, the time state and the repeat mode. It compares each
 * group with the stored copy and emits that group's signal only on a change. Every watched store
 * signal is wired to refresh(). Actions go back out through the same callbacks, and each does
 * nothing while its callback is empty, as with no app.
 */
#include "ui/viewmodels/FullPlayerModel.h"

#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "app/ZeduZizuzApp.h"
#include "playback/MusicPlayer.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

const QString FullPlayerModel::noTrackTitle = QStringLiteral("Nada en reproducción");
// This order fixes the alert's indices: 0 to 5 are durations, 6 is cancel (cancelTimerButton) and
// 7 is "Cerrar".
const QList<int> FullPlayerModel::sleepTimerMinutes = {5, 10, 15, 30, 45, 60};

FullPlayerModel::FullPlayerModel(QObject *parent)
    : FullPlayerModel(Sources{}, parent)
{
}

FullPlayerModel::FullPlayerModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    // With empty Sources this yields no track, noTrackTitle and zero time, which equal the
    // defaults, so nothing is emitted.
    refresh();
}

QString FullPlayerModel::time(double seconds)
{
    // NaN and both infinities read "0:00".
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    // Converting a double beyond the integer's range is undefined: clamp first, then truncate toward zero.
    const double clamped = std::clamp(seconds, 0.0, double(std::numeric_limits<int>::max()));
    const auto whole = static_cast<qint64>(clamped);
    // Examples: 125.9 truncates to 125 and gives "2:05"; 3725 gives "62:05"; -3 clamps to 0 and
    // gives "0:00".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString FullPlayerModel::sleepTimerLabel(int minutes)
{
    return QStringLiteral("En %1 minutos").arg(minutes);
}

void FullPlayerModel::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    // Old connections are dropped first, so a replaced app no longer triggers refresh.
    for (const auto &connection : std::as_const(m_appConnections))
        disconnect(connection);
    m_appConnections.clear();
    m_app = app;
    // Every callback is emptied, so a null app leaves all actions inert and refresh shows no
    // track.
    m_sources = {};
    if (app) {
        // The application's stores outlive every screen.
        MusicPlayer *player = app->player();
        DownloadStore *downloads = app->downloads();
        CloudSyncStore *cloud = app->cloudSync();
        m_sources.track = [player] { return player->track(); };
        m_sources.position = [player] { return player->position(); };
        m_sources.playbackError = [player] { return player->playbackErrorText(); };
        m_sources.duration = [player] { return player->duration(); };
        m_sources.repeatMode = [player] { return player->repeatMode(); };
        m_sources.setRepeatMode = [player](int mode) { player->setRepeatMode(mode); };
        m_sources.seek = [player](double seconds) { player->seek(seconds); };
        m_sources.queue = [player] { return player->queue(); };
        m_sources.play = [player](const Track &track, const QList<Track> &queue) { player->play(track, queue); };
        m_sources.setSleepTimer = [player](std::optional<int> minutes) { player->setSleepTimer(minutes); };
        m_sources.downloadedTracks = [downloads] { return downloads->tracks(); };
        m_sources.downloading = [downloads] { return downloads->downloading(); };
        m_sources.startDownload = [downloads](const Track &track) { downloads->startDownload(track); };
        m_sources.removeDownload = [downloads](const Track &track) { downloads->removeDownload(track); };
        m_sources.favoriteIDs = [cloud] { return cloud->favoriteIDs(); };
        // Each signal that can alter a shown value leads to refresh. Position reports therefore
        // run it often, but the equality checks keep the track and repeat groups quiet.
        m_appConnections = {
            connect(player, &MusicPlayer::trackChanged, this, &FullPlayerModel::refresh),
            connect(player, &MusicPlayer::playbackErrorChanged, this, &FullPlayerModel::refresh),
            connect(player, &MusicPlayer::positionChanged, this, &FullPlayerModel::refresh),
            connect(player, &MusicPlayer::durationChanged, this, &FullPlayerModel::refresh),
            connect(player, &MusicPlayer::repeatModeChanged, this, &FullPlayerModel::refresh),
            connect(downloads, &DownloadStore::tracksChanged, this, &FullPlayerModel::refresh),
            connect(downloads, &DownloadStore::downloadingChanged, this, &FullPlayerModel::refresh),
            connect(cloud, &CloudSyncStore::favoriteIDsChanged, this, &FullPlayerModel::refresh),
        };
    }
    emit appChanged();
    // Runs after appChanged, so the new app's values replace those of the old one.
    refresh();
}

std::optional<Track> FullPlayerModel::currentTrack() const
{
    return m_sources.track ? m_sources.track() : std::nullopt;
}

void FullPlayerModel::refresh()
{
    const std::optional<Track> track = currentTrack();
    TrackState state;
    if (track) {
        state.hasTrack = true;
        state.title = track->title;
        const QString error = m_sources.playbackError ? m_sources.playbackError() : QString();
        // While an error is reported, it replaces the artist: artist "X" with error "Network"
        // shows "Network" with artistIsError true.
        state.artist = error.isEmpty() ? track->artist : error;
        state.artistIsError = !error.isEmpty();
        // Downloads and favourites are keyed by cloudID. A track without one therefore keeps
        // downloaded, downloading and favorite false, and canFavorite false.
        if (track->cloudID) {
            const QString &id = *track->cloudID;
            const QList<Track> downloaded = m_sources.downloadedTracks ? m_sources.downloadedTracks() : QList<Track>();
            // The optional cloudID equals id only when it is set and holds the same text.
            state.downloaded = std::any_of(downloaded.cbegin(), downloaded.cend(),
                                           [&id](const Track &entry) { return entry.cloudID == id; });
            state.downloading = m_sources.downloading && m_sources.downloading().contains(id);
            state.favorite = m_sources.favoriteIDs && m_sources.favoriteIDs().contains(id);
            state.canFavorite = true;
        }
    }
    // The defaulted equality compares every field, so the signal fires only when some field
    // differs.
    if (!(state == m_state)) {
        m_state = state;
        emit trackStateChanged();
    }

    TimeState time;
    time.position = m_sources.position ? m_sources.position() : 0;
    time.duration = m_sources.duration ? m_sources.duration() : 0;
    // Example: at 30 s of 120 s the progress is 0.25. A zero or negative duration gives 0 instead
    // of dividing.
    time.progress = time.duration > 0 ? time.position / time.duration : 0;
    // Written so that a duration that is not a number still gives a usable range.
    time.sliderMaximum = time.duration > 1 ? time.duration : 1.0;
    if (!(time == m_time)) {
        m_time = time;
        emit timeChanged();
    }

    // With no repeat source the mode reads 0, which makes repeatActive false.
    const int repeatMode = m_sources.repeatMode ? m_sources.repeatMode() : 0;
    if (repeatMode != m_repeatMode) {
        m_repeatMode = repeatMode;
        emit repeatChanged();
    }
}

QString FullPlayerModel::favoriteSymbol() const
{
    return m_state.favorite ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString FullPlayerModel::downloadSymbol() const
{
    return m_state.downloaded ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.down.to.line");
}

QString FullPlayerModel::downloadAccessibleName() const
{
    if (m_state.downloading)
        return QStringLiteral("Descargando canción");
    return m_state.downloaded ? QStringLiteral("Eliminar descarga") : QStringLiteral("Descargar canción");
}

QString FullPlayerModel::repeatSymbol() const
{
    // Only mode 2 gets the other symbol; modes 1 and 2 both count as active.
    return m_repeatMode == 2 ? QStringLiteral("repeat.1") : QStringLiteral("repeat");
}

QVariantList FullPlayerModel::sleepTimerChoices() const
{
    QVariantList choices;
    for (const int minutes : sleepTimerMinutes)
        choices.append(QVariantMap{{QStringLiteral("minutes"), minutes}, {QStringLiteral("label"), sleepTimerLabel(minutes)}});
    return choices;
}

QStringList FullPlayerModel::sleepAlertButtons()
{
    QStringList buttons;
    for (const int minutes : sleepTimerMinutes)
        buttons.append(sleepTimerLabel(minutes));
    // Appended after the six durations, so cancel sits at index 6, matching cancelTimerButton(),
    // and "Cerrar" sits at 7.
    buttons << QStringLiteral("Cancelar temporizador") << QStringLiteral("Cerrar");
    return buttons;
}

void FullPlayerModel::seekByUser(double seconds)
{
    if (m_sources.seek)
        m_sources.seek(seconds);
}

void FullPlayerModel::cycleRepeat()
{
    if (!m_sources.setRepeatMode)
        return;
    // Reads the source's mode rather than the cached m_repeatMode. Mode 2 becomes (2 + 1) % 3 = 0.
    const int mode = m_sources.repeatMode ? m_sources.repeatMode() : 0;
    m_sources.setRepeatMode((mode + 1) % 3);
}

void FullPlayerModel::downloadTapped()
{
    const std::optional<Track> track = currentTrack();
    if (!track)
        return;
    // Decided from the stores as they are at the tap, not from the last refresh.
    refresh();
    // m_state was just recomputed by refresh, so downloaded reflects the track current at the tap.
    if (m_state.downloaded) {
        if (m_sources.removeDownload)
            m_sources.removeDownload(*track);
    } else if (m_sources.startDownload) {
        m_sources.startDownload(*track);
    }
}

void FullPlayerModel::startSleepTimer(int minutes)
{
    if (m_sources.setSleepTimer)
        m_sources.setSleepTimer(minutes);
}

void FullPlayerModel::cancelSleepTimer()
{
    if (m_sources.setSleepTimer)
        m_sources.setSleepTimer(std::nullopt);
}

void FullPlayerModel::chooseSleepAlertButton(int index)
{
    // Example: index 3 starts 30 minutes, index 6 cancels, and 7 or -1 does nothing.
    if (index >= 0 && index < sleepTimerMinutes.size())
        startSleepTimer(sleepTimerMinutes.at(index));
    else if (index == cancelTimerButton())
        cancelSleepTimer();
}

void FullPlayerModel::playQueueEntry(const QUuid &id)
{
    if (!m_sources.queue || !m_sources.play)
        return;
    const QList<Track> queue = m_sources.queue();
    // The first entry whose id matches is played, with the whole queue passed back unchanged.
    const auto entry = std::find_if(queue.cbegin(), queue.cend(), [&id](const Track &track) { return track.id == id; });
    if (entry != queue.cend())
        m_sources.play(*entry, queue);
}
