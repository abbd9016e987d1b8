#pragma once

#include "catalog/CatalogService.h"
#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class CloudSyncStore;
class HistoryStore;
class MusicLibrary;

// "Aleatorio": plays a random song of everything the user has listened to, liked or added, with all of
// it shuffled as the queue; for a user with nothing yet, a random song of a fixed catalog search.
class ShuffleController : public QObject
{
    Q_OBJECT
public:
    // A number drawn uniformly from 0 to bound - 1.
    using Random = std::function<quint32(quint32 bound)>;
    // Makes the track the current song within the queue (MusicPlayer::play).
    using Play = std::function<void(const Track &track, const QList<Track> &queue)>;

    static inline const QString fallbackQuery = QStringLiteral("Música México éxitos");

    struct Sources
    {
        const HistoryStore &history;
        const CloudSyncStore &cloud;
        const MusicLibrary &library;
    };

    // The stores must outlive this object. An empty random source is the system's generator.
    ShuffleController(Sources sources, CatalogService catalog, Play play, Random random = {},
                      QObject *parent = nullptr);

    // The history, then the favourites, then the local files; a song in two of them is there twice.
    QList<Track> pool() const;

    Q_INVOKABLE void shuffle();

    // The list in a uniformly random order drawn from `random`.
    static QList<Track> shuffled(QList<Track> tracks, const Random &random);

private:
    QCoro::Task<> shuffleCatalog();

    Sources m_sources;
    CatalogService m_catalog;
    Play m_play;
    Random m_random;
};
