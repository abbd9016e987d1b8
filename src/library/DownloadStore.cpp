/*
 * Keeps the active owner's list of downloaded songs, fetches new ones through the yt-dlp service
 * and saves the list in a per-user record. activate() switches the record and reloads the list
 * through restore(), which drops entries whose file is gone. download() checks the Wi-Fi setting
 * and the identifier and marks the video as downloading. It then awaits the service, renames the
 * file by its real container on a worker thread, puts the entry first and saves. Each list change
 * goes through setTracks, and each change to m_downloading is followed by downloadingChanged.
 */
#include "library/DownloadStore.h"

#include "library/AudioContainer.h"
#include "library/LibraryLog.h"
#include "platform/FailureReason.h"
#include "platform/Defaults.h"
#include "platform/SettingKeys.h"
#include "platform/Paths.h"
#include "catalog/VideoID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

const QString DownloadStore::recordPrefix = QStringLiteral("zeduzizuz.downloads.");

// The hyphen in "Wi‑Fi" is U+2011, so that the word never breaks across lines.
const QString DownloadStore::wifiRequiredMessage = QStringLiteral("Conéctate a Wi\u2011Fi para descargar esta canción.");
const QString DownloadStore::cannotDownloadMessage = QStringLiteral("Esta canción no se puede descargar.");
const QString DownloadStore::failedMessage = QStringLiteral("No se pudo descargar la canción.");
const QString DownloadStore::finishedMessage = QStringLiteral("Descarga terminada.");
const QString DownloadStore::removedMessage = QStringLiteral("Descarga eliminada.");

namespace {

// Only a regular file that really lies under the downloads folder may be deleted: an entry's url comes
// from a stored record, which anything could have edited.
bool isDeletableDownload(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    // A link is refused outright, before canonicalFilePath would resolve it to its target.
    if (file.isSymLink() || !file.isFile())
        return false;
    const QString root = QFileInfo(DownloadStore::downloadsRoot()).canonicalFilePath();
    const QString path = file.canonicalFilePath();
    // Both paths are canonical, so links and ".." are resolved. The added "/" keeps a sibling
    // folder such as Downloads2 from counting as inside Downloads.
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

bool fileExists(const QUrl &url)
{
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

} // namespace

QString DownloadStore::downloadsRoot()
{
    return Paths::applicationSupport() + QStringLiteral("/Downloads");
}

DownloadStore::DownloadStore(NetworkPath *network, YTDLPService service, Defaults &defaults, RecordFolder &records,
                             QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_record(records, recordPrefix, [](const QJsonArray &array) { return Track::listFromJson(array).has_value(); })
    , m_trackModel(new TrackListModel(this))
    , m_network(network)
    , m_service(std::move(service))
{
    Q_ASSERT(m_network);
    m_network->setParent(this);
    // A path that has reported already repeats nothing until it changes.
    m_currentPath = m_network->current();
    connect(m_network, &NetworkPath::pathChanged, this,
            [this](const NetworkPathReport &report) { m_currentPath = report; });
    m_network->start();
}

void DownloadStore::activate(const std::optional<QUuid> &userID)
{
    // The second argument tells the record whether the in-memory list is empty; the list is
    // reloaded only when activate() returns true.
    if (m_record.activate(userID, m_tracks.isEmpty()))
        restore();
}

bool DownloadStore::connectionCountsAsWiFi() const
{
    // Having no report yet counts as not Wi-Fi, so with downloadOnlyWiFi set every download is
    // refused until the network path reports.
    return m_currentPath && m_currentPath->usesWiFi;
}

void DownloadStore::startDownload(const Track &track)
{
    download(track);
}

QCoro::Task<void> DownloadStore::download(Track track)
{
    if (m_defaults.value(SettingKeys::downloadOnlyWiFi) && !connectionCountsAsWiFi()) {
        setMessage(wifiRequiredMessage);
        co_return;
    }
    // The identifier becomes a file name and a command-line argument.
    if (!track.cloudID || !VideoID::isValid(*track.cloudID)) {
        setMessage(cannotDownloadMessage);
        co_return;
    }
    const QString videoID = *track.cloudID;
    // A repeated request, for a song already listed or one under way, ends silently and leaves
    // message untouched.
    if (isDownloaded(track) || m_downloading.contains(videoID))
        co_return;

    m_downloading.append(videoID);
    emit downloadingChanged();

    // The folder is the one of the owner active now, whoever is active when the file arrives.
    const std::optional<QString> folder = downloadsDirectory();
    if (!folder) {
        qCWarning(libraryLog) << "download of" << videoID << "failed: no downloads folder";
        setMessage(failedMessage);
        finishDownloading(videoID);
        co_return;
    }

    // self becomes null when the store is destroyed during a suspension, and each resumption
    // checks it before touching members.
    QPointer<DownloadStore> self(this);
    const YTDLPService service = m_service;
    QString requestedID = videoID;
    // For the identifier AAAAAAAAAAA this is <folder>/AAAAAAAAAAA.%(ext)s; the %(ext)s placeholder
    // is left for yt-dlp to fill in.
    QUrl destination = QUrl::fromLocalFile(*folder + QLatin1Char('/') + videoID + QStringLiteral(".%(ext)s"));
    std::optional<QUrl> file;
    try {
        file = co_await service.download(std::move(requestedID), std::move(destination));
    } catch (...) {
        // Any exception is logged and counted as a failed download, which is how download() keeps
        // from throwing.
        file.reset();
        qCWarning(libraryLog) << "download of" << videoID << "failed:" << FailureReason::current();
    }
    if (!self)
        co_return;

    if (!file) {
        setMessage(failedMessage);
        finishDownloading(videoID);
        co_return;
    }
    // yt-dlp names the file by what the site announces, which may be nothing it knows ("unknown_video").
    QFuture<QUrl> naming = QtConcurrent::run([found = *file] { return AudioContainer::nameByContainer(found); });
    file = co_await naming;
    if (!self)
        co_return;

    // Each entry gets a fresh id, so a song downloaded again gets an id different from the entry
    // it replaces.
    Track entry{.id = QUuid::createUuid(),
                .url = *file,
                .title = track.title,
                .artist = track.artist,
                .album = track.album,
                .artworkURL = track.artworkURL,
                .cloudID = videoID};
    QList<Track> tracks = m_tracks;
    // Entries with the same cloudID are dropped before prepending, so each video appears once and
    // the newest is first.
    tracks.removeIf([&videoID](const Track &existing) { return existing.cloudID == videoID; });
    tracks.prepend(std::move(entry));
    setTracks(std::move(tracks));
    persist();
    setMessage(finishedMessage);
    finishDownloading(videoID);
}

bool DownloadStore::isDownloaded(const Track &track) const
{
    if (!track.cloudID)
        return false;
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [&track](const Track &entry) { return entry.cloudID == track.cloudID; });
}

void DownloadStore::remove(const Track &track)
{
    if (isDeletableDownload(track.url))
        QFile::remove(track.url.toLocalFile()); // a failure leaves the file; the entry goes all the same
    QList<Track> tracks = m_tracks;
    // Removal is by id, so other entries that share the cloudID but have different ids stay.
    tracks.removeIf([&track](const Track &entry) { return entry.id == track.id; });
    setTracks(std::move(tracks));
    persist();
}

void DownloadStore::removeDownload(const Track &track)
{
    if (!track.cloudID)
        return;
    const auto entry = std::find_if(m_tracks.cbegin(), m_tracks.cend(),
                                    [&track](const Track &candidate) { return candidate.cloudID == track.cloudID; });
    if (entry == m_tracks.cend())
        return;
    const Track found = *entry; // remove() replaces the list the iterator points into
    remove(found);
    setMessage(removedMessage);
}

void DownloadStore::setTracks(QList<Track> tracks)
{
    // An equal list skips both the model update and tracksChanged, as when the id to remove is not
    // present.
    if (tracks == m_tracks)
        return;
    m_tracks = std::move(tracks);
    m_trackModel->setTracks(m_tracks);
    emit tracksChanged();
}

void DownloadStore::setMessage(const QString &message)
{
    m_message = message;
    emit messageChanged();
}

void DownloadStore::finishDownloading(const QString &videoID)
{
    // removeAll returns the count removed, so finishing the same id twice emits only once.
    if (m_downloading.removeAll(videoID) > 0)
        emit downloadingChanged();
}

void DownloadStore::restore()
{
    const auto array = m_record.load();
    // A missing record and one that does not decode as tracks both give an empty list.
    QList<Track> tracks = array ? Track::listFromJson(*array).value_or(QList<Track>()) : QList<Track>();
    // Nothing is written back: the record keeps a vanished file's entry until the next save.
    tracks.removeIf([](const Track &entry) { return !fileExists(entry.url); });
    setTracks(std::move(tracks));
}

void DownloadStore::persist()
{
    m_record.save(Track::listToJson(m_tracks));
}

std::optional<QString> DownloadStore::downloadsDirectory() const
{
    const QString folder = downloadsRoot() + QLatin1Char('/') + m_record.owner();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return folder;
}
