#pragma once

#include "account/FennPlaylist.h"
#include "account/PerUserRecord.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class Defaults;

// One owner's playlists, most recently created first, saved after every change under
// "zeduzizuz.playlists." + owner. Created empty for the guest; nothing is read before the first activate().
class PlaylistStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<FennPlaylist> playlists READ playlists NOTIFY playlistsChanged)

public:
    static const QString recordPrefix;

    // Keeps its records in `defaults`, which must outlive the store.
    explicit PlaylistStore(Defaults &defaults, QObject *parent = nullptr);

    const QList<FennPlaylist> &playlists() const { return m_playlists; }

    // Switches to that user's playlists (the guest's when absent).
    void activate(const std::optional<QUuid> &userID);

    // A new empty playlist at the front, named as given without surrounding white space; nothing for a
    // name that is empty once trimmed.
    Q_INVOKABLE std::optional<QUuid> create(const QString &name);
    Q_INVOKABLE void deletePlaylist(const QUuid &playlistID);
    // Appends the track unless the playlist already holds the song (the history's same-song rule).
    Q_INVOKABLE void add(const Track &track, const QUuid &playlistID);
    // Removes the entries with the track's own id.
    Q_INVOKABLE void remove(const Track &track, const QUuid &playlistID);
    // The given playlists as they stand, as when a backup is restored.
    Q_INVOKABLE void replaceAll(const QList<FennPlaylist> &playlists);

signals:
    void playlistsChanged();

private:
    void setPlaylists(QList<FennPlaylist> playlists);
    FennPlaylist *find(const QUuid &playlistID);
    void restore();
    void persist();

    PerUserRecord m_record;
    QList<FennPlaylist> m_playlists;
};
