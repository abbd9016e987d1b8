#pragma once

#include "library/PerUserRecord.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class RecordFolder;

// The songs one owner has played, newest first, at most `maximumCount`, saved after every change under
// "zeduzizuz.history." + owner. Created empty for the guest; nothing is read before the first activate().
class HistoryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TrackListModel *tracks READ trackModel CONSTANT)

public:
    static const QString recordPrefix;
    static constexpr qsizetype maximumCount = 100;

    // Whether `entry` is the song `track` stands for: by cloudID when the track has one (entries without one
    // never match), by url otherwise (whatever the entry's cloudID).
    static bool isSameSong(const Track &entry, const Track &track);

    // Keeps its records in `records`, which must outlive the store.
    explicit HistoryStore(RecordFolder &records, QObject *parent = nullptr);

    const QList<Track> &tracks() const { return m_tracks; }
    TrackListModel *trackModel() const { return m_trackModel; }

    // Switches to that user's history (the guest's when absent).
    void activate(const std::optional<QUuid> &userID);

    Q_INVOKABLE void record(const Track &track);
    Q_INVOKABLE void clear();

signals:
    void tracksChanged();

private:
    void setTracks(QList<Track> tracks);
    void restore();
    void persist();

    PerUserRecord m_record;
    QList<Track> m_tracks;
    TrackListModel *m_trackModel;
};
