#pragma once

#include "account/PreferredArtist.h"
#include "platform/KeyedListModel.h"

#include <QList>

// The preferred artists as views show them; rows are matched by the artist's catalog identifier.
class PreferredArtistListModel : public ZZ_KEYED_LIST_MODEL(PreferredArtist)
{
    Q_OBJECT

public:
    enum Role {
        ArtistRole = Qt::UserRole + 1,
        IdRole,
        NameRole,
        ArtworkURLRole,
        HasArtworkURLRole,
    };
    Q_ENUM(Role)

    explicit PreferredArtistListModel(QObject *parent = nullptr);

    const QList<PreferredArtist> &artists() const { return rows(); }
    void setArtists(const QList<PreferredArtist> &artists);
};
