#pragma once

#include "catalog/Track.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqml.h>

class TrackListModel;

// Which card of the featured carousel shows: the first one each time the carousel appears and whenever
// its list of songs changes; in between, the card the user swiped to or whose dot they tapped.
class CarouselSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TrackListModel *tracks READ tracks WRITE setTracks NOTIFY tracksChanged)
    // -1 without songs.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE select NOTIFY currentIndexChanged)
    // The null identifier without songs.
    Q_PROPERTY(QUuid selectedID READ selectedID NOTIFY currentIndexChanged)

public:
    explicit CarouselSelection(QObject *parent = nullptr);

    TrackListModel *tracks() const { return m_tracks; }
    void setTracks(TrackListModel *tracks);
    int currentIndex() const { return m_currentIndex; }
    QUuid selectedID() const { return m_selectedID; }

    // The user's choice; an index outside the list is ignored.
    void select(int index);
    // Back to the first card, as on every appearance.
    Q_INVOKABLE void appear();

signals:
    void tracksChanged();
    void currentIndexChanged();

private:
    void setCurrentIndex(int index);

    QPointer<TrackListModel> m_tracks;
    QList<QMetaObject::Connection> m_watches;
    int m_currentIndex = -1;
    QUuid m_selectedID;
};
