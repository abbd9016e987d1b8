#pragma once

#include "library/FennPlaylist.h"
#include "platform/KeyedListModel.h"

#include <QHash>
#include <QList>
#include <QUuid>

class TrackListModel;

// The playlists as views show them; rows are matched by playlist id. Each playlist's songs are a list
// model of their own that lives as long as the playlist does, so a view of one playlist keeps its place
// while songs are added or removed.
class PlaylistListModel : public ZZ_KEYED_LIST_MODEL(FennPlaylist)
{
    Q_OBJECT

public:
    enum Role {
        PlaylistRole = Qt::UserRole + 1,
        IdRole,
        NameRole,
        TrackCountRole,
        CreatedAtRole,
        TracksRole,
    };
    Q_ENUM(Role)

    explicit PlaylistListModel(QObject *parent = nullptr);

    const QList<FennPlaylist> &playlists() const { return rows(); }
    void setPlaylists(const QList<FennPlaylist> &playlists);

    // The songs of that playlist; null for an unknown one. Owned by this model.
    TrackListModel *tracksOf(const QUuid &playlistID) const;

private:
    QHash<QUuid, TrackListModel *> m_tracks;
};
