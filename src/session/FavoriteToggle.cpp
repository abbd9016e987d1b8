#include "session/FavoriteToggle.h"

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"

#include <QPointer>

FavoriteToggle::FavoriteToggle(AccountStore &account, CloudSyncStore &cloud, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_cloud(cloud)
{
}

bool FavoriteToggle::isFavorite(const Track &track) const
{
    return track.cloudID && m_cloud.favoriteIDs().contains(*track.cloudID);
}

QStringList FavoriteToggle::pendingIDList() const
{
    QStringList ids(m_pending.begin(), m_pending.end());
    ids.sort();
    return ids;
}

void FavoriteToggle::toggle(const Track &track)
{
    if (!track.cloudID || m_pending.contains(*track.cloudID))
        return;
    // Decided now, from what the heart shows, not when the request goes out.
    send(!isFavorite(track), track);
}

QCoro::Task<> FavoriteToggle::send(bool favorite, Track track)
{
    const QString cloudID = *track.cloudID;
    m_pending.insert(cloudID);
    emit pendingChanged();
    QPointer<FavoriteToggle> self(this);
    // The store publishes its own failures; the heart follows its favourites.
    QCoro::Task<> change = m_cloud.setFavorite(favorite, std::move(track), m_account.session());
    co_await std::move(change);
    if (!self)
        co_return;
    m_pending.remove(cloudID);
    emit pendingChanged();
}

#include "moc_FavoriteToggle.cpp"
