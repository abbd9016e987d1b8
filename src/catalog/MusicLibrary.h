#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QString>

class Defaults;

// The user's local audio files, rebuilt by restore() from the file bookmarks (absolute paths) stored
// under `bookmarksKey`, and read-only otherwise. Starts empty.
class MusicLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Track> tracks READ tracks NOTIFY tracksChanged)

public:
    MusicLibrary(const Defaults &defaults, QString bookmarksKey, QObject *parent = nullptr);

    QList<Track> tracks() const { return m_tracks; }
    const QString &bookmarksKey() const { return m_bookmarksKey; }

    // Replaces the tracks with the stored bookmarks that still lead to a file.
    void restore();

signals:
    void tracksChanged();

private:
    const Defaults &m_defaults;
    QString m_bookmarksKey;
    QList<Track> m_tracks;
};
