#pragma once

#include "account/BackendClient.h"
#include "account/FennSession.h"
#include "account/PreferredArtist.h"
#include "account/PreferredArtistListModel.h"
#include "catalog/CatalogService.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

// The signed-in user's favorite songs and preferred artists, which live only in the backend's
// "favorites" and "preferred_artists" tables: read whole by every sync, favorites added or removed one
// at a time. Nothing is kept on disk. One instance for the whole process, created by the application.
//
// The store keeps no session: each call brings the account's session of the moment, and the user of
// the latest call is the store's current user. A reply that arrives after the current user changed
// (a sync without a session at sign-out, a call for another user) is dropped, so one user's lists never
// show up for another. The shell needs no wiring for this beyond the calls it makes anyway.
class CloudSyncStore : public QObject
{
    Q_OBJECT
    // By title after each sync; songs added since then at the end.
    Q_PROPERTY(TrackListModel *favorites READ favoriteModel CONSTANT)
    // In the backend's order.
    Q_PROPERTY(PreferredArtistListModel *preferredArtists READ preferredArtistModel CONSTANT)
    // The video identifiers that count as favorites, sorted; some may have no track in favorites.
    Q_PROPERTY(QStringList favoriteIDs READ favoriteIDList NOTIFY favoriteIDsChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    // The Spanish text of the last failure; empty when there is none.
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)

public:
    // Turns the favorite rows into playable tracks through `catalog`.
    CloudSyncStore(BackendClient backend, CatalogService catalog, QObject *parent = nullptr);

    const QList<Track> &favorites() const { return m_favorites; }
    const QList<PreferredArtist> &preferredArtists() const { return m_preferredArtists; }
    TrackListModel *favoriteModel() const { return m_favoriteModel; }
    PreferredArtistListModel *preferredArtistModel() const { return m_artistModel; }
    const QSet<QString> &favoriteIDs() const { return m_favoriteIDs; }
    QStringList favoriteIDList() const;
    // True while at least one sync with a session runs.
    bool syncing() const { return m_runningSyncs > 0; }
    const std::optional<QString> &message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }
    // Whether the video identifier counts as a favorite.
    Q_INVOKABLE bool isFavorite(const QString &cloudID) const;

    // Reads both tables and replaces the three lists, or empties them when there is no session.
    QCoro::Task<> sync(std::optional<FennSession> session);
    // Adds (true) or removes the track's song on the backend, then in the lists.
    QCoro::Task<> setFavorite(bool favorite, Track track, std::optional<FennSession> session);

signals:
    void favoritesChanged();
    void preferredArtistsChanged();
    void favoriteIDsChanged();
    void syncingChanged();
    void messageChanged();

private:
    // Makes the session's user the current one; returns the generation that the call's reply must
    // still find to be applied.
    quint64 noteUser(const std::optional<FennSession> &session);
    void setFavorites(QList<Track> favorites);
    void setPreferredArtists(QList<PreferredArtist> artists);
    void setFavoriteIDs(QSet<QString> ids);
    void setMessage(std::optional<QString> message);
    void changeRunningSyncs(int by);

    BackendClient m_backend;
    CatalogService m_catalog;

    QList<Track> m_favorites;
    QList<PreferredArtist> m_preferredArtists;
    TrackListModel *m_favoriteModel;
    PreferredArtistListModel *m_artistModel;
    QSet<QString> m_favoriteIDs;
    int m_runningSyncs = 0;
    std::optional<QString> m_message;

    std::optional<QUuid> m_user;
    quint64 m_generation = 0; // moves whenever m_user changes
};
