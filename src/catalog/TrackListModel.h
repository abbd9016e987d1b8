#pragma once

#include "catalog/Track.h"
#include "platform/KeyedListModel.h"

#include <QList>

// A list of songs as views show it. Its owner assigns whole lists; rows are matched by the track's id,
// so a view keeps its place while songs are added, removed or reordered.
class TrackListModel : public ZZ_KEYED_LIST_MODEL(Track)
{
    Q_OBJECT

public:
    enum Role {
        TrackRole = Qt::UserRole + 1,
        IdRole,
        UrlRole,
        TitleRole,
        ArtistRole,
        AlbumRole,
        ArtworkURLRole,
        HasArtworkURLRole,
        IsPreviewRole,
        CloudIDRole,
        HasCloudIDRole,
    };
    Q_ENUM(Role)

    explicit TrackListModel(QObject *parent = nullptr);

    const QList<Track> &tracks() const { return rows(); }
    void setTracks(const QList<Track> &tracks);

    // The song of a row; an empty track outside the list.
    Q_INVOKABLE Track at(int row) const;
};
