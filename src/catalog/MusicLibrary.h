#pragma once

#include "catalog/Track.h"
#include "catalog/TrackListModel.h"

#include <QList>
#include <QObject>

class Defaults;

// The user's local audio files, restored once at creation from the stored file bookmarks (absolute
// paths) and read-only afterwards.
class MusicLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TrackListModel *tracks READ trackModel CONSTANT)

public:
    // Restores from the application's defaults.
    explicit MusicLibrary(QObject *parent = nullptr);
    explicit MusicLibrary(const Defaults &defaults, QObject *parent = nullptr);

    const QList<Track> &tracks() const { return m_tracks; }
    TrackListModel *trackModel() const { return m_trackModel; }

signals:
    void tracksChanged();

private:
    void restore(const Defaults &defaults);

    QList<Track> m_tracks;
    TrackListModel *m_trackModel;
};
