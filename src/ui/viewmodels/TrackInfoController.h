#pragma once

#include "catalog/Track.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>

#include <optional>

// The track information sheet's rows: `TrackInfoController { track: player.track }`.
class TrackInfoController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A track with a null id (the player's empty track) stands for no song.
    Q_PROPERTY(Track track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    // The four rows in order, maps with "label" (upper-cased) and "value".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY trackChanged)

public:
    static const QString missingValue;

    struct Row
    {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit TrackInfoController(QObject *parent = nullptr);

    static QList<Row> rowsFor(const std::optional<Track> &track);

    Track track() const { return m_track; }
    void setTrack(const Track &track);
    bool hasTrack() const { return !m_track.id.isNull(); }
    QVariantList rows() const;

signals:
    void trackChanged();

private:
    Track m_track;
};
