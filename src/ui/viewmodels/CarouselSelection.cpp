#include "ui/viewmodels/CarouselSelection.h"

#include "catalog/TrackListModel.h"

CarouselSelection::CarouselSelection(QObject *parent)
    : QObject(parent)
{
}

void CarouselSelection::setTracks(TrackListModel *tracks)
{
    if (m_tracks == tracks)
        return;
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_tracks = tracks;
    if (tracks) {
        // A row that changes in place is the same song; any other change is a new list.
        const auto changed = [this] { appear(); };
        m_watches = {
            connect(tracks, &QAbstractItemModel::modelReset, this, changed),
            connect(tracks, &QAbstractItemModel::rowsInserted, this, changed),
            connect(tracks, &QAbstractItemModel::rowsRemoved, this, changed),
            connect(tracks, &QAbstractItemModel::rowsMoved, this, changed),
        };
    }
    emit tracksChanged();
    appear();
}


void CarouselSelection::select(int index)
{
    if (m_tracks && index >= 0 && index < m_tracks->rowCount())
        setCurrentIndex(index);
}

void CarouselSelection::appear()
{
    setCurrentIndex(m_tracks && m_tracks->rowCount() > 0 ? 0 : -1);
}

void CarouselSelection::setCurrentIndex(int index)
{
    // The first card of a new list has the old first card's index but another song.
    const QUuid id = m_tracks && index >= 0 ? m_tracks->at(index).id : QUuid();
    if (m_currentIndex == index && m_selectedID == id)
        return;
    m_currentIndex = index;
    m_selectedID = id;
    emit currentIndexChanged();
}
