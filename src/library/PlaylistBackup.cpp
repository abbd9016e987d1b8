/*
 * Turns playlists into backup bytes in PerUserRecord's stored form and back, and decode() repairs
 * what a chosen file holds before any of it reaches the store. readFile() and writeFile() do the
 * blocking disk work. write() and read() run them through QtConcurrent and hand the result back to
 * the awaiting coroutine.
 */
#include "library/PlaylistBackup.h"

#include "library/PerUserRecord.h"
#include "catalog/VideoID.h"
#include "platform/JsonReader.h"
#include "platform/OutsideName.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <chrono>

const QString PlaylistBackup::defaultFileName = QStringLiteral("ZeduZizuz-playlists.json");

namespace {

// The scheme is compared case-insensitively, so "HTTPS" passes as "https"; a relative or empty URL
// has an empty scheme and matches none.
bool hasScheme(const QUrl &url, std::initializer_list<QLatin1StringView> schemes)
{
    const QString scheme = url.scheme();
    return std::any_of(schemes.begin(), schemes.end(),
                       [&scheme](QLatin1StringView allowed) { return scheme.compare(allowed, Qt::CaseInsensitive) == 0; });
}

// Nothing for a song the player must not be handed.
std::optional<Track> safeTrack(Track track)
{
    using namespace Qt::Literals::StringLiterals;
    // Returning nothing is what makes decode() leave the whole song out; the checks below only
    // strip a field and keep the song.
    if (!hasScheme(track.url, {"http"_L1, "https"_L1, "file"_L1}))
        return std::nullopt;
    if (track.cloudID && !VideoID::isValid(*track.cloudID))
        track.cloudID.reset();
    if (track.artworkURL && !hasScheme(*track.artworkURL, {"http"_L1, "https"_L1}))
        track.artworkURL.reset();
    track.title = OutsideName::cleanedOr(track.title, QStringLiteral("Sin título"));
    track.artist = OutsideName::cleanedOr(track.artist, QStringLiteral("Artista desconocido"));
    track.album = OutsideName::cleaned(track.album);
    return track;
}

} // namespace

std::optional<QByteArray> PlaylistBackup::encode(const QList<FennPlaylist> &playlists)
{
    const auto array = FennPlaylist::listToJson(playlists);
    if (!array)
        return std::nullopt;
    return PerUserRecord::encode(*array);
}

std::optional<QList<FennPlaylist>> PlaylistBackup::decode(const QByteArray &data)
{
    const auto value = JsonReader::parse(data);
    if (!value || !value->isArray())
        return std::nullopt;
    auto playlists = FennPlaylist::listFromJson(*value);
    if (!playlists)
        return std::nullopt;
    // seen holds the ids already taken in this file, so the first playlist with an id keeps it and
    // later ones are renumbered; the loop draws again if a fresh UUID is also taken.
    QSet<QUuid> seen;
    for (FennPlaylist &playlist : *playlists) {
        // Deleting one of two playlists with one id would delete both.
        while (seen.contains(playlist.id))
            playlist.id = QUuid::createUuid();
        seen.insert(playlist.id);
        // The store never makes a playlist without a name; one from a file would show as a blank row.
        playlist.name = OutsideName::cleaned(playlist.name);
        // Tested after cleaning, and trimmed only for the test: a name blank once cleaned becomes
        // "Playlist", while a non-blank one keeps its surrounding spaces.
        if (playlist.name.trimmed().isEmpty())
            playlist.name = QStringLiteral("Playlist");
        QList<Track> tracks;
        for (Track &track : playlist.tracks) {
            if (auto safe = safeTrack(std::move(track)))
                tracks.append(std::move(*safe));
        }
        playlist.tracks = std::move(tracks);
    }
    return playlists;
}

bool PlaylistBackup::writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the save file, so any existing file at path is untouched; only
    // commit() replaces it.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> PlaylistBackup::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileSize)
        return std::nullopt;
    // The size a device reports may be 0 or grow while it is read: read one byte past the bound at most.
    QByteArray data = file.read(maximumFileSize + 1);
    // Asking for one byte past the bound lets an overlong device show itself: 16 MiB plus one byte
    // read means refusal.
    if (data.size() > maximumFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

QCoro::Task<bool> PlaylistBackup::write(QString path, QByteArray data)
{
    QFuture<bool> writing = QtConcurrent::run([path = std::move(path), data = std::move(data)] {
        return writeFile(path, data);
    });
    const bool written = co_await writing;
    // The zero-length sleep hands the result back only after one more pass through the event loop,
    // even when the future had already finished.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return written;
}

QCoro::Task<std::optional<QList<FennPlaylist>>> PlaylistBackup::read(QString path)
{
    QFuture<std::optional<QList<FennPlaylist>>> reading =
        QtConcurrent::run([path = std::move(path)]() -> std::optional<QList<FennPlaylist>> {
            const auto data = readFile(path);
            if (!data)
                return std::nullopt;
            return decode(*data);
        });
    auto playlists = co_await reading;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return playlists;
}
