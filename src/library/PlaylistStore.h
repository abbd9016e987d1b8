#pragma once

#include "library/FennPlaylist.h"
#include "library/PerUserRecord.h"
#include "library/PlaylistListModel.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class RecordFolder;

// One owner's playlists, most recently created first, saved after every change under
// "zeduzizuz.playlists." + owner. Created empty for the guest; nothing is read before the first activate().
class PlaylistStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaylistListModel *playlists READ playlistModel CONSTANT)

public:
    static const QString recordPrefix;

    // Keeps its records in `records`, which must outlive the store.
    explicit PlaylistStore(RecordFolder &records, QObject *parent = nullptr);

    const QList<FennPlaylist> &playlists() const { return m_playlists; }
    // Whose playlists these are: the user's canonical id, or "guest".
    QString owner() const { return m_record.owner(); }
    PlaylistListModel *playlistModel() const { return m_playlistModel; }
    // The songs of that playlist as a list model; null for an unknown playlist.
    Q_INVOKABLE TrackListModel *tracksOf(const QUuid &playlistID) const;

    // Switches to that user's playlists (the guest's when absent).
    void activate(const std::optional<QUuid> &userID);

    // A new empty playlist at the front, named as given without surrounding white space; nothing for a
    // name that is empty once trimmed.
    std::optional<QUuid> create(const QString &name);
    // The same for a view, which has no use for the identifier.
    Q_INVOKABLE void createPlaylist(const QString &name);
    Q_INVOKABLE void deletePlaylist(const QUuid &playlistID);
    // Appends the track unless the playlist already holds the song (the history's same-song rule).
    Q_INVOKABLE void add(const Track &track, const QUuid &playlistID);
    // Removes the entries with the track's own id.
    Q_INVOKABLE void remove(const Track &track, const QUuid &playlistID);
    // The given playlists as they stand, as when a backup is restored.
    void replaceAll(const QList<FennPlaylist> &playlists);

signals:
    void playlistsChanged();

private:
    void setPlaylists(QList<FennPlaylist> playlists);
    // Announces m_playlists after a change made in place.
    void publish();
    FennPlaylist *find(const QUuid &playlistID);
    void restore();
    void persist();

    PerUserRecord m_record;
    QList<FennPlaylist> m_playlists;
    PlaylistListModel *m_playlistModel;
};
