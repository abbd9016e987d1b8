#pragma once

#include "platform/KeyedListModel.h"
#include "ui/viewmodels/AlbumEntry.h"

#include <QList>
#include <QtQml/qqml.h>

// Album cards as a row of the search results shows them, one per (album, artist) pair. The picture role
// holds only web addresses.
class AlbumListModel : public KeyedListModel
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

    const QList<AlbumEntry> &albums() const { return m_albums; }
    void setAlbums(const QList<AlbumEntry> &albums);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<AlbumEntry> m_albums;
};
