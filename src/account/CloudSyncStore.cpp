/*
 * Keeps the signed-in user's favorites and preferred artists in step with the backend's
 * "favorites" and "preferred_artists" tables. sync() reads both tables concurrently, resolves each
 * favorite row to a catalog track, and publishes the sorted lists, the id set and the message
 * through setters that emit only on a real change. setFavorite() upserts or deletes one row and
 * then patches the local lists. noteUser() bumps a generation counter whenever the user changes,
 * so that a reply that returns for an earlier user is dropped. Every network call goes through
 * request(), which reduces a reply to its body on a 2xx status and logs the rest.
 */
#include "account/CloudSyncStore.h"
#include "account/AccountLog.h"

#include "catalog/ServiceRequest.h"
#include "platform/CancelToken.h"
#include "platform/FailureReason.h"
#include "platform/JsonReader.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMultiHash>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// User-facing texts for a failed sync, a favorite change without a session or song id, and a
// failed favorite write.
const QString syncFailedText = QStringLiteral("No se pudo sincronizar tu cuenta.");
const QString signInText = QStringLiteral("Inicia sesión para sincronizar favoritos.");
const QString updateFailedText = QStringLiteral("No se pudo actualizar Favoritos.");

const QString favoritesPath = QStringLiteral("/rest/v1/favorites");
const QString preferredArtistsPath = QStringLiteral("/rest/v1/preferred_artists");

struct FavoriteRow
{
    QString songID;
    QString title;
    std::optional<QString> artists;
    std::optional<QString> thumbnailURL;
};

struct ArtistRow
{
    QString artistID;
    QString name;
    std::optional<QString> thumbnailURL;
};

// reader.string makes a key required: a missing or mistyped "song_id" or "title" fails the row,
// and with it the whole body in decodeRows.
std::optional<FavoriteRow> decodeFavoriteRow(const QJsonValue &value)
{
    JsonReader reader(value);
    FavoriteRow row;
    row.songID = reader.string(QStringLiteral("song_id"));
    row.title = reader.string(QStringLiteral("title"));
    row.artists = reader.optionalString(QStringLiteral("artists"));
    row.thumbnailURL = reader.optionalString(QStringLiteral("thumbnail_url"));
    if (!reader.ok())
        return std::nullopt;
    return row;
}

std::optional<ArtistRow> decodeArtistRow(const QJsonValue &value)
{
    JsonReader reader(value);
    ArtistRow row;
    row.artistID = reader.string(QStringLiteral("artist_id"));
    row.name = reader.string(QStringLiteral("name"));
    row.thumbnailURL = reader.optionalString(QStringLiteral("thumbnail_url"));
    if (!reader.ok())
        return std::nullopt;
    return row;
}

// A body of rows: an array whose every element decodes, or nothing.
template<typename Decode> auto decodeRows(const QByteArray &body, Decode decode)
{
    return JsonReader::listOf(JsonReader::parse(body).value_or(QJsonValue()), decode);
}

// Absent text gives no address; present text yields whatever ServiceRequest::webAddress makes of
// it.
std::optional<QUrl> artworkAddress(const std::optional<QString> &text)
{
    return text ? ServiceRequest::webAddress(*text) : std::nullopt;
}

// A PostgREST filter that limits a table to this user's rows: ("user_id", "eq." + the session's
// user id text).
BackendQuery ownRows(const FennSession &session)
{
    return {{QStringLiteral("user_id"), QStringLiteral("eq.") + session.userIDText()}};
}

// The reply body when the status is 200 to 299; nothing for any other status or no HTTP answer.
QCoro::Task<std::optional<QByteArray>> request(BackendClient backend, BackendRequest call)
{
    // Copied before call is moved into send(), so the log lines below can still name them.
    const QByteArray method = call.method;
    const QString path = call.path;
    const std::shared_ptr<CancelToken> cancel = call.cancel;
    const HttpResponse response = co_await backend.send(std::move(call));
    // A DELETE answered 204 gives an empty but present body, which deleteFavorite counts as
    // success.
    if (response.status >= 200 && response.status <= 299)
        co_return response.body;
    // The path names the table; the query, the token and the body stay out of the log.
    if (cancel && cancel->isCancelled())
        qCDebug(accountLog) << method << path << "called off";
    else if (!response.hasResponse())
        qCWarning(accountLog) << method << path << "got no answer:" << response.error;
    else
        qCWarning(accountLog) << method << path << "answered with status" << response.status;
    // Called-off, unanswered and non-2xx replies all collapse to nothing, so callers cannot tell
    // them apart.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<FavoriteRow>>> fetchFavorites(BackendClient backend, FennSession session)
{
    BackendQuery query{{QStringLiteral("select"), QStringLiteral("song_id,title,artists,thumbnail_url")}};
    query.append(ownRows(session));
    // This read carries no cancel token, so sync() cannot call it off.
    BackendRequest call{"GET", favoritesPath, std::move(query), session.accessToken, {}, {}};
    const std::optional<QByteArray> body = co_await request(std::move(backend), std::move(call));
    co_return body ? decodeRows(*body, decodeFavoriteRow) : std::nullopt;
}

QCoro::Task<std::optional<QList<ArtistRow>>> fetchArtists(BackendClient backend, FennSession session,
                                                          std::shared_ptr<CancelToken> cancel)
{
    BackendQuery query{{QStringLiteral("select"), QStringLiteral("artist_id,name,thumbnail_url")}};
    query.append(ownRows(session));
    // Heaviest first, and newer first among equal weights; sync() keeps this order in the
    // published list.
    query.append({QStringLiteral("order"), QStringLiteral("weight.desc,added_at.desc")});
    BackendRequest call{"GET", preferredArtistsPath, std::move(query), session.accessToken, {}, {}, std::move(cancel)};
    const std::optional<QByteArray> body = co_await request(std::move(backend), std::move(call));
    co_return body ? decodeRows(*body, decodeArtistRow) : std::nullopt;
}

QCoro::Task<bool> saveFavorite(BackendClient backend, Track track, QString cloudID, FennSession session)
{
    QJsonObject row{
        {QStringLiteral("user_id"), session.userIDText()},
        {QStringLiteral("song_id"), cloudID},
        {QStringLiteral("title"), track.title},
        {QStringLiteral("artists"), track.artist},
    };
    if (track.artworkURL)
        row.insert(QStringLiteral("thumbnail_url"), encodedUrlText(*track.artworkURL));
    // The upsert body is a one-element array.
    const QByteArray body = QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact);
    // on_conflict with merge-duplicates makes a second save of the same user and song update that
    // row instead of failing.
    BackendRequest call{"POST",
                        favoritesPath,
                        {{QStringLiteral("on_conflict"), QStringLiteral("user_id,song_id")}},
                        session.accessToken,
                        body,
                        "resolution=merge-duplicates"};
    const std::optional<QByteArray> answer = co_await request(std::move(backend), std::move(call));
    // Only the status matters; the reply body is ignored.
    co_return answer.has_value();
}

QCoro::Task<bool> deleteFavorite(BackendClient backend, QString cloudID, FennSession session)
{
    BackendQuery query = ownRows(session);
    // The filter covers both the user and the song, so only this user's row for that song is
    // removed.
    query.append({QStringLiteral("song_id"), QStringLiteral("eq.") + cloudID});
    BackendRequest call{"DELETE", favoritesPath, std::move(query), session.accessToken, {}, {}};
    const std::optional<QByteArray> answer = co_await request(std::move(backend), std::move(call));
    co_return answer.has_value();
}

} // namespace

// Both list models are children of the store and are destroyed with it.
CloudSyncStore::CloudSyncStore(BackendClient backend, CatalogService catalog, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_catalog(std::move(catalog))
    , m_favoriteModel(new TrackListModel(this))
    , m_artistModel(new PreferredArtistListModel(this))
{
}

// Properties

bool CloudSyncStore::isFavorite(const QString &cloudID) const
{
    return m_favoriteIDs.contains(cloudID);
}

QStringList CloudSyncStore::favoriteIDList() const
{
    // Sorted so that the same set always gives the same list, because QSet's own order is
    // unspecified.
    QStringList ids(m_favoriteIDs.begin(), m_favoriteIDs.end());
    ids.sort();
    return ids;
}


void CloudSyncStore::setFavorites(QList<Track> favorites)
{
    // An equal list neither resets the model nor emits, so a repeated sync with no change leaves
    // views untouched.
    if (favorites == m_favorites)
        return;
    m_favorites = std::move(favorites);
    m_favoriteModel->setTracks(m_favorites);
    emit favoritesChanged();
}

void CloudSyncStore::setPreferredArtists(QList<PreferredArtist> artists)
{
    if (artists == m_preferredArtists)
        return;
    m_preferredArtists = std::move(artists);
    m_artistModel->setArtists(m_preferredArtists);
    emit preferredArtistsChanged();
}

void CloudSyncStore::setFavoriteIDs(QSet<QString> ids)
{
    if (ids == m_favoriteIDs)
        return;
    m_favoriteIDs = std::move(ids);
    emit favoriteIDsChanged();
}

void CloudSyncStore::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

// Emits only when syncing() itself changes, not on every change of the count.
void CloudSyncStore::changeRunningSyncs(int by)
{
    const bool was = syncing();
    m_runningSyncs += by;
    if (syncing() != was)
        emit syncingChanged();
}

quint64 CloudSyncStore::noteUser(const std::optional<FennSession> &session)
{
    // Having no session counts as a user of its own, so signing out bumps the generation. The same
    // user again keeps it, so a repeated sync for one user still applies.
    const std::optional<QUuid> user = session ? std::optional<QUuid>(session->userID) : std::nullopt;
    if (user != m_user) {
        m_user = user;
        ++m_generation;
    }
    return m_generation;
}

// Sync

QCoro::Task<> CloudSyncStore::sync(std::optional<FennSession> session)
{
    const quint64 generation = noteUser(session);
    // Signed out: the lists, the ids and the message are cleared at once, without any request.
    if (!session) {
        setFavorites({});
        setPreferredArtists({});
        setFavoriteIDs({});
        setMessage(std::nullopt);
        co_return;
    }

    // The coroutine can resume after the store is destroyed, so this guard is checked before any
    // member is touched.
    QPointer<CloudSyncStore> self(this);
    changeRunningSyncs(+1);
    // Both reads are under way before either is awaited. When the favorites fail, the artists read is
    // called off and only awaited; when the artists fail, the favorite rows go unused.
    auto stopArtists = std::make_shared<CancelToken>();
    auto favoritesRead = fetchFavorites(m_backend, *session);
    auto artistsRead = fetchArtists(m_backend, *session, stopArtists);
    const std::optional<QList<FavoriteRow>> favoriteRows = co_await std::move(favoritesRead);
    // The sync already fails on the favorites alone; cancelling only spares the artists request.
    if (!favoriteRows)
        stopArtists->cancel();
    const std::optional<QList<ArtistRow>> artistRows = co_await std::move(artistsRead);
    if (!self)
        co_return;

    // A stale read sets nothing, but the running count is still lowered at the end.
    if (generation != m_generation) {
        // Read for a user who is gone: neither the lists nor a message of theirs belong here.
    } else if (!favoriteRows || !artistRows) {
        setMessage(syncFailedText);
    } else {
        // The ids come from every row, including songs the catalog fails to resolve below, so
        // isFavorite stays true for them.
        QSet<QString> ids;
        for (const FavoriteRow &row : *favoriteRows)
            ids.insert(row.songID);
        setFavoriteIDs(std::move(ids));

        QList<PreferredArtist> artists;
        artists.reserve(artistRows->size());
        for (const ArtistRow &row : *artistRows)
            artists.append({row.artistID, row.name, artworkAddress(row.thumbnailURL)});
        setPreferredArtists(std::move(artists));

        // A song that was a favorite already keeps its track's id, so that a view of the list sees only
        // what changed.
        QMultiHash<QString, QUuid> knownIDs;
        // Walked from the back because QMultiHash::find returns the most recently inserted value.
        // E.g. old tracks X then Y with cloudID s: Y goes in first and X last, so the first new
        // row for s gets X and a second one gets Y.
        for (auto it = m_favorites.crbegin(); it != m_favorites.crend(); ++it) {
            if (it->cloudID)
                knownIDs.insert(*it->cloudID, it->id);
        }
        QList<Track> tracks;
        tracks.reserve(favoriteRows->size());
        for (const FavoriteRow &row : *favoriteRows) {
            // A failing resolve is caught per row, so the song is left out of the tracks and the
            // sync carries on.
            try {
                Track track = m_catalog.resolve(row.title, row.artists.value_or(QString()),
                                                artworkAddress(row.thumbnailURL), row.songID);
                if (const auto known = knownIDs.find(row.songID); known != knownIDs.end()) {
                    track.id = known.value();
                    knownIDs.erase(known);
                }
                tracks.append(std::move(track));
            } catch (const std::exception &) {
                // Still a favorite through its identifier; it just cannot be played.
                qCWarning(accountLog) << "favorite" << row.songID << "has no catalog song:" << FailureReason::current();
            }
        }
        // Locale-aware, case-insensitive title order; stable_sort keeps equal titles in the order
        // the rows arrived.
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(tracks.begin(), tracks.end(), [&collator](const Track &a, const Track &b) {
            return collator.compare(a.title, b.title) < 0;
        });
        setFavorites(std::move(tracks));
        setMessage(std::nullopt);
    }
    changeRunningSyncs(-1);
}

// Favorite changes

QCoro::Task<> CloudSyncStore::setFavorite(bool favorite, Track track, std::optional<FennSession> session)
{
    // Noted before the check, so even a call without a session bumps the generation when the user
    // changed, and stale replies are dropped.
    const quint64 generation = noteUser(session);
    // A track without a non-empty cloudID cannot be stored, and gets the same sign-in text as a
    // missing session.
    if (!session || !track.cloudID || track.cloudID->isEmpty()) {
        setMessage(signInText);
        co_return;
    }

    QPointer<CloudSyncStore> self(this);
    // Copied out because track may be moved into the list below.
    const QString cloudID = *track.cloudID;
    bool saved = false;
    if (favorite) {
        auto saving = saveFavorite(m_backend, track, cloudID, *session);
        saved = co_await std::move(saving);
    } else {
        auto deleting = deleteFavorite(m_backend, cloudID, *session);
        saved = co_await std::move(deleting);
    }
    // A change answered after the user left must not touch the next user's lists.
    if (!self || generation != m_generation)
        co_return;
    // A failed write leaves the local lists as they were.
    if (!saved) {
        setMessage(updateFailedText);
        co_return;
    }

    // Working copies, so that each setter compares against the old value and emits at most once.
    QSet<QString> ids = m_favoriteIDs;
    QList<Track> tracks = m_favorites;
    auto sameSong = [&cloudID](const Track &entry) { return entry.cloudID == cloudID; };
    if (favorite) {
        ids.insert(cloudID);
        // Saving a song that is already listed adds its id but no second track.
        if (std::none_of(tracks.cbegin(), tracks.cend(), sameSong))
            tracks.append(std::move(track));
    } else {
        ids.remove(cloudID);
        // Removes every track with that cloudID, then the message is cleared after the lists are
        // set.
        tracks.removeIf(sameSong);
    }
    setFavoriteIDs(std::move(ids));
    setFavorites(std::move(tracks));
    setMessage(std::nullopt);
}
