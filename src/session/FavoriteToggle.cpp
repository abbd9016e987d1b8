#include "session/FavoriteToggle.h"

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"

#include <QPointer>

namespace {

std::optional<QUuid> userOf(const std::optional<FennSession> &session)
{
    return session ? std::optional<QUuid>(session->userID) : std::nullopt;
}

} // namespace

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
    change(track);
}

QCoro::Task<std::optional<QString>> FavoriteToggle::change(Track track)
{
    if (!track.cloudID || m_pending.contains(*track.cloudID))
        co_return std::nullopt;
    // Decided now, from what the heart shows, not when the request goes out.
    const bool favorite = !isFavorite(track);
    const QString cloudID = *track.cloudID;
    const std::optional<FennSession> session = m_account.session();
    m_pending.insert(cloudID);
    emit pendingChanged();
    QPointer<FavoriteToggle> self(this);
    // The store publishes its own failures; the heart follows its favourites.
    QCoro::Task<> sending = m_cloud.setFavorite(favorite, std::move(track), session);
    co_await std::move(sending);
    if (!self)
        co_return std::nullopt;
    m_pending.remove(cloudID);
    emit pendingChanged();
    // The store keeps its message for its current user: after a sign-in or sign-out it says nothing of
    // this change.
    if (userOf(m_account.session()) != userOf(session))
        co_return std::nullopt;
    co_return m_cloud.message();
}

#include "moc_FavoriteToggle.cpp"
