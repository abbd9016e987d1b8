#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

class TrackListModel;

// The library screen's derived values: count texts and the fixed lists handed to a collection page when
// it is opened (favourites and the top list are copies taken then, not followed).
class LibraryController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("catalog/TrackListModel.h")

public:
    // The pages the library's stack opens, in this order.
    enum Route { Favorites, History, Downloads, Top, Playlist, Backup };
    Q_ENUM(Route)

    static constexpr qsizetype topListLength = 50;

    explicit LibraryController(QObject *parent = nullptr);

    // The count in decimal digits and " canciones", whatever the count.
    Q_INVOKABLE QString countText(int count) const;
    // The history's first entries, newest first.
    static QList<Track> topList(const QList<Track> &history);

    // A copy of `tracks` (the favourites) owned by `owner`, the page that shows it.
    Q_INVOKABLE TrackListModel *snapshot(TrackListModel *tracks, QObject *owner) const;
    // The top list of `history` as a copy owned by `owner`.
    Q_INVOKABLE TrackListModel *topListSnapshot(TrackListModel *history, QObject *owner) const;
};
