/*
 * Tests CloudSyncStore, which reads a signed-in user's favorites and preferred artists from the
 * backend and adds or removes single favorites there. A sync sends both reads at once and applies
 * them together only when both succeed and every row is well formed; otherwise the lists on show
 * stay as they were and one message is set. Favorites are shown sorted by title in the Spanish
 * locale set for the whole case, while favoriteIDs also counts rows that do not resolve to a
 * track. Many tests hold replies with FakeReply::untilReleased to change the session mid-request
 * and check that a late answer for an earlier session changes nothing.
 */
#include "account/CloudSyncStore.h"

#include "AccountHarness.h"
#include "PromptTry.h"
#include "TestMain.h"
#include "TestTracks.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <cstdlib>

namespace {

// The store's messages, compared as exact text: failed sync, missing session or cloud identifier,
// and failed favorite change.
const QString syncFailed = QStringLiteral("No se pudo sincronizar tu cuenta.");
const QString signIn = QStringLiteral("Inicia sesión para sincronizar favoritos.");
const QString updateFailed = QStringLiteral("No se pudo actualizar Favoritos.");
// The first user's id as it appears in the user_id filters and bodies.
const QString firstUserText = QStringLiteral("0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B");

// The refresh token is derived from the access token, so two sessions of one user differ only in
// their tokens, which the renewed-token cases rely on.
FennSession sessionOf(const QUuid &user, const QString &accessToken)
{
    return {accessToken, QStringLiteral("ref-") + accessToken, user, QStringLiteral("ana@example.mx")};
}

const FennSession first = sessionOf(AccountHarness::firstUser, QStringLiteral("acc-A"));
const FennSession second = sessionOf(AccountHarness::secondUser, QStringLiteral("acc-B"));

// A JSON reply, optionally delayed; passing FakeReply::untilReleased holds it until the test
// releases its path.
FakeReply rows(const QByteArray &json, int delayMs = 0)
{
    FakeReply reply = FakeReply::json(json);
    reply.delayMs = delayMs;
    return reply;
}

// A reply with only a status and no body.
FakeReply status(int code, int delayMs = 0)
{
    return {code, {}, {}, delayMs, false};
}

// cloudID | title | artist | artwork: what a favorite shows, its fresh id left out.
QStringList describe(const QList<Track> &tracks)
{
    QStringList lines;
    for (const Track &track : tracks) {
        // A missing cloudID or artwork prints as "-", and artwork is printed encoded, so a space
        // shows as %20.
        lines.append(QStringList{track.cloudID.value_or(QStringLiteral("-")), track.title, track.artist,
                                 track.artworkURL ? encodedUrlText(*track.artworkURL) : QStringLiteral("-")}
                         .join(QStringLiteral(" | ")));
    }
    return lines;
}

QStringList describe(const QList<PreferredArtist> &artists)
{
    QStringList lines;
    for (const PreferredArtist &artist : artists) {
        lines.append(QStringList{artist.id, artist.name,
                                 artist.artworkURL ? encodedUrlText(*artist.artworkURL) : QStringLiteral("-")}
                         .join(QStringLiteral(" | ")));
    }
    return lines;
}

// Keeps order and duplicates, so a song shown twice appears twice.
QStringList cloudIDs(const QList<Track> &tracks)
{
    QStringList ids;
    for (const Track &track : tracks)
        ids.append(track.cloudID.value_or(QStringLiteral("-")));
    return ids;
}

// The address is built from the cloud identifier, and artist and album are fixed, so tracks differ
// only in what the caller passes.
Track catalogTrack(const QString &cloudID, const QString &title, const std::optional<QUrl> &artwork = std::nullopt)
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=") + cloudID),
                      .title = title,
                      .artist = QStringLiteral("Los de Siempre"),
                      .album = QStringLiteral("YouTube Music"),
                      .artworkURL = artwork,
                      .cloudID = cloudID});
}

// Header names that the program itself sets, the network layer's own left out.
QStringList programHeaders(const RecordedRequest &request)
{
    static const QStringList transport{"host", "connection", "accept-encoding", "accept-language", "user-agent",
                                       "content-length"};
    QStringList names;
    for (const auto &header : request.headers) {
        // Names are lower-cased and the list sorted, so the comparison ignores the case and order
        // in which headers were set.
        const QString name = QString::fromLatin1(header.first).toLower();
        if (!transport.contains(name))
            names.append(name);
    }
    names.sort();
    return names;
}

// Rows the library fixture of the favorite-change tests starts from.
const QByteArray libraryRows = R"([
    {"song_id":"bbbbbbbbbb1","title":"beta","artists":"B"},
    {"song_id":"ddddddddddd","title":"Coda","artists":"D"},
    {"song_id":"aaaaaaaaaa1","title":"Alpha","artists":"A"},
    {"song_id":"ddddddddddd","title":"coda","artists":"D"},
    {"song_id":"bad id","title":"Sin video","artists":"X"}
])";

} // namespace

// Each test runs on a fresh harness and store; cleanup fails any test after which the fake backend
// reports violations.
class tst_CloudSyncStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void syncRules_data();
    void syncRules();
    void syncFailures_data();
    void syncFailures();
    void syncWithoutSession();
    void resyncKeepsEachSongsTrack();
    void favoriteAsViewsRead();
    void readsRunTogether();
    void failedFavoritesReadAbortsArtistsRead_data();
    void failedFavoritesReadAbortsArtistsRead();
    void redirectsStayWithTheBackend_data();
    void redirectsStayWithTheBackend();
    void syncingWhileAnySyncRuns();
    void requestsAsSent_data();
    void requestsAsSent();
    void setFavorite_data();
    void setFavorite();
    void setFavoriteNeedsSessionAndCloudID_data();
    void setFavoriteNeedsSessionAndCloudID();
    void lateSync_data();
    void lateSync();
    void lateFavoriteChange_data();
    void lateFavoriteChange();
    void storeGoneDuringSync();

private:
    // Syncs `first` over the given rows; the artists table stays empty unless given.
    void syncOver(const QByteArray &favorites, const QByteArray &artists = "[]");

    std::unique_ptr<AccountHarness> m_harness;
    std::unique_ptr<CloudSyncStore> m_store;
};

// Set once for the whole case, since setDefault changes the default locale for the process.
void tst_CloudSyncStore::initTestCase()
{
    // The order of titles is the user's language's.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
}

void tst_CloudSyncStore::init()
{
    m_harness = std::make_unique<AccountHarness>();
    // The catalog service is built on the harness's HTTP layer and the fake backend's
    // configuration, next to the harness client.
    m_store = std::make_unique<CloudSyncStore>(m_harness->client(),
                                               CatalogService(m_harness->http, m_harness->backend.config()));
}

void tst_CloudSyncStore::cleanup()
{
    // Guarded so that cleanup still runs when no harness exists; each test thereby gets the
    // violation check without making it itself.
    if (m_harness)
        QCOMPARE(m_harness->backend.violations(), QStringList());
    m_store.reset();
    m_harness.reset();
}

// Both replies are scripted before the sync starts, since the two reads go out together.
void tst_CloudSyncStore::syncOver(const QByteArray &favorites, const QByteArray &artists)
{
    m_harness->backend.reply(FakeBackend::favoritesRead, rows(favorites));
    m_harness->backend.reply(FakeBackend::preferredArtistsRead, rows(artists));
    QCoro::waitFor(m_store->sync(first));
}

// Each row gives the raw rows of both tables and the expected shown favorites, sorted
// favoriteIDList and shown artists.
void tst_CloudSyncStore::syncRules_data()
{
    QTest::addColumn<QByteArray>("favoriteRows");
    QTest::addColumn<QByteArray>("artistRows");
    QTest::addColumn<QStringList>("favorites");
    QTest::addColumn<QStringList>("favoriteIDs");
    QTest::addColumn<QStringList>("artists");

    QTest::newRow("empty tables") << QByteArray("[]") << QByteArray("[]") << QStringList() << QStringList()
                                  << QStringList();

    // "Alpha" and "alpha" tie in the title order, so they keep the order the backend sent them in;
    // the reversed row below shows that no second key such as the identifier breaks the tie.
    // favoriteIDList stays sorted either way.
    QTest::newRow("equal titles keep the row order")
        << QByteArray(R"([{"song_id":"bbbbbbbbbbb","title":"beta","artists":"B"},
                          {"song_id":"AAAAAAAAAAA","title":"Alpha","artists":"A1"},
                          {"song_id":"aaaaaaaaaaa","title":"alpha","artists":"A2"}])")
        << QByteArray("[]")
        << QStringList{"AAAAAAAAAAA | Alpha | A1 | -", "aaaaaaaaaaa | alpha | A2 | -", "bbbbbbbbbbb | beta | B | -"}
        << QStringList{"AAAAAAAAAAA", "aaaaaaaaaaa", "bbbbbbbbbbb"} << QStringList();
    QTest::newRow("equal titles keep the row order, reversed")
        << QByteArray(R"([{"song_id":"aaaaaaaaaaa","title":"alpha","artists":"A2"},
                          {"song_id":"bbbbbbbbbbb","title":"beta","artists":"B"},
                          {"song_id":"AAAAAAAAAAA","title":"Alpha","artists":"A1"}])")
        << QByteArray("[]")
        << QStringList{"aaaaaaaaaaa | alpha | A2 | -", "AAAAAAAAAAA | Alpha | A1 | -", "bbbbbbbbbbb | beta | B | -"}
        << QStringList{"AAAAAAAAAAA", "aaaaaaaaaaa", "bbbbbbbbbbb"} << QStringList();
    // Code-point order would give Nube, oso, zorro, Ábaco, ñu; Spanish puts ñ after n.
    QTest::newRow("Spanish order of titles")
        << QByteArray(R"([{"song_id":"id-oso00000","title":"oso","artists":"O"},
                          {"song_id":"id-enye0000","title":"ñu","artists":"N"},
                          {"song_id":"id-zorro000","title":"zorro","artists":"Z"},
                          {"song_id":"id-nube0000","title":"Nube","artists":"N"},
                          {"song_id":"id-abaco000","title":"Ábaco","artists":"A"}])")
        << QByteArray("[]")
        << QStringList{"id-abaco000 | Ábaco | A | -", "id-nube0000 | Nube | N | -", "id-enye0000 | ñu | N | -",
                       "id-oso00000 | oso | O | -", "id-zorro000 | zorro | Z | -"}
        << QStringList{"id-abaco000", "id-enye0000", "id-nube0000", "id-oso00000", "id-zorro000"} << QStringList();

    // A missing or null artists field shows as "Artista desconocido"; a thumbnail is kept only
    // when it is an absolute address, so "no es una dirección" and the one without a scheme show
    // "-". Among the artists the encoded %20 address stays while the one with a raw space is
    // dropped, and a row with no thumbnail_url key is accepted.
    QTest::newRow("missing artists, unusable thumbnails")
        << QByteArray(R"([{"song_id":"s1111111111","title":"a","thumbnail_url":"https://i.ytimg.com/vi/s1/hq.jpg"},
                          {"song_id":"s2222222222","title":"b","artists":null,"thumbnail_url":null},
                          {"song_id":"s3333333333","title":"c","artists":"C","thumbnail_url":"no es una dirección"},
                          {"song_id":"s4444444444","title":"d","artists":"D",
                           "thumbnail_url":"i.ytimg.com/vi/s4.jpg"}])")
        << QByteArray(R"([{"artist_id":"UCz","name":"Zoé","thumbnail_url":"https://i.ytimg.com/a%20z.jpg"},
                          {"artist_id":"UCa","name":"Ana","thumbnail_url":null},
                          {"artist_id":"UCe","name":"Eva","thumbnail_url":"https://i.ytimg.com/e e.jpg"},
                          {"artist_id":"UCm","name":"Mon","thumbnail_url":"sin esquema"},
                          {"artist_id":"UCb","name":"Bea"}])")
        << QStringList{"s1111111111 | a | Artista desconocido | https://i.ytimg.com/vi/s1/hq.jpg",
                       "s2222222222 | b | Artista desconocido | -", "s3333333333 | c | C | -",
                       "s4444444444 | d | D | -"}
        << QStringList{"s1111111111", "s2222222222", "s3333333333", "s4444444444"}
        // The backend's order, not sorted by name.
        << QStringList{"UCz | Zoé | https://i.ytimg.com/a%20z.jpg", "UCa | Ana | -", "UCe | Eva | -", "UCm | Mon | -",
                       "UCb | Bea | -"};

    // Rows whose song_id makes no track, "bad id" and the empty one, are left off the shown list
    // yet still counted in favoriteIDs, where the empty id sorts first.
    QTest::newRow("rows that do not resolve still count")
        << QByteArray(R"([{"song_id":"bad id","title":"Roto","artists":"R"},
                          {"song_id":"","title":"Vacío","artists":"V"},
                          {"song_id":"ok000000000","title":"Bien","artists":"B"}])")
        << QByteArray("[]") << QStringList{"ok000000000 | Bien | B | -"} << QStringList{"", "bad id", "ok000000000"}
        << QStringList();
}

void tst_CloudSyncStore::syncRules()
{
    QFETCH(QByteArray, favoriteRows);
    QFETCH(QByteArray, artistRows);
    QFETCH(QStringList, favorites);
    QFETCH(QStringList, favoriteIDs);
    QFETCH(QStringList, artists);

    // An earlier failure, which the success clears.
    m_harness->backend.reply(FakeBackend::favoritesRead, status(500));
    QCoro::waitFor(m_store->sync(first));
    // The failure message set here is what the successful sync must clear.
    QCOMPARE(m_store->message(), std::optional<QString>(syncFailed));

    syncOver(favoriteRows, artistRows);

    QCOMPARE(describe(m_store->favorites()), favorites);
    QCOMPARE(m_store->favoriteIDList(), favoriteIDs);
    QCOMPARE(describe(m_store->preferredArtists()), artists);
    QCOMPARE(m_store->message(), std::nullopt);
    QVERIFY(!m_store->syncing());
    // Only this direction holds: favoriteIDs may hold ids whose rows show no track.
    for (const Track &track : m_store->favorites())
        QVERIFY(m_store->favoriteIDs().contains(*track.cloudID));

    // As the views read them.
    QCOMPARE(m_store->property("favoriteIDs").toStringList(), favoriteIDs);
    QCOMPARE(m_store->property("message").toString(), QString());
    QCOMPARE(m_store->property("hasMessage").toBool(), false);
    // The favorites and preferredArtists properties are list models, whose contents must match the
    // plain lists.
    QCOMPARE(describe(m_store->property("favorites").value<TrackListModel *>()->tracks()), favorites);
    QCOMPARE(describe(m_store->property("preferredArtists").value<PreferredArtistListModel *>()->artists()), artists);
}

// Each row spoils one table, through its status, its connection, its body or one row, while the
// other table gets a valid answer unlike the rows already on show.
void tst_CloudSyncStore::syncFailures_data()
{
    QTest::addColumn<FakeReply>("favoritesReply");
    QTest::addColumn<FakeReply>("artistsReply");

    // Well after the other table's immediate failure, which the in-process fake gives within a millisecond or two.
    constexpr int slowMs = 40;
    // Rows unlike those already on show, so that a half-applied sync shows.
    const FakeReply newFavorites = rows(R"([{"song_id":"nnnnnnnnnnn","title":"Nueva","artists":"N"}])");
    const FakeReply newArtists = rows(R"([{"artist_id":"UCnew","name":"Nuevo"}])");

    QTest::newRow("favorites 500") << status(500) << newArtists;
    // A 300 with no location is a failure too: only 2xx succeeds.
    QTest::newRow("favorites 300") << status(300) << newArtists;
    QTest::newRow("favorites 401") << FakeBackend::error(401, "message", "JWT expired") << newArtists;
    QTest::newRow("favorites dropped") << FakeReply::dropped() << newArtists;
    // Favorites fail at once while the artists' empty but valid answer arrives later; applying it
    // alone would empty the artists on show.
    QTest::newRow("favorites fail fast, artists slow") << status(503) << rows("[]", slowMs);
    QTest::newRow("artists 500") << newFavorites << status(500);
    QTest::newRow("artists 404") << newFavorites << FakeBackend::error(404, "message", "no table");
    QTest::newRow("artists dropped") << newFavorites << FakeReply::dropped();
    QTest::newRow("artists fail, favorites slow") << rows("[]", slowMs) << status(502);
    // Bodies that are not an array of row objects fail the whole sync, as do the rows below that
    // lack a required field or hold one with the wrong JSON type.
    QTest::newRow("favorites not JSON") << rows("<html>") << newArtists;
    QTest::newRow("favorites an object") << rows(R"({"song_id":"x","title":"y"})") << newArtists;
    QTest::newRow("favorites hold a number") << rows("[1]") << newArtists;
    QTest::newRow("favorite without title") << rows(R"([{"song_id":"nnnnnnnnnnn","artists":"N"}])") << newArtists;
    QTest::newRow("favorite with null song_id") << rows(R"([{"song_id":null,"title":"Nueva"}])") << newArtists;
    QTest::newRow("favorite with numeric artists")
        << rows(R"([{"song_id":"nnnnnnnnnnn","title":"Nueva","artists":7}])") << newArtists;
    QTest::newRow("artist without name") << newFavorites << rows(R"([{"artist_id":"UCnew"}])");
    QTest::newRow("artist without artist_id") << newFavorites << rows(R"([{"name":"Nuevo"}])");
    QTest::newRow("artist with numeric thumbnail")
        << newFavorites << rows(R"([{"artist_id":"UCnew","name":"Nuevo","thumbnail_url":3}])");
}

void tst_CloudSyncStore::syncFailures()
{
    QFETCH(FakeReply, favoritesReply);
    QFETCH(FakeReply, artistsReply);

    // Of libraryRows' five rows four tracks show: "bad id" makes none, and the two "ddddddddddd"
    // rows show twice.
    syncOver(libraryRows, R"([{"artist_id":"UCold","name":"Viejo"}])");
    const QList<Track> favorites = m_store->favorites();
    const QSet<QString> ids = m_store->favoriteIDs();
    const QList<PreferredArtist> artists = m_store->preferredArtists();
    QCOMPARE(favorites.size(), 4);
    // Clears the first sync's requests so the counts below see only the failing one.
    m_harness->backend.reset();

    m_harness->backend.reply(FakeBackend::favoritesRead, favoritesReply);
    m_harness->backend.reply(FakeBackend::preferredArtistsRead, artistsReply);
    QCoro::waitFor(m_store->sync(first));

    QCOMPARE(m_store->message(), std::optional<QString>(syncFailed));
    QCOMPARE(m_store->favorites(), favorites);
    QCOMPARE(m_store->favoriteIDs(), ids);
    // Nothing is half-applied: both lists and the id set are as they were before the failing sync.
    QCOMPARE(m_store->preferredArtists(), artists);
    QVERIFY(!m_store->syncing());
    // Both tables are read whatever happens to the other (the network layer sends a request whose
    // connection dropped once more).
    QVERIFY(m_harness->backend.count(FakeBackend::favoritesRead) >= 1);
    QVERIFY(m_harness->backend.count(FakeBackend::preferredArtistsRead) >= 1);
    // At most four: each of the two reads, sent once more at most after a drop.
    QVERIFY(m_harness->backend.requests().size() <= 4);
}

// A sync without a session empties the store and its message at once, sending nothing and never
// entering the syncing state.
void tst_CloudSyncStore::syncWithoutSession()
{
    syncOver(libraryRows, R"([{"artist_id":"UCold","name":"Viejo"}])");
    // A failed sync first, so that a message exists for the session-less sync to clear.
    m_harness->backend.reply(FakeBackend::favoritesRead, status(500));
    QCoro::waitFor(m_store->sync(first));
    QVERIFY(!m_store->favorites().isEmpty());
    QVERIFY(!m_store->preferredArtists().isEmpty());
    QVERIFY(m_store->message());
    m_harness->backend.reset();
    QSignalSpy syncing(m_store.get(), &CloudSyncStore::syncingChanged);

    QCoro::waitFor(m_store->sync(std::nullopt));

    QVERIFY(m_store->favorites().isEmpty());
    QVERIFY(m_store->preferredArtists().isEmpty());
    QVERIFY(m_store->favoriteIDs().isEmpty());
    QCOMPARE(m_store->message(), std::nullopt);
    QVERIFY(!m_store->syncing());
    // No syncingChanged at all: the session-less path does not pass through syncing.
    QCOMPARE(syncing.count(), 0);
    QVERIFY(m_harness->backend.requests().isEmpty());
}

// A resync reuses each song's track and its id, so views get row-level changes instead of a reset.
void tst_CloudSyncStore::resyncKeepsEachSongsTrack()
{
    syncOver(libraryRows);
    const QList<Track> before = m_store->favorites();
    QSignalSpy changed(m_store.get(), &CloudSyncStore::favoritesChanged);
    QSignalSpy inserted(m_store->favoriteModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_store->favoriteModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(m_store->favoriteModel(), &QAbstractItemModel::modelReset);

    // The same rows again: the same tracks, ids included, and nothing to announce.
    syncOver(libraryRows);
    QCOMPARE(m_store->favorites(), before);
    // Identical rows emit no favoritesChanged.
    QCOMPARE(changed.count(), 0);

    // One song gone, one new: the others keep their tracks (the repeated song both of its own), so a view
    // sees one removal and one insertion.
    syncOver(R"([
        {"song_id":"ddddddddddd","title":"Coda","artists":"D"},
        {"song_id":"ccccccccccc","title":"Nueva","artists":"C"},
        {"song_id":"aaaaaaaaaa1","title":"Alpha","artists":"A"},
        {"song_id":"ddddddddddd","title":"coda","artists":"D"}
    ])");
    // Sorted by title: Alpha, Coda, coda, Nueva, with "Coda" before "coda" because the tie keeps
    // the row order.
    QCOMPARE(cloudIDs(m_store->favorites()),
             (QStringList{"aaaaaaaaaa1", "ddddddddddd", "ddddddddddd", "ccccccccccc"}));
    // Maps each cloud identifier to the track ids it had, so reuse can be checked; the repeated
    // song's two ids are compared as a set, since either may land in either place.
    QHash<QString, QList<QUuid>> idsBefore;
    for (const Track &track : before)
        idsBefore[*track.cloudID].append(track.id);
    QCOMPARE(m_store->favorites().at(0).id, idsBefore.value("aaaaaaaaaa1").value(0));
    QCOMPARE((QSet<QUuid>{m_store->favorites().at(1).id, m_store->favorites().at(2).id}),
             QSet<QUuid>(idsBefore.value("ddddddddddd").cbegin(), idsBefore.value("ddddddddddd").cend()));
    // "bbbbbbbbbb1" gone is the one removal and "ccccccccccc" the one insertion.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(reset.count(), 0);
    // Afterwards the model holds exactly the store's list.
    QCOMPARE(m_store->favoriteModel()->tracks(), m_store->favorites());
}

void tst_CloudSyncStore::favoriteAsViewsRead()
{
    syncOver(libraryRows);
    // isFavorite answers by cloud identifier from the synced set.
    QVERIFY(m_store->isFavorite(QStringLiteral("aaaaaaaaaa1")));
    QVERIFY(!m_store->isFavorite(QStringLiteral("eeeeeeeeeee")));

    // Without a session nothing is sent, and the message reaches the properties views bind to.
    const Track song = catalogTrack(QStringLiteral("eeeeeeeeeee"), QStringLiteral("Otra"));
    m_harness->backend.reset();
    // No session is passed, so nothing is sent and the signIn message is set.
    QCoro::waitFor(m_store->setFavorite(true, song, std::nullopt));
    QCOMPARE(m_store->property("message").toString(), signIn);
    QVERIFY(m_store->property("hasMessage").toBool());
    QVERIFY(m_harness->backend.requests().isEmpty());

    m_harness->backend.reply(FakeBackend::favoritesUpsert, status(201));
    // A 201 makes the song a favorite, appends the caller's track as given and clears the message.
    QCoro::waitFor(m_store->setFavorite(true, song, first));
    QVERIFY(m_store->isFavorite(QStringLiteral("eeeeeeeeeee")));
    QCOMPARE(m_store->favorites().last(), song);
    QVERIFY(!m_store->property("hasMessage").toBool());
}

// Both reads are held at the fake server, so the sync can finish only if both were sent before
// either was answered.
void tst_CloudSyncStore::readsRunTogether()
{
    FakeHttpServer &server = m_harness->backend.server();
    m_harness->backend.reply(FakeBackend::favoritesRead,
                             rows(R"([{"song_id":"s1111111111","title":"Uno","artists":"U"}])", FakeReply::untilReleased));
    m_harness->backend.reply(FakeBackend::preferredArtistsRead,
                             rows(R"([{"artist_id":"UC1","name":"Una"}])", FakeReply::untilReleased));

    auto syncing = m_store->sync(first);
    // One after the other would leave the second read unsent while the first waits for its answer.
    ZZ_TRY_COMPARE(server.waiting(QStringLiteral("/rest/v1/favorites")) + server.waiting(QStringLiteral("/rest/v1/preferred_artists")), 2);
    server.release(QStringLiteral("/rest/v1/favorites"));
    server.release(QStringLiteral("/rest/v1/preferred_artists"));
    QCoro::waitFor(std::move(syncing));

    QCOMPARE(describe(m_store->favorites()), QStringList{"s1111111111 | Uno | U | -"});
    QCOMPARE(describe(m_store->preferredArtists()), QStringList{"UC1 | Una | -"});
}

// Favorites fail through a status, a dropped connection or a body that is an object instead of
// rows.
void tst_CloudSyncStore::failedFavoritesReadAbortsArtistsRead_data()
{
    QTest::addColumn<FakeReply>("favoritesReply");

    QTest::newRow("favorites 500") << status(500);
    QTest::newRow("favorites dropped") << FakeReply::dropped();
    QTest::newRow("favorites not rows") << rows(R"({"song_id":"x"})");
}

void tst_CloudSyncStore::failedFavoritesReadAbortsArtistsRead()
{
    QFETCH(FakeReply, favoritesReply);
    syncOver(libraryRows, R"([{"artist_id":"UCold","name":"Viejo"}])");
    const QList<PreferredArtist> artists = m_store->preferredArtists();
    m_harness->backend.reset();
    // Far beyond the sync's own time-out: only an abort ends this read in time.
    constexpr int artistsDelay = 60000;
    // The artists delay must exceed the harness time-out, so a sync that ends in time cannot have
    // waited for that reply.
    QVERIFY(m_harness->timeout.count() < artistsDelay);
    m_harness->backend.reply(FakeBackend::favoritesRead, favoritesReply);
    m_harness->backend.reply(FakeBackend::preferredArtistsRead,
                             rows(R"([{"artist_id":"UCnew","name":"Nuevo"}])", artistsDelay));

    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(m_store->sync(first));
    const qint64 took = clock.elapsed();

    // Under half the time-out, so neither the sixty-second reply nor the time-out ended the sync;
    // the elapsed milliseconds are printed on failure.
    QVERIFY2(took < m_harness->timeout.count() / 2, qPrintable(QString::number(took)));
    QCOMPARE(m_store->message(), std::optional<QString>(syncFailed));
    QCOMPARE(m_store->preferredArtists(), artists);
    QVERIFY(!m_store->syncing());
    // Aborted once, not sent again.
    QCOMPARE(m_harness->backend.count(FakeBackend::preferredArtistsRead), 1);
    // The client closed the artists read's connection before its answer.
    ZZ_TRY_COMPARE(m_harness->backend.server().abandoned().size(), 1);
    // The abandoned request is the artists read.
    QCOMPARE(m_harness->backend.server().abandoned().first().path, QStringLiteral("/rest/v1/preferred_artists"));
}

void tst_CloudSyncStore::redirectsStayWithTheBackend_data()
{
    QTest::addColumn<bool>("elsewhere");

    QTest::newRow("within the backend") << false;
    QTest::newRow("to another host") << true;
}

// The other server answers anything with an empty array, so a followed cross-host redirect would
// succeed and show up in its requests.
void tst_CloudSyncStore::redirectsStayWithTheBackend()
{
    QFETCH(bool, elsewhere);
    FakeHttpServer other;
    other.setFallback([](const RecordedRequest &) { return FakeReply::json("[]"); });
    // The same address the favorites read uses, so a same-host redirect comes back to
    // favoritesRead and gets the second scripted reply.
    const QString favoritesAddress = m_harness->backend.origin()
        + QStringLiteral("/rest/v1/favorites?select=song_id,title,artists,thumbnail_url&user_id=eq.") + firstUserText;
    const QString target = elsewhere ? other.origin() + QStringLiteral("/rest/v1/favorites") : favoritesAddress;
    m_harness->backend.replySequence(FakeBackend::favoritesRead,
                                     {{302, {{"Location", target.toUtf8()}}, {}, 0, false},
                                      rows(R"([{"song_id":"s1111111111","title":"Uno","artists":"U"}])")});

    QCoro::waitFor(m_store->sync(first));

    if (elsewhere) {
        // The key and the token never reach the other host.
        QVERIFY(other.requests().isEmpty());
        // Refusing the cross-host redirect fails the sync, which then shows no favorites.
        QCOMPARE(m_store->message(), std::optional<QString>(syncFailed));
        QVERIFY(m_store->favorites().isEmpty());
    } else {
        // The redirect was followed to the second answer. Qt sends a request once more by itself when a kept-alive
        // connection drops before its answer, so under load a third read can arrive.
        QVERIFY(m_harness->backend.count(FakeBackend::favoritesRead) >= 2);
        QCOMPARE(m_store->message(), std::nullopt);
        QCOMPARE(describe(m_store->favorites()), QStringList{"s1111111111 | Uno | U | -"});
    }
}

// syncing turns true with the first running sync and false only when the last one ends, so
// overlapping syncs give two changes, not four.
void tst_CloudSyncStore::syncingWhileAnySyncRuns()
{
    QSignalSpy changes(m_store.get(), &CloudSyncStore::syncingChanged);
    // The first read of each table is held; the second sync gets immediate answers.
    m_harness->backend.replySequence(FakeBackend::favoritesRead, {rows("[]", FakeReply::untilReleased), rows("[]")});
    m_harness->backend.replySequence(FakeBackend::preferredArtistsRead, {rows("[]", FakeReply::untilReleased), rows("[]")});

    auto slow = m_store->sync(first);
    QVERIFY(m_store->syncing());
    ZZ_TRY_COMPARE(m_harness->backend.requests().size(), 2);
    // The second sync finishes while the first is still held.
    QCoro::waitFor(m_store->sync(first));
    // The slow one still runs.
    QVERIFY(m_store->syncing());
    m_harness->backend.server().release(FakeBackend::favoritesRead.path);
    m_harness->backend.server().release(FakeBackend::preferredArtistsRead.path);
    QCoro::waitFor(std::move(slow));
    QVERIFY(!m_store->syncing());
    QCOMPARE(changes.count(), 2);
}

// headers lists the header names the program sets, lower-cased and sorted as programHeaders gives
// them; an empty body means none is sent.
void tst_CloudSyncStore::requestsAsSent_data()
{
    QTest::addColumn<int>("operation"); // 0 sync, 1 add, 2 remove
    QTest::addColumn<Track>("track");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("rawQuery");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QByteArray>("body");

    // Reads and deletes carry only the key and the token; upserts add the JSON content type and
    // the merge preference.
    const QStringList read{"apikey", "authorization"};
    const QStringList upsert{"apikey", "authorization", "content-type", "prefer"};
    // A title with an accent and an ampersand, which the JSON body must carry as text.
    const Track plain = catalogTrack("dQw4w9WgXcQ", "Canción & más");
    const Track drawn = catalogTrack("dQw4w9WgXcQ", "Canción & más",
                                     QUrl(QStringLiteral("https://lh3.googleusercontent.com/a b=w544-h544")));

    QTest::newRow("favorites read") << 0 << plain << QByteArray("GET") << "/rest/v1/favorites"
                                    << ("select=song_id,title,artists,thumbnail_url&user_id=eq."
                                        + firstUserText.toUtf8())
                                    << read << QByteArray();
    // Artists are asked for by weight and then by added_at, both descending; the store keeps that
    // order, as syncRules shows.
    QTest::newRow("preferred artists read")
        << 0 << plain << QByteArray("GET") << "/rest/v1/preferred_artists"
        << ("select=artist_id,name,thumbnail_url&user_id=eq." + firstUserText.toUtf8()
            + "&order=weight.desc,added_at.desc")
        << read << QByteArray();
    // Without artwork the thumbnail_url key is left out of the row.
    QTest::newRow("add without artwork")
        << 1 << plain << QByteArray("POST") << "/rest/v1/favorites" << QByteArray("on_conflict=user_id,song_id")
        << upsert
        << QByteArray(R"([{"user_id":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B","song_id":"dQw4w9WgXcQ",)"
                      R"("title":"Canción & más","artists":"Los de Siempre"}])");
    // The artwork's space is sent as %20.
    QTest::newRow("add with artwork")
        << 1 << drawn << QByteArray("POST") << "/rest/v1/favorites" << QByteArray("on_conflict=user_id,song_id")
        << upsert
        << QByteArray(R"([{"user_id":"0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B","song_id":"dQw4w9WgXcQ",)"
                      R"("title":"Canción & más","artists":"Los de Siempre",)"
                      R"("thumbnail_url":"https://lh3.googleusercontent.com/a%20b=w544-h544"}])");
    // Removal filters by user and song and sends no body.
    QTest::newRow("remove") << 2 << drawn << QByteArray("DELETE") << "/rest/v1/favorites"
                            << ("user_id=eq." + firstUserText.toUtf8() + "&song_id=eq.dQw4w9WgXcQ") << read
                            << QByteArray();
    // Characters that would split or change a query value are percent-encoded: a&b=c+d becomes
    // a%26b%3Dc%2Bd, one song_id filter.
    QTest::newRow("remove, identifier encoded")
        << 2 << catalogTrack("a&b=c+d", "Raro") << QByteArray("DELETE") << "/rest/v1/favorites"
        << ("user_id=eq." + firstUserText.toUtf8() + "&song_id=eq.a%26b%3Dc%2Bd") << read << QByteArray();
}

void tst_CloudSyncStore::requestsAsSent()
{
    QFETCH(int, operation);
    QFETCH(Track, track);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, rawQuery);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, body);

    // operation 0 syncs; 1 and 2 call setFavorite with true and false.
    if (operation == 0)
        QCoro::waitFor(m_store->sync(first));
    else
        QCoro::waitFor(m_store->setFavorite(operation == 1, track, first));

    QList<RecordedRequest> sent;
    // A sync sends two requests, so the one under test is picked by method and path.
    for (const RecordedRequest &request : m_harness->backend.requests()) {
        if (request.method == method && request.path == path)
            sent.append(request);
    }
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &request = sent.first();
    QCOMPARE(request.rawQuery, rawQuery);
    QCOMPARE(programHeaders(request), headers);
    QCOMPARE(request.header("apikey"), FakeBackend::key.toUtf8());
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer acc-A"));
    // Requests without a body must send none; the ones with a body must carry a JSON array.
    if (body.isEmpty()) {
        QVERIFY(request.body.isEmpty());
    } else {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Prefer"), QByteArray("resolution=merge-duplicates"));
        const QJsonDocument sentBody = QJsonDocument::fromJson(request.body);
        QVERIFY(sentBody.isArray());
        QCOMPARE(sentBody, QJsonDocument::fromJson(body));
    }
}

// Rows give the change, its reply and the expected shown favorites by cloudID, the sorted ids and
// the message, starting from libraryRows.
void tst_CloudSyncStore::setFavorite_data()
{
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("cloudID");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QStringList>("favorites"); // by cloudID, in order
    QTest::addColumn<QStringList>("favoriteIDs");
    QTest::addColumn<QString>("message"); // empty: none

    // libraryRows shown sorted by title: Alpha, beta, Coda, coda; "bad id" shows no track but is
    // counted.
    const QStringList before{"aaaaaaaaaa1", "bbbbbbbbbb1", "ddddddddddd", "ddddddddddd"};
    const QStringList beforeIDs{"aaaaaaaaaa1", "bad id", "bbbbbbbbbb1", "ddddddddddd"};

    // "Aa…" would sort first: an added song waits at the end for the next sync.
    QTest::newRow("add, 201") << true << "nnnnnnnnnn1" << status(201) << (before + QStringList{"nnnnnnnnnn1"})
                              << QStringList{"aaaaaaaaaa1", "bad id", "bbbbbbbbbb1", "ddddddddddd", "nnnnnnnnnn1"}
                              << QString();
    QTest::newRow("add, 204") << true << "nnnnnnnnnn1" << status(204) << (before + QStringList{"nnnnnnnnnn1"})
                              << QStringList{"aaaaaaaaaa1", "bad id", "bbbbbbbbbb1", "ddddddddddd", "nnnnnnnnnn1"}
                              << QString();
    // 299 is still success.
    QTest::newRow("add, 299") << true << "nnnnnnnnnn1" << status(299) << (before + QStringList{"nnnnnnnnnn1"})
                              << QStringList{"aaaaaaaaaa1", "bad id", "bbbbbbbbbb1", "ddddddddddd", "nnnnnnnnnn1"}
                              << QString();
    // Adding a song already shown adds no second copy.
    QTest::newRow("add one already shown") << true << "ddddddddddd" << status(201) << before << beforeIDs
                                           << QString();
    // A counted song without a shown track gets the caller's track appended; the id set already
    // holds it.
    QTest::newRow("add one counted but not shown")
        << true << "bad id" << status(201) << (before + QStringList{"bad id"}) << beforeIDs << QString();
    // Any failure leaves both lists as they were and sets updateFailed.
    QTest::newRow("add, 300") << true << "nnnnnnnnnn1" << status(300) << before << beforeIDs << updateFailed;
    QTest::newRow("add, 409") << true << "nnnnnnnnnn1" << FakeBackend::error(409, "message", "duplicate") << before
                              << beforeIDs << updateFailed;
    QTest::newRow("add, dropped") << true << "nnnnnnnnnn1" << FakeReply::dropped() << before << beforeIDs
                                  << updateFailed;

    // Removal drops every shown track with that identifier, both copies here, and the id.
    QTest::newRow("remove duplicates, 204") << false << "ddddddddddd" << status(204)
                                            << QStringList{"aaaaaaaaaa1", "bbbbbbbbbb1"}
                                            << QStringList{"aaaaaaaaaa1", "bad id", "bbbbbbbbbb1"} << QString();
    // A 200 with an empty array is success too.
    QTest::newRow("remove, 200") << false << "aaaaaaaaaa1" << rows("[]")
                                 << QStringList{"bbbbbbbbbb1", "ddddddddddd", "ddddddddddd"}
                                 << QStringList{"bad id", "bbbbbbbbbb1", "ddddddddddd"} << QString();
    // Removing the counted but unshown song changes only the id set.
    QTest::newRow("remove one counted but not shown")
        << false << "bad id" << status(204) << before << QStringList{"aaaaaaaaaa1", "bbbbbbbbbb1", "ddddddddddd"}
        << QString();
    // Removing a song the user never saved still succeeds quietly.
    QTest::newRow("remove one never saved") << false << "zzzzzzzzzzz" << status(204) << before << beforeIDs
                                            << QString();
    // A 404 on delete is a failure like any other non-2xx status.
    QTest::newRow("remove, 404") << false << "ddddddddddd" << FakeBackend::error(404, "message", "gone") << before
                                 << beforeIDs << updateFailed;
    QTest::newRow("remove, 500") << false << "ddddddddddd" << status(500) << before << beforeIDs << updateFailed;
    QTest::newRow("remove, dropped") << false << "ddddddddddd" << FakeReply::dropped() << before << beforeIDs
                                     << updateFailed;
}

void tst_CloudSyncStore::setFavorite()
{
    QFETCH(bool, favorite);
    QFETCH(QString, cloudID);
    QFETCH(FakeReply, reply);
    QFETCH(QStringList, favorites);
    QFETCH(QStringList, favoriteIDs);
    QFETCH(QString, message);

    syncOver(libraryRows);
    // The starting list; title order ignores case, so "beta" comes after "Alpha" and before
    // "Coda".
    QCOMPARE(cloudIDs(m_store->favorites()), (QStringList{"aaaaaaaaaa1", "bbbbbbbbbb1", "ddddddddddd", "ddddddddddd"}));
    const QList<Track> before = m_store->favorites();
    // An earlier message, which a success clears.
    QCoro::waitFor(m_store->setFavorite(true, catalogTrack("x0000000000", "x"), std::nullopt));
    QCOMPARE(m_store->message(), std::optional<QString>(signIn));
    // Clears the setup's requests, so every recorded request below belongs to this change.
    m_harness->backend.reset();

    const FakeBackendCall &call = favorite ? FakeBackend::favoritesUpsert : FakeBackend::favoritesDelete;
    m_harness->backend.reply(call, reply);
    // The title "Aa primero" would sort first, so an added track at the end shows that adding does
    // not re-sort.
    const Track track = catalogTrack(cloudID, QStringLiteral("Aa primero"));
    QCoro::waitFor(m_store->setFavorite(favorite, track, first));

    // The network layer sends a request whose connection dropped once more; the store itself never.
    QCOMPARE(m_harness->backend.count(call), m_harness->backend.requests().size());
    // A dropped connection may be sent again by the network layer, so only a lower bound holds.
    if (reply.dropConnection)
        QVERIFY(m_harness->backend.count(call) >= 1);
    else
        QCOMPARE(m_harness->backend.count(call), 1);
    QCOMPARE(cloudIDs(m_store->favorites()), favorites);
    QCOMPARE(m_store->favoriteIDList(), favoriteIDs);
    QCOMPARE(m_store->message(), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    // Tracks that stay are the same values; an added one is the caller's track itself.
    for (const Track &shown : m_store->favorites())
        QVERIFY(before.contains(shown) || shown == track);
}

// Every row must be refused before any request: no session, or a track without a usable cloud
// identifier.
void tst_CloudSyncStore::setFavoriteNeedsSessionAndCloudID_data()
{
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<Track>("track");

    const Track catalog = catalogTrack("nnnnnnnnnn1", "Nueva");
    Track local{.id = QUuid::createUuid(),
                .url = QUrl::fromLocalFile(QStringLiteral("/home/ana/Música/Canción.mp3")),
                .title = QStringLiteral("Canción"),
                .artist = QStringLiteral("Archivo local"),
                .album = QString()};
    // An empty cloud identifier is refused like a missing one.
    Track emptyID = catalog;
    emptyID.cloudID = QString();
    // Copied from the local track, so it has no cloud identifier either, only a remote address and
    // the preview flag.
    Track preview = local;
    preview.url = QUrl(QStringLiteral("https://audio-ssl.itunes.apple.com/p.m4a"));
    preview.isPreview = true;

    QTest::newRow("add, no session") << true << false << catalog;
    QTest::newRow("remove, no session") << false << false << catalog;
    QTest::newRow("add local file") << true << true << local;
    QTest::newRow("add preview") << true << true << preview;
    QTest::newRow("add empty cloud identifier") << true << true << emptyID;
    QTest::newRow("remove local file") << false << true << local;
    QTest::newRow("remove empty cloud identifier") << false << true << emptyID;
}

void tst_CloudSyncStore::setFavoriteNeedsSessionAndCloudID()
{
    QFETCH(bool, favorite);
    QFETCH(bool, withSession);
    QFETCH(Track, track);

    syncOver(libraryRows);
    const QList<Track> favorites = m_store->favorites();
    const QSet<QString> ids = m_store->favoriteIDs();
    m_harness->backend.reset();

    QCoro::waitFor(m_store->setFavorite(favorite, track, withSession ? std::optional(first) : std::nullopt));

    // The refusal gives the signIn message even when a session was passed.
    QCOMPARE(m_store->message(), std::optional<QString>(signIn));
    QVERIFY(m_harness->backend.requests().isEmpty());
    QCOMPARE(m_store->favorites(), favorites);
    QCOMPARE(m_store->favoriteIDs(), ids);
}

// meanwhile lists, comma-separated, the syncs made while the first sync's reads are held.
void tst_CloudSyncStore::lateSync_data()
{
    QTest::addColumn<FakeReply>("lateFavorites");
    QTest::addColumn<QString>("meanwhile"); // calls made while the first sync waits
    QTest::addColumn<QStringList>("favorites");
    QTest::addColumn<QStringList>("artists");

    const FakeReply lateRows = rows(R"([{"song_id":"late0000001","title":"Tarde","artists":"T"}])", FakeReply::untilReleased);
    // After sign-out the late answer is dropped and the lists stay empty.
    QTest::newRow("signed out") << lateRows << "out" << QStringList() << QStringList();
    // A late failure sets no message either.
    QTest::newRow("failing, signed out") << status(500, FakeReply::untilReleased) << "out" << QStringList() << QStringList();
    // The late answer belongs to the first user and is dropped; the second user's rows, the second
    // reply of each sequence, stay.
    QTest::newRow("another user") << lateRows << "other" << QStringList{"next0000001 | Luego | L | -"}
                                  << QStringList{"UCnext | Siguiente | -"};
    // Back in as the same user with the same tokens, the late answer still belongs to a sync from
    // before the sign-out and is dropped.
    QTest::newRow("signed out and back in") << lateRows << "out,again" << QStringList{"next0000001 | Luego | L | -"}
                                            << QStringList{"UCnext | Siguiente | -"};
    // A renewed token is the same user: nothing is dropped, the last answer wins.
    QTest::newRow("same user, new token") << lateRows << "renewed" << QStringList{"late0000001 | Tarde | T | -"}
                                          << QStringList{"UClate | Tardío | -"};
}

void tst_CloudSyncStore::lateSync()
{
    QFETCH(FakeReply, lateFavorites);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, favorites);
    QFETCH(QStringList, artists);

    // Held the same way as the favorites, by copying their delay.
    FakeReply lateArtists = rows(R"([{"artist_id":"UClate","name":"Tardío"}])", lateFavorites.delayMs);
    const FakeReply nextRows = rows(R"([{"song_id":"next0000001","title":"Luego","artists":"L"}])");
    // The first reply of each sequence goes to the late sync, the second to any sync made
    // meanwhile.
    m_harness->backend.replySequence(FakeBackend::favoritesRead, {lateFavorites, nextRows});
    m_harness->backend.replySequence(FakeBackend::preferredArtistsRead,
                                     {lateArtists, rows(R"([{"artist_id":"UCnext","name":"Siguiente"}])")});

    auto late = m_store->sync(first);
    // Both late reads must be at the server before the meanwhile syncs run.
    ZZ_TRY_COMPARE(m_harness->backend.requests().size(), 2);
    for (const QString &step : meanwhile.split(u',')) {
        if (step == QLatin1String("out"))
            QCoro::waitFor(m_store->sync(std::nullopt));
        else if (step == QLatin1String("other"))
            QCoro::waitFor(m_store->sync(second));
        else if (step == QLatin1String("again"))
            QCoro::waitFor(m_store->sync(first));
        else if (step == QLatin1String("renewed"))
            QCoro::waitFor(m_store->sync(sessionOf(AccountHarness::firstUser, QStringLiteral("acc-A2"))));
    }
    // The late sync still counts as running.
    QVERIFY(m_store->syncing());
    m_harness->backend.server().release(FakeBackend::favoritesRead.path);
    m_harness->backend.server().release(FakeBackend::preferredArtistsRead.path);
    QCoro::waitFor(std::move(late));

    QCOMPARE(describe(m_store->favorites()), favorites);
    QCOMPARE(describe(m_store->preferredArtists()), artists);
    // No ids from a dropped answer linger in the set.
    QCOMPARE(m_store->favoriteIDs().size(), favorites.size());
    QCOMPARE(m_store->message(), std::nullopt);
    QVERIFY(!m_store->syncing());
}

// Each row changes one favorite of the first user while the change is held, runs one sync, then
// releases the change.
void tst_CloudSyncStore::lateFavoriteChange_data()
{
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("cloudID");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("meanwhile"); // "out", "other" or "same": the sync made while the change waits
    QTest::addColumn<QStringList>("favorites");
    QTest::addColumn<QStringList>("favoriteIDs");
    QTest::addColumn<QString>("message");

    // The sync made meanwhile reads one row, "ddddddddddd".
    const QStringList synced{"ddddddddddd"};
    // After sign-out the late add changes nothing.
    QTest::newRow("add, signed out") << true << "nnnnnnnnnn1" << status(201, FakeReply::untilReleased) << "out" << QStringList()
                                     << QStringList() << QString();
    // Its failure sets no message either.
    QTest::newRow("failing add, signed out") << true << "nnnnnnnnnn1" << status(500, FakeReply::untilReleased) << "out" << QStringList()
                                             << QStringList() << QString();
    // A late add for the first user must not reach the second user's list.
    QTest::newRow("add, another user") << true << "nnnnnnnnnn1" << status(201, FakeReply::untilReleased) << "other" << synced << synced
                                       << QString();
    // Nor may a late removal take "ddddddddddd" from the second user's list.
    QTest::newRow("remove, another user") << false << "ddddddddddd" << status(204, FakeReply::untilReleased) << "other" << synced << synced
                                          << QString();
    QTest::newRow("failing remove, another user")
        << false << "ddddddddddd" << status(500, FakeReply::untilReleased) << "other" << synced << synced << QString();
    // A sync of the same user meanwhile does not stop the change from landing.
    QTest::newRow("add, same user synced")
        << true << "nnnnnnnnnn1" << status(201, FakeReply::untilReleased) << "same" << QStringList{"ddddddddddd", "nnnnnnnnnn1"}
        << QStringList{"ddddddddddd", "nnnnnnnnnn1"} << QString();
    // A removal answered after a same-user sync still removes the song from the freshly synced
    // list.
    QTest::newRow("remove, same user synced")
        << false << "ddddddddddd" << status(204, FakeReply::untilReleased) << "same" << QStringList() << QStringList() << QString();
    // A failure for the same user still reports updateFailed and leaves the synced list.
    QTest::newRow("failing add, same user synced")
        << true << "nnnnnnnnnn1" << status(500, FakeReply::untilReleased) << "same" << synced << synced << updateFailed;
}

void tst_CloudSyncStore::lateFavoriteChange()
{
    QFETCH(bool, favorite);
    QFETCH(QString, cloudID);
    QFETCH(FakeReply, reply);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, favorites);
    QFETCH(QStringList, favoriteIDs);
    QFETCH(QString, message);

    syncOver(libraryRows);
    m_harness->backend.reset();
    const FakeBackendCall &call = favorite ? FakeBackend::favoritesUpsert : FakeBackend::favoritesDelete;
    m_harness->backend.reply(call, reply);
    // The meanwhile sync reads the one "ddddddddddd" row.
    m_harness->backend.reply(FakeBackend::favoritesRead,
                             rows(R"([{"song_id":"ddddddddddd","title":"Coda","artists":"D"}])"));

    auto change = m_store->setFavorite(favorite, catalogTrack(cloudID, "Nueva"), first);
    // The change must be waiting at the server before the meanwhile sync runs.
    ZZ_TRY_COMPARE(m_harness->backend.count(call), 1);
    // The "same" case syncs the first user with a renewed token.
    if (meanwhile == QLatin1String("out"))
        QCoro::waitFor(m_store->sync(std::nullopt));
    else if (meanwhile == QLatin1String("other"))
        QCoro::waitFor(m_store->sync(second));
    else
        QCoro::waitFor(m_store->sync(sessionOf(AccountHarness::firstUser, QStringLiteral("acc-A2"))));
    // Released only after the meanwhile sync has finished.
    m_harness->backend.server().release(call.path);
    QCoro::waitFor(std::move(change));

    QCOMPARE(cloudIDs(m_store->favorites()), favorites);
    QCOMPARE(m_store->favoriteIDList(), favoriteIDs);
    QCOMPARE(m_store->message(), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

// Destroying the store while its sync waits must not stop the task from finishing.
void tst_CloudSyncStore::storeGoneDuringSync()
{
    m_harness->backend.reply(FakeBackend::favoritesRead, rows(libraryRows, FakeReply::untilReleased));
    m_harness->backend.reply(FakeBackend::preferredArtistsRead, rows("[]", FakeReply::untilReleased));
    // QPointer nulls itself when the store is destroyed, which lets the test confirm the store is
    // gone.
    QPointer<CloudSyncStore> watched(m_store.get());
    auto syncing = m_store->sync(first);
    ZZ_TRY_COMPARE(m_harness->backend.requests().size(), 2);
    // The store is destroyed while both reads are held.
    m_store.reset();
    m_harness->backend.server().release(FakeBackend::favoritesRead.path);
    m_harness->backend.server().release(FakeBackend::preferredArtistsRead.path);
    QCoro::waitFor(std::move(syncing));
    QVERIFY(!watched);
    // The destroyed store's task sends no further reads.
    QCOMPARE(m_harness->backend.count(FakeBackend::favoritesRead), 1);
}

ZZ_TEST_MAIN(tst_CloudSyncStore)
#include "tst_CloudSyncStore.moc"
