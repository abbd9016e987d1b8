#include "ui/viewmodels/LibraryController.h"

#include "catalog/TrackListModel.h"
#include "ui/viewmodels/CountLabel.h"

#include <algorithm>

LibraryController::LibraryController(QObject *parent)
    : QObject(parent)
{
}

QString LibraryController::countText(int count) const
{
    return CountLabel(count, QStringLiteral("canción"), QStringLiteral("canciones"));
}

QList<Track> LibraryController::topList(const QList<Track> &history)
{
    return history.first(std::min(history.size(), topListLength));
}

TrackListModel *LibraryController::snapshot(TrackListModel *tracks, QObject *owner) const
{
    auto *copy = new TrackListModel(owner);
    if (tracks)
        copy->setTracks(tracks->tracks());
    return copy;
}

TrackListModel *LibraryController::topListSnapshot(TrackListModel *history, QObject *owner) const
{
    auto *copy = new TrackListModel(owner);
    if (history)
        copy->setTracks(topList(history->tracks()));
    return copy;
}
