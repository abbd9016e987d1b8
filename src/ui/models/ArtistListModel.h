#pragma once

#include "catalog/ArtistSuggestion.h"
#include "platform/KeyedListModel.h"

#include <QList>
#include <QtQml/qqml.h>

// Artists as a row of the search results shows them, keyed by the artist's identifier. The picture role
// holds only web addresses.
class ArtistListModel : public ZZ_KEYED_LIST_MODEL(ArtistSuggestion)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its view-model")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ArtworkURLRole,
        HasArtworkURLRole,
    };
    Q_ENUM(Role)

    explicit ArtistListModel(QObject *parent = nullptr);

    const QList<ArtistSuggestion> &artists() const { return rows(); }
    void setArtists(const QList<ArtistSuggestion> &artists);
};
