/*
 * Lists the home feed's artist sections for a view. Each row gives the artist, a title built from
 * the name, and a song list model of its own. setSections builds one TrackListModel per section,
 * in the same order as m_sections, so one row index picks both the section and its songs. The song
 * models are only ever replaced by a whole reset.
 */
#include "ui/models/ArtistSectionListModel.h"

#include "catalog/TrackListModel.h"

ArtistSectionListModel::ArtistSectionListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QString ArtistSectionListModel::titleFor(const QString &artist)
{
    return QStringLiteral("Porque te gusta ") + artist;
}

void ArtistSectionListModel::setSections(const QList<ArtistHomeSection> &sections)
{
    // Equal input changes nothing, so views keep their delegates and song models.
    if (sections == m_sections)
        return;
    const int oldCount = rowCount();
    beginResetModel();
    // Delegates may still hold the old song models until the reset has reached them.
    for (TrackListModel *model : std::as_const(m_trackModels))
        model->deleteLater();
    m_trackModels.clear();
    m_sections = sections;
    for (const ArtistHomeSection &section : sections) {
        // Each song model is parented to this list and filled once from its section.
        auto *model = new TrackListModel(this);
        model->setTracks(section.tracks);
        m_trackModels.append(model);
    }
    endResetModel();
    // The count signal fires only when the number of rows differs. For example, two sections
    // replaced by two others emit none.
    if (rowCount() != oldCount)
        emit countChanged();
}

int ArtistSectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant ArtistSectionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ArtistHomeSection &section = m_sections.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ArtistRole:
        return section.artist;
    case TitleRole:
        return titleFor(section.artist);
    case TracksRole:
        // The row indexes m_trackModels directly, because setSections built it in step with
        // m_sections.
        return QVariant::fromValue(m_trackModels.at(index.row()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtistSectionListModel::roleNames() const
{
    return {
        {ArtistRole, "artist"},
        {TitleRole, "title"},
        {TracksRole, "tracks"},
    };
}
