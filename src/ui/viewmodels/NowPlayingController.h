#pragma once

#include "catalog/Track.h"
#include "platform/Clock.h"
#include "ui/viewmodels/TransientNotice.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CloudSyncStore;
class DownloadStore;
class FavoriteToggle;
class MusicPlayer;

// What the mini player and the full player show of the current song, and what their buttons do:
// `NowPlayingController { player: App.player; downloads: App.downloads; cloud: App.cloudSync;
// favoriteToggle: App.favoriteToggle }`. Holds no state of its own but the heart's notice; every value is
// worked out from the stores whenever one of them changes, and each group's signal is emitted only when a
// value of the group has really changed.
class NowPlayingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_MOC_INCLUDE("library/DownloadStore.h")
    Q_MOC_INCLUDE("account/CloudSyncStore.h")
    Q_MOC_INCLUDE("session/FavoriteToggle.h")
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(DownloadStore *downloads READ downloads WRITE setDownloads NOTIFY downloadsChanged)
    // Where the favourites are read.
    Q_PROPERTY(CloudSyncStore *cloud READ cloud WRITE setCloud NOTIFY cloudChanged)
    // Where the heart's tap goes.
    Q_PROPERTY(FavoriteToggle *favoriteToggle READ favoriteToggle WRITE setFavoriteToggle NOTIFY favoriteToggleChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackStateChanged)
    Q_PROPERTY(QString title READ title NOTIFY trackStateChanged)
    // The artist, or the playback failure's message while there is one.
    Q_PROPERTY(QString artist READ artist NOTIFY trackStateChanged)
    // The artist line holds the playback error instead of the artist.
    Q_PROPERTY(bool artistIsError READ artistIsError NOTIFY trackStateChanged)
    Q_PROPERTY(bool isDownloaded READ isDownloaded NOTIFY trackStateChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY trackStateChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY trackStateChanged)
    // Only a song with a cloudID can be a favourite; the heart of any other is muted and inert.
    Q_PROPERTY(bool canFavorite READ canFavorite NOTIFY trackStateChanged)
    Q_PROPERTY(QString favoriteSymbol READ favoriteSymbol NOTIFY trackStateChanged)
    Q_PROPERTY(QString downloadSymbol READ downloadSymbol NOTIFY trackStateChanged)
    Q_PROPERTY(QString downloadAccessibleName READ downloadAccessibleName NOTIFY trackStateChanged)
    // Why the last tap on this player's heart changed nothing (the cloud store's message), for a moment.
    Q_PROPERTY(TransientNotice *favoriteNotice READ favoriteNotice CONSTANT)
    Q_PROPERTY(double position READ position NOTIFY timeChanged)
    // How much of the song has played, within 0…1.
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY timeChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timeChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY timeChanged)
    Q_PROPERTY(QString repeatSymbol READ repeatSymbol NOTIFY repeatChanged)
    Q_PROPERTY(bool repeatActive READ repeatActive NOTIFY repeatChanged)
    // The sleep-timer alert's duration buttons, in order: maps with "minutes" and "label".
    Q_PROPERTY(QVariantList sleepTimerChoices READ sleepTimerChoices CONSTANT)
    // The sleep-timer alert's buttons in order: the six durations, "Cancelar temporizador" and "Cerrar".
    Q_PROPERTY(QStringList sleepAlertButtons READ sleepAlertButtons CONSTANT)
    Q_PROPERTY(int cancelTimerButton READ cancelTimerButton CONSTANT)

public:
    static const QString noTrackTitle;
    static const QList<int> sleepTimerMinutes;

    explicit NowPlayingController(QObject *parent = nullptr);
    // For tests: the notices' time on `clock`.
    explicit NowPlayingController(std::shared_ptr<Clock> clock, QObject *parent = nullptr);

    // The label of a number of seconds: "m:ss", minutes never padded and never turned into hours. A value
    // that is not finite or is negative reads as 0; a huge one is clamped before it is converted.
    Q_INVOKABLE static QString time(double seconds);
    // "En N minutos".
    static QString sleepTimerLabel(int minutes);
    // position / duration within 0…1; 0 when the duration is not above 0 (or not a number).
    static double progressOf(double position, double duration);
    // The mini player's line under the title: the failure's message while playback has failed, else the
    // artist.
    Q_INVOKABLE static QString artistLine(const QString &artist, const QString &playbackError);
    // Only a track with a catalog identifier among the favourites'.
    static bool isFavoriteTrack(const std::optional<Track> &track, const QSet<QString> &favoriteIDs);

    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    DownloadStore *downloads() const;
    void setDownloads(DownloadStore *downloads);
    CloudSyncStore *cloud() const;
    void setCloud(CloudSyncStore *cloud);
    FavoriteToggle *favoriteToggle() const;
    void setFavoriteToggle(FavoriteToggle *toggle);

    bool hasTrack() const { return m_state.hasTrack; }
    QString title() const { return m_state.title; }
    QString artist() const { return m_state.artist; }
    bool artistIsError() const { return m_state.artistIsError; }
    bool isDownloaded() const { return m_state.downloaded; }
    bool isDownloading() const { return m_state.downloading; }
    bool isFavorite() const { return m_state.favorite; }
    bool canFavorite() const { return m_state.canFavorite; }
    QString favoriteSymbol() const;
    QString downloadSymbol() const;
    QString downloadAccessibleName() const;
    TransientNotice *favoriteNotice() const { return m_favoriteNotice; }
    double position() const { return m_time.position; }
    double progress() const { return m_time.progress; }
    double sliderMaximum() const { return m_time.sliderMaximum; }
    QString elapsedText() const { return time(m_time.position); }
    QString durationText() const { return time(m_time.duration); }
    QString repeatSymbol() const;
    bool repeatActive() const { return m_repeatMode != 0; }
    QVariantList sleepTimerChoices() const;
    static QStringList sleepAlertButtons();
    static int cancelTimerButton() { return int(sleepTimerMinutes.size()); }

    // Play or pause.
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void toggleShuffle();
    // The seek bar's onMoved: only a user's move seeks, never a position report.
    Q_INVOKABLE void seekByUser(double seconds);
    // 0 → 1 → 2 → 0.
    Q_INVOKABLE void cycleRepeat();
    // The heart: the toggle flips the current song, or ignores one that cannot be a favourite. The cloud
    // store's message about the change shows in favoriteNotice; a change that went through takes an earlier
    // one away.
    Q_INVOKABLE void toggleFavorite();
    // Removes a downloaded song at once; otherwise has the store download the song current now.
    Q_INVOKABLE void downloadTapped();
    Q_INVOKABLE void startSleepTimer(int minutes);
    Q_INVOKABLE void cancelSleepTimer();
    // A button of the sleep-timer alert by its index: a duration starts (or replaces) the timer, "Cancelar
    // temporizador" cancels it, "Cerrar" and anything else do nothing.
    Q_INVOKABLE void chooseSleepAlertButton(int index);
    // Makes the queue entry with this id current, keeping the queue as it is; nothing for an unknown id.
    void playQueueEntry(const QUuid &id);
    // The same for the entry a view shows: found again in the queue by its id.
    Q_INVOKABLE void playQueueEntry(const Track &entry) { playQueueEntry(entry.id); }

public slots:
    // Something the screens read has changed.
    void refresh();

signals:
    void playerChanged();
    void downloadsChanged();
    void cloudChanged();
    void favoriteToggleChanged();
    void trackStateChanged();
    void timeChanged();
    void repeatChanged();

private:
    struct TrackState
    {
        bool hasTrack = false;
        QString title = noTrackTitle;
        QString artist;
        bool artistIsError = false;
        bool downloaded = false;
        bool downloading = false;
        bool favorite = false;
        bool canFavorite = false;
        friend bool operator==(const TrackState &, const TrackState &) = default;
    };
    struct TimeState
    {
        double position = 0;
        double duration = 0;
        double progress = 0;
        double sliderMaximum = 1;
        friend bool operator==(const TimeState &, const TimeState &) = default;
    };

    std::optional<Track> currentTrack() const;
    QCoro::Task<> changeFavorite(Track track);
    QPointer<MusicPlayer> m_player;
    QPointer<DownloadStore> m_downloads;
    QPointer<CloudSyncStore> m_cloud;
    QPointer<FavoriteToggle> m_favoriteToggle;
    QList<QMetaObject::Connection> m_playerConnections;
    QList<QMetaObject::Connection> m_downloadConnections;
    QList<QMetaObject::Connection> m_cloudConnections;
    TransientNotice *m_favoriteNotice;
    TrackState m_state;
    TimeState m_time;
    int m_repeatMode = 0;
};
