#pragma once

#include "catalog/Track.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

class CloudSyncStore;
class MusicPlayer;

// The mini player's derived values: how much of the song has played, and whether the heart is filled.
class MiniPlayerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_MOC_INCLUDE("account/CloudSyncStore.h")
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(CloudSyncStore *cloud READ cloud WRITE setCloud NOTIFY cloudChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)

public:
    explicit MiniPlayerModel(QObject *parent = nullptr);

    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    CloudSyncStore *cloud() const;
    void setCloud(CloudSyncStore *cloud);

    double progress() const;
    bool isFavorite() const;

    // position / duration within 0…1; 0 when the duration is not above 0 (or not a number).
    static double progressOf(double position, double duration);
    // The line under the title: the failure's message while playback has failed, else the artist.
    Q_INVOKABLE static QString artistLine(const QString &artist, const QString &playbackError);
    // Only a track with a catalog identifier among the favourites'.
    static bool isFavoriteTrack(const std::optional<Track> &track, const QSet<QString> &favoriteIDs);

signals:
    void playerChanged();
    void cloudChanged();
    void progressChanged();
    void isFavoriteChanged();

private:
    QPointer<MusicPlayer> m_player;
    QPointer<CloudSyncStore> m_cloud;
};
