#pragma once

#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"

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

#include <functional>
#include <optional>

// The full player's derived values and actions: `FullPlayerModel { app: App }`. Holds no state of its own;
// every value is worked out from the player, the downloads and the favourites whenever one of them
// changes, and each group's signal is emitted only when a value of the group has really changed.
class FullPlayerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)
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
    Q_PROPERTY(double position READ position NOTIFY timeChanged)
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
    // What the screen reads and drives; the application's stores, or a test's stand-ins.
    struct Sources
    {
        std::function<std::optional<Track>()> track;
        std::function<double()> position;
        // The message of the last playback failure; empty when there is none.
        std::function<QString()> playbackError;
        std::function<double()> duration;
        std::function<int()> repeatMode;
        std::function<void(int)> setRepeatMode;
        std::function<void(double)> seek;
        std::function<QList<Track>()> queue;
        std::function<void(const Track &, const QList<Track> &)> play;
        // Starts, replaces or (with none) cancels the sleep timer.
        std::function<void(std::optional<int>)> setSleepTimer;
        std::function<QList<Track>()> downloadedTracks;
        std::function<QStringList()> downloading;
        // A download the store owns: it outlives the screen.
        std::function<void(const Track &)> startDownload;
        std::function<void(const Track &)> removeDownload;
        std::function<QSet<QString>()> favoriteIDs;
    };

    static const QString noTrackTitle;
    static const QList<int> sleepTimerMinutes;

    explicit FullPlayerModel(QObject *parent = nullptr);
    explicit FullPlayerModel(Sources sources, QObject *parent = nullptr);

    // The label of a number of seconds: "m:ss", minutes never padded and never turned into hours. A value
    // that is not finite or is negative reads as 0; a huge one is clamped before it is converted.
    Q_INVOKABLE static QString time(double seconds);
    // "En N minutos".
    static QString sleepTimerLabel(int minutes);

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);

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

    // The seek bar's onMoved: only a user's move seeks, never a position report.
    Q_INVOKABLE void seekByUser(double seconds);
    // 0 → 1 → 2 → 0.
    Q_INVOKABLE void cycleRepeat();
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
    // Something the screen reads has changed.
    void refresh();

signals:
    void appChanged();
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

    Sources m_sources;
    QPointer<ZeduZizuzApp> m_app;
    QList<QMetaObject::Connection> m_appConnections;
    TrackState m_state;
    TimeState m_time;
    int m_repeatMode = 0;
};
