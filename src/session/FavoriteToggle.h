#pragma once

#include "catalog/Track.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class AccountStore;
class CloudSyncStore;

// The heart of the mini player and the full player: marks or unmarks the song as a favourite with the
// account's session of the moment. The new state is the opposite of what the heart shows at the tap, and
// further taps on that song are ignored until its change has been answered, so two quick taps cannot both
// send the same change. A song without a catalog identifier (a local file) cannot be a favourite.
class FavoriteToggle : public QObject
{
    Q_OBJECT
    // The catalog identifiers whose change is being sent, sorted.
    Q_PROPERTY(QStringList pendingIDs READ pendingIDList NOTIFY pendingChanged)

public:
    // Both stores must outlive this object.
    FavoriteToggle(AccountStore &account, CloudSyncStore &cloud, QObject *parent = nullptr);

    // What the heart shows for the track: its song is among the cloud's favourites.
    Q_INVOKABLE bool isFavorite(const Track &track) const;
    Q_INVOKABLE bool isPending(const QString &cloudID) const { return m_pending.contains(cloudID); }
    QStringList pendingIDList() const;

    // Flips the song's favourite state; does nothing for a track without a catalog identifier or while a
    // change of that song is on its way.
    Q_INVOKABLE void toggle(const Track &track);
    // The same, ending once the change is answered with the cloud store's message about it (why it was
    // refused or failed), or nothing when it went through, was ignored, or the user changed meanwhile.
    QCoro::Task<std::optional<QString>> change(Track track);

signals:
    void pendingChanged();

private:

    AccountStore &m_account;
    CloudSyncStore &m_cloud;
    QSet<QString> m_pending;
};
