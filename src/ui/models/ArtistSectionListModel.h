#pragma once

#include "ui/models/ArtistHomeSection.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqml.h>

class TrackListModel;

// The home feed's artist sections as a view lists them. Each section's songs are a list model of their
// own, replaced with the sections; the feed replaces them all at once, at the end of a load.
class ArtistSectionListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home feed")
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        ArtistRole = Qt::UserRole + 1,
        TitleRole,
        TracksRole,
    };
    Q_ENUM(Role)

    explicit ArtistSectionListModel(QObject *parent = nullptr);

    const QList<ArtistHomeSection> &sections() const { return m_sections; }
    void setSections(const QList<ArtistHomeSection> &sections);

    // "Porque te gusta " and the artist's name.
    static QString titleFor(const QString &artist);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<ArtistHomeSection> m_sections;
    QList<TrackListModel *> m_trackModels;
};
