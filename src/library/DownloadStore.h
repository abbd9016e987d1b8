#pragma once

#include "library/PerUserRecord.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "platform/NetworkPath.h"
#include "playback/YTDLPService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

class Defaults;
class RecordFolder;

// One owner's downloaded songs, most recent first: audio files fetched by yt-dlp into
// $XDG_DATA_HOME/ZeduZizuz/Downloads/<owner>/ and listed under "zeduzizuz.downloads." + owner. Created empty
// for the guest; nothing is read before the first activate(). Used on the GUI thread only.
class DownloadStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TrackListModel *tracks READ trackModel CONSTANT)
    Q_PROPERTY(QStringList downloading READ downloading NOTIFY downloadingChanged)
    // Empty until the first outcome; afterwards always the last outcome's text.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static const QString recordPrefix;

    static const QString wifiRequiredMessage;
    static const QString cannotDownloadMessage;
    static const QString failedMessage;
    static const QString finishedMessage;
    static const QString removedMessage;

    // $XDG_DATA_HOME/ZeduZizuz/Downloads: every owner's folder lies in it, and nothing outside it is deleted.
    static QString downloadsRoot();

    // Takes ownership of `network` (the store becomes its parent) and starts it. Reads "downloadOnlyWiFi" in
    // `defaults` and keeps its records in `records`; both must outlive the store.
    DownloadStore(NetworkPath *network, YTDLPService service, Defaults &defaults, RecordFolder &records,
                  QObject *parent = nullptr);

    const QList<Track> &tracks() const { return m_tracks; }
    TrackListModel *trackModel() const { return m_trackModel; }
    // The video identifiers whose download is under way, in the order they started.
    const QStringList &downloading() const { return m_downloading; }
    QString message() const { return m_message; }

    // Switches to that user's downloads (the guest's when absent), keeping only entries whose file exists.
    void activate(const std::optional<QUuid> &userID);

    // Fetches the song's audio and puts its entry at the front. Never throws: the outcome is in tracks,
    // downloading and message.
    QCoro::Task<void> download(Track track);
    // The same for a view, which follows the outcome through the properties.
    Q_INVOKABLE void startDownload(const Track &track);

    // Whether some entry has the track's cloudID (false for a track without one).
    Q_INVOKABLE bool isDownloaded(const Track &track) const;
    // Deletes the entry's file and every entry with the entry's id; saves. The message stays.
    Q_INVOKABLE void remove(const Track &track);
    // Removes the song's entry found by cloudID, whatever the given track's url, and says so.
    Q_INVOKABLE void removeDownload(const Track &track);

signals:
    void tracksChanged();
    void downloadingChanged();
    // Emitted for every outcome, even one whose text repeats the last, so that a view can show it again.
    void messageChanged();

private:
    bool connectionCountsAsWiFi() const;
    void setTracks(QList<Track> tracks);
    void setMessage(const QString &message);
    void finishDownloading(const QString &videoID);
    void restore();
    void persist();
    // The owner's folder, created when missing; nothing when it cannot be.
    std::optional<QString> downloadsDirectory() const;

    Defaults &m_defaults;
    PerUserRecord m_record;
    QList<Track> m_tracks;
    TrackListModel *m_trackModel;
    QStringList m_downloading;
    QString m_message;
    NetworkPath *m_network;
    std::optional<NetworkPathReport> m_currentPath;
    YTDLPService m_service;
};
