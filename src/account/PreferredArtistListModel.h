#pragma once

#include "account/PreferredArtist.h"
#include "platform/KeyedListModel.h"

#include <QList>

// The preferred artists as views show them; rows are matched by the artist's catalog identifier.
class PreferredArtistListModel : public KeyedListModel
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

    const QList<PreferredArtist> &artists() const { return m_artists; }
    void setArtists(const QList<PreferredArtist> &artists);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<PreferredArtist> m_artists;
};
