#pragma once

#include "platform/KeyedListModel.h"
#include "ui/models/AlbumEntry.h"

#include <QList>
#include <QtQml/qqml.h>

// Album cards as a row of the search results shows them, one per (album, artist) pair. The picture role
// holds only web addresses.
class AlbumListModel : public ZZ_KEYED_LIST_MODEL(AlbumEntry)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its view-model")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ArtistRole,
        TrackRole,
        ArtworkURLRole,
        HasArtworkURLRole,
    };
    Q_ENUM(Role)

    explicit AlbumListModel(QObject *parent = nullptr);

    const QList<AlbumEntry> &albums() const { return rows(); }
    void setAlbums(const QList<AlbumEntry> &albums);
};
