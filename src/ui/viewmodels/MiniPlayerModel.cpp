/*
 * Derives the mini player's progress fraction and heart state from the player and cloud store set
 * on it, and turns their change signals into its own notifications. Each setter drops every
 * connection from the old source to this object before connecting the new one. It then emits the
 * notifications at once, so bindings read the values again after a switch. The static helpers hold
 * the arithmetic and the favourite test, apart from any instance.
 */
#include "MiniPlayerModel.h"

#include "account/CloudSyncStore.h"
#include "playback/MusicPlayer.h"

#include <algorithm>

MiniPlayerModel::MiniPlayerModel(QObject *parent)
    : QObject(parent)
{
}

MusicPlayer *MiniPlayerModel::player() const
{
    return m_player;
}

CloudSyncStore *MiniPlayerModel::cloud() const
{
    return m_cloud;
}

void MiniPlayerModel::setPlayer(MusicPlayer *player)
{
    if (player == m_player)
        return;
    // With a null signal and slot, disconnect removes every connection from the old player to this
    // model, so a replaced player no longer drives its notifications.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (player) {
        connect(player, &MusicPlayer::positionChanged, this, &MiniPlayerModel::progressChanged);
        connect(player, &MusicPlayer::durationChanged, this, &MiniPlayerModel::progressChanged);
        // A new track can change whether the heart is filled, so trackChanged feeds
        // isFavoriteChanged.
        connect(player, &MusicPlayer::trackChanged, this, &MiniPlayerModel::isFavoriteChanged);
    }
    emit playerChanged();
    emit progressChanged();
    emit isFavoriteChanged();
}

void MiniPlayerModel::setCloud(CloudSyncStore *cloud)
{
    if (cloud == m_cloud)
        return;
    if (m_cloud)
        disconnect(m_cloud, nullptr, this, nullptr);
    m_cloud = cloud;
    if (cloud)
        connect(cloud, &CloudSyncStore::favoriteIDsChanged, this, &MiniPlayerModel::isFavoriteChanged);
    emit cloudChanged();
    emit isFavoriteChanged();
}

double MiniPlayerModel::progress() const
{
    return m_player ? progressOf(m_player->position(), m_player->duration()) : 0;
}

bool MiniPlayerModel::isFavorite() const
{
    // Both sources are needed, so either one unset reads as false.
    return m_player && m_cloud && isFavoriteTrack(m_player->track(), m_cloud->favoriteIDs());
}

double MiniPlayerModel::progressOf(double position, double duration)
{
    // Written so that a NaN duration or position falls to 0.
    if (!(duration > 0))
        return 0;
    // Position 30 with duration 120 gives 0.25. Position 150 gives 1.25, which is capped at 1. A
    // negative or NaN fraction falls to 0 at the next test.
    const double fraction = position / duration;
    if (!(fraction > 0))
        return 0;
    return std::min(fraction, 1.0);
}

QString MiniPlayerModel::artistLine(const QString &artist, const QString &playbackError)
{
    return playbackError.isEmpty() ? artist : playbackError;
}

bool MiniPlayerModel::isFavoriteTrack(const std::optional<Track> &track, const QSet<QString> &favoriteIDs)
{
    // A missing track, or one without a cloudID, is never a favourite; only the cloud identifier
    // is looked up in the set.
    return track && track->cloudID && favoriteIDs.contains(*track->cloudID);
}

#include "moc_MiniPlayerModel.cpp"
