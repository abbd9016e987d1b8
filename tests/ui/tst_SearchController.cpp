/*
 * Tests SearchController, which turns typed text into either online catalog results (songs,
 * artists and albums derived from the songs) or matches from the local library, and reports which
 * screen state to show. Most cases run on a FakeCatalogSearch that records each request with its
 * cancel token and is answered by hand, and on a ManualClock, so the typing pause and the order of
 * answers are fully scripted. SearchFixture wires both fakes, the settings and a library model
 * into a controller. The static helpers deriveAlbums and localMatches are tested directly. A last
 * case runs over the real catalog service against fake HTTP servers.
 */
#include "catalog/TrackListModel.h"
#include "platform/CancelToken.h"
#include "platform/Settings.h"
#include "ui/models/AlbumListModel.h"
#include "ui/models/ArtistListModel.h"
#include "ui/viewmodels/SearchController.h"

#include "catalog/CatalogService.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"
#include "catalog/CatalogServiceSearch.h"

#include "CatalogReplies.h"
#include "FakeCatalogSearch.h"
#include "FakeHttpServer.h"
#include "ManualClock.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "Settle.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>

using State = SearchController::ContentState;
using Kind = FakeCatalogSearch::Kind;

namespace {

Track song(const QString &title, const QString &artist = QStringLiteral("Artista"),
           const QString &album = QStringLiteral("YouTube Music"), std::optional<QUrl> artwork = std::nullopt)
{
    // The URL is built from the title, so songs with different titles get different URLs.
    return testTrack({.url = QUrl(QStringLiteral("https://music.example/watch?v=") + title),
                      .title = title,
                      .artist = artist,
                      .album = album,
                      .artworkURL = std::move(artwork)});
}

ArtistSuggestion artist(const QString &name, std::optional<QUrl> artwork = std::nullopt)
{
    // The id is "UC" plus the name, so artists with different names get different ids.
    return {QStringLiteral("UC") + name, name, std::move(artwork)};
}

QStringList titles(const TrackListModel *model)
{
    QStringList result;
    for (const Track &track : model->tracks())
        result.append(track.title);
    return result;
}

QStringList names(const ArtistListModel *model)
{
    QStringList result;
    for (const ArtistSuggestion &entry : model->artists())
        result.append(entry.name);
    return result;
}

// Lists requests in the order they were made, with a "songs:" or "artists:" prefix, so the order
// and kinds of requests can be compared in one go.
QStringList queries(const FakeCatalogSearch &catalog)
{
    QStringList result;
    for (const FakeCatalogSearch::Request &request : catalog.requests())
        result.append((request.kind == Kind::Songs ? QStringLiteral("songs:") : QStringLiteral("artists:"))
                      + request.query);
    return result;
}

} // namespace

// One search screen's logic over a catalog and a clock that the test drives.
struct SearchFixture
{
    // Declared before controller, so on destruction the controller goes first while the catalog
    // and clock it was given are still alive.
    std::shared_ptr<FakeCatalogSearch> catalog = std::make_shared<FakeCatalogSearch>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Settings settings{testDefaults()};
    TrackListModel library;
    // Made in the constructor, after the search source and library are set, so the controller sees
    // both from the start.
    std::unique_ptr<SearchController> controller;

    explicit SearchFixture(const QString &source = QStringLiteral("online"), const QList<Track> &local = {})
    {
        settings.setSearchSource(source);
        library.setTracks(local);
        // Gets a raw catalog pointer but a shared clock; the fixture keeps the catalog alive for
        // as long as the controller exists.
        controller = std::make_unique<SearchController>(catalog.get(), clock, &settings, &library);
    }

    // Types the text, lets the quiet time pass and returns the indexes of the songs and artists requests.
    std::pair<int, int> search(const QString &text)
    {
        controller->setQuery(text);
        // Advancing by exactly quietTime fires the pending wait from the last setQuery; the
        // returned values are indexes into catalog->requests(), the newest of each kind.
        clock->advance(SearchController::quietTime);
        return {catalog->requestsOf(Kind::Songs).last(), catalog->requestsOf(Kind::Artists).last()};
    }
};

class tst_SearchController : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheGenreGrid();
    void quickKeystrokesSendOneSearchForTheWholeText();
    void aSupersededSearchWritesNothing_data();
    void aSupersededSearchWritesNothing();
    void clearingDuringARequestShowsTheGrid();
    void theSourceSwitchClearsEverything();
    void whiteSpaceOnly_data();
    void whiteSpaceOnly();
    void outcomes_data();
    void outcomes();
    void theNextSearchClearsTheFailure();
    void firstTenArtistsAndAlbumsAllSongs();
    void picturesOnlyFromTheWeb_data();
    void picturesOnlyFromTheWeb();
    void albumArtworkMatchesExactly();
    void localResultsFollowTheLibrary();
    void goneWhileARequestRuns();
    void deriveAlbums_data();
    void deriveAlbums();
    void localMatches_data();
    void localMatches();
    void oneCatalogRequestPerSearch_data();
    void oneCatalogRequestPerSearch();
};

void tst_SearchController::startsOnTheGenreGrid()
{
    SearchFixture f;
    // Explore is the genre grid; at the start nothing waits on the clock and nothing is asked of
    // the catalog.
    QCOMPARE(f.controller->contentState(), State::Explore);
    QVERIFY(f.controller->online());
    QVERIFY(!f.controller->loading());
    QVERIFY(f.clock->waits().isEmpty());
    QVERIFY(f.catalog->requests().isEmpty());
}

void tst_SearchController::quickKeystrokesSendOneSearchForTheWholeText()
{
    SearchFixture f;
    f.controller->setQuery(QStringLiteral("l"));
    f.controller->setQuery(QStringLiteral("lu"));
    f.controller->setQuery(QStringLiteral("lun"));
    // Each keystroke starts a new wait of quietTime, but only the last one's expiry sends
    // anything.
    QCOMPARE(f.clock->waits(), (QList<std::chrono::nanoseconds>(3, SearchController::quietTime)));
    // Nothing stored yet while the last keystroke's quiet time runs.
    QCOMPARE(f.controller->contentState(), State::NoResults);
    QVERIFY(f.catalog->requests().isEmpty());

    f.clock->advance(SearchController::quietTime);
    // One search sends two requests, songs first (index 0) and then artists (index 1), both for
    // the full text.
    QCOMPARE(queries(*f.catalog), QStringList({QStringLiteral("songs:lun"), QStringLiteral("artists:lun")}));
    QCOMPARE(f.controller->contentState(), State::Searching);
    QCOMPARE(f.catalog->openCount(), 2);

    // Artists answering first is not enough: the state stays Searching until songs have answered
    // too.
    f.catalog->answerArtists(1, QList<ArtistSuggestion>{artist(QStringLiteral("Luna"))});
    QCOMPARE(f.controller->contentState(), State::Searching);
    f.catalog->answerSongs(0, QList<Track>{song(QStringLiteral("Lunes"))});
    QCOMPARE(f.controller->contentState(), State::Results);
    QCOMPARE(titles(f.controller->results()), QStringList{QStringLiteral("Lunes")});
    QCOMPARE(names(f.controller->artists()), QStringList{QStringLiteral("Luna")});
}

void tst_SearchController::aSupersededSearchWritesNothing_data()
{
    // honoursCancel sets whether the fake drops cancelled requests; oldAnswersLast sets whether
    // the old search's answers come after the new one's.
    QTest::addColumn<bool>("honoursCancel");
    QTest::addColumn<bool>("oldAnswersLast");

    QTest::newRow("aborted, new answers first") << true << false;
    QTest::newRow("answers already on their way, old ones last") << false << true;
    QTest::newRow("answers already on their way, old ones first") << false << false;
}

void tst_SearchController::aSupersededSearchWritesNothing()
{
    QFETCH(bool, honoursCancel);
    QFETCH(bool, oldAnswersLast);

    // A search called off is no failure: nothing is logged for it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("search failed")));
    SearchFixture f;
    f.catalog->setHonoursCancel(honoursCancel);
    const auto [oldSongs, oldArtists] = f.search(QStringLiteral("luna"));
    const std::shared_ptr<CancelToken> oldToken = f.catalog->requests().at(oldSongs).cancel;
    const auto [newSongs, newArtists] = f.search(QStringLiteral("lunas"));
    // Starting the second search cancels the first one's token, while the new token stays live.
    QVERIFY(oldToken->isCancelled());
    QVERIFY(!f.catalog->requests().at(newSongs).cancel->isCancelled());

    const auto answerOld = [&] {
        f.catalog->answerSongs(oldSongs, QList<Track>{song(QStringLiteral("Viejo"))});
        f.catalog->answerArtists(oldArtists, QList<ArtistSuggestion>{artist(QStringLiteral("Viejo"))});
    };
    if (!oldAnswersLast)
        answerOld();
    // However the old answers arrive, they must not end the new search early.
    QCOMPARE(f.controller->contentState(), State::Searching);
    f.catalog->answerArtists(newArtists, QList<ArtistSuggestion>{artist(QStringLiteral("Nuevo"))});
    f.catalog->answerSongs(newSongs, QList<Track>{song(QStringLiteral("Nueva"))});
    if (oldAnswersLast)
        answerOld();

    // Only the new search's answers are kept, whichever order they came in.
    QCOMPARE(titles(f.controller->results()), QStringList{QStringLiteral("Nueva")});
    QCOMPARE(names(f.controller->artists()), QStringList{QStringLiteral("Nuevo")});
    QCOMPARE(f.controller->contentState(), State::Results);
    QVERIFY(!f.controller->loading());
}

void tst_SearchController::clearingDuringARequestShowsTheGrid()
{
    SearchFixture f;
    // Answers are delivered even after cancellation, so the controller itself must ignore them.
    f.catalog->setHonoursCancel(false);
    const auto [songs, artists] = f.search(QStringLiteral("rock"));
    QVERIFY(f.controller->loading());

    f.controller->clear();
    QVERIFY(f.catalog->requests().at(songs).cancel->isCancelled());
    QVERIFY(!f.controller->loading());
    QCOMPARE(f.controller->contentState(), State::Explore);

    // Late answers after clear(), including a failed artists half, change neither the models nor
    // the error state.
    f.catalog->answerSongs(songs, QList<Track>{song(QStringLiteral("Tarde"))});
    f.catalog->answerArtists(artists, std::nullopt);
    QCOMPARE(f.controller->results()->rowCount(), 0);
    QCOMPARE(f.controller->artists()->rowCount(), 0);
    QVERIFY(!f.controller->hasError());
    QVERIFY(!f.controller->loading());
    QCOMPARE(f.controller->contentState(), State::Explore);
}

void tst_SearchController::theSourceSwitchClearsEverything()
{
    const QList<Track> local{song(QStringLiteral("Rocío"), QStringLiteral("Local"), QStringLiteral("Disco")),
                             song(QStringLiteral("Otra"), QStringLiteral("Local"), QStringLiteral("Disco"))};
    SearchFixture f(QStringLiteral("online"), local);
    const auto [songs, artists] = f.search(QStringLiteral("Ro"));
    f.catalog->answerSongs(songs, QList<Track>{song(QStringLiteral("Roca"), QStringLiteral("Banda"), QStringLiteral("Álbum"))});
    f.catalog->answerArtists(artists, QList<ArtistSuggestion>{artist(QStringLiteral("Banda"))});
    // One album derived from the single song "Roca".
    QCOMPARE(f.controller->albums()->rowCount(), 1);

    // A search of the same text under way when the user switches.
    f.catalog->setHonoursCancel(false);
    const auto [lateSongs, lateArtists] = f.search(QStringLiteral("Roc"));
    QSignalSpy onlineChanges(f.controller.get(), &SearchController::onlineChanged);
    // The switch writes "local" to the settings, emits onlineChanged once, cancels the running
    // search and empties every online model.
    f.controller->toggleSource();
    QCOMPARE(f.settings.searchSource(), QStringLiteral("local"));
    QVERIFY(!f.controller->online());
    QCOMPARE(onlineChanges.size(), 1);
    QVERIFY(f.catalog->requests().at(lateSongs).cancel->isCancelled());
    QCOMPARE(f.controller->results()->rowCount(), 0);
    QCOMPARE(f.controller->artists()->rowCount(), 0);
    QCOMPARE(f.controller->albums()->rowCount(), 0);
    QVERIFY(!f.controller->loading());
    // Local results come from the current text "Roc" straight away, with no quiet time: "Rocío"
    // matches, "Otra" does not.
    QCOMPARE(titles(f.controller->localResults()), QStringList{QStringLiteral("Rocío")});
    QCOMPARE(f.controller->contentState(), State::Results);

    // The online answers arrive after the switch: they belong to nobody.
    f.catalog->answerSongs(lateSongs, QList<Track>{song(QStringLiteral("Tarde"))});
    f.catalog->answerArtists(lateArtists, std::nullopt);
    QCOMPARE(f.controller->results()->rowCount(), 0);
    QVERIFY(!f.controller->hasError());
    // Advancing the clock again shows that the local source schedules no catalog search: the count
    // stays at 4, the two from "Ro" plus the two from "Roc".
    f.clock->advance(SearchController::quietTime);
    QCOMPARE(f.catalog->requests().size(), 4);

    // Back online: nothing shown until the new search completes.
    f.controller->toggleSource();
    QCOMPARE(f.settings.searchSource(), QStringLiteral("online"));
    // Back online, nothing from before is shown; the current text is searched again once the quiet
    // time passes, as requests 4 and 5.
    QCOMPARE(f.controller->contentState(), State::NoResults);
    f.clock->advance(SearchController::quietTime);
    QCOMPARE(queries(*f.catalog).mid(4), QStringList({QStringLiteral("songs:Roc"), QStringLiteral("artists:Roc")}));
}

void tst_SearchController::whiteSpaceOnly_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("query");
    QTest::addColumn<State>("state");
    // A localCount of -1 skips the local results check for the online rows.
    QTest::addColumn<int>("localCount");

    QTest::newRow("online, a space") << QStringLiteral("online") << QStringLiteral(" ") << State::NoResults << -1;
    QTest::newRow("online, tabs and a line break")
        << QStringLiteral("online") << QStringLiteral("\t\n ") << State::NoResults << -1;
    // The local match takes the text as typed: a space is in every "title artist album".
    QTest::newRow("local, a space") << QStringLiteral("local") << QStringLiteral(" ") << State::Results << 2;
    QTest::newRow("local, two spaces") << QStringLiteral("local") << QStringLiteral("  ") << State::NoResults << 0;
}

void tst_SearchController::whiteSpaceOnly()
{
    QFETCH(QString, source);
    QFETCH(QString, query);
    QFETCH(State, state);
    QFETCH(int, localCount);

    SearchFixture f(source, {song(QStringLiteral("Uno")), song(QStringLiteral("Dos"))});
    if (source == QLatin1String("online")) {
        // Something shown and a failure left from before: the blank text clears them.
        const auto [songs, artists] = f.search(QStringLiteral("previo"));
        f.catalog->answerSongs(songs, std::nullopt);
        f.catalog->answerArtists(artists, std::nullopt);
        QVERIFY(f.controller->hasError());
    }
    f.controller->setQuery(query);
    f.clock->advance(SearchController::quietTime);

    QCOMPARE(f.controller->contentState(), state);
    QVERIFY(!f.controller->hasError());
    QVERIFY(!f.controller->loading());
    QCOMPARE(f.controller->results()->rowCount(), 0);
    if (localCount >= 0)
        QCOMPARE(f.controller->localResults()->rowCount(), localCount);
    // Online, blank text sends nothing beyond the two "previo" requests; the local source never
    // uses the catalog.
    QCOMPARE(f.catalog->requests().size(), source == QLatin1String("online") ? 2 : 0);
}

void tst_SearchController::outcomes_data()
{
    QTest::addColumn<std::optional<QList<Track>>>("songs");
    QTest::addColumn<std::optional<QList<ArtistSuggestion>>>("artists");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("connectionMessage");

    // An empty optional stands for a failed half; an empty list stands for an answer with no hits.
    const std::optional<QList<Track>> failedSongs;
    const std::optional<QList<ArtistSuggestion>> failedArtists;
    const std::optional<QList<Track>> noSongs = QList<Track>();
    const std::optional<QList<ArtistSuggestion>> noArtists = QList<ArtistSuggestion>();
    const std::optional<QList<Track>> someSongs = QList<Track>{song(QStringLiteral("Una"))};
    const std::optional<QList<ArtistSuggestion>> someArtists = QList<ArtistSuggestion>{artist(QStringLiteral("Alguien"))};

    // Failure, with the connection message, only when both halves failed; a single failed half is
    // shown as NoResults or Results.
    QTest::newRow("both failed") << failedSongs << failedArtists << State::Failure << true;
    QTest::newRow("both empty") << noSongs << noArtists << State::NoResults << false;
    QTest::newRow("songs failed, no artists") << failedSongs << noArtists << State::NoResults << false;
    QTest::newRow("no songs, artists failed") << noSongs << failedArtists << State::NoResults << false;
    QTest::newRow("songs, artists failed") << someSongs << failedArtists << State::Results << false;
    // Artists alone never give Results: without songs the state is NoResults, even when artists
    // were found.
    QTest::newRow("songs failed, artists found") << failedSongs << someArtists << State::NoResults << false;
    QTest::newRow("both found") << someSongs << someArtists << State::Results << false;
}

void tst_SearchController::outcomes()
{
    QFETCH(std::optional<QList<Track>>, songs);
    QFETCH(std::optional<QList<ArtistSuggestion>>, artists);
    QFETCH(State, state);
    QFETCH(bool, connectionMessage);

    SearchFixture f;
    const auto [songsRequest, artistsRequest] = f.search(QStringLiteral("algo"));
    f.catalog->answerSongs(songsRequest, songs);
    f.catalog->answerArtists(artistsRequest, artists);

    QCOMPARE(f.controller->contentState(), state);
    QCOMPARE(f.controller->hasError(), connectionMessage);
    QCOMPARE(f.controller->errorText(),
             connectionMessage ? QStringLiteral("Comprueba tu conexión e inténtalo de nuevo.") : QString());
    // A failed half leaves its model empty.
    QCOMPARE(f.controller->results()->rowCount(), songs ? songs->size() : 0);
    QCOMPARE(f.controller->artists()->rowCount(), artists ? artists->size() : 0);
    QVERIFY(!f.controller->loading());
}

void tst_SearchController::theNextSearchClearsTheFailure()
{
    SearchFixture f;
    auto [songs, artists] = f.search(QStringLiteral("uno"));
    // Each failed half is logged, named for what failed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Song search failed: ")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Artist search failed: ")));
    f.catalog->answerSongs(songs, std::nullopt);
    f.catalog->answerArtists(artists, std::nullopt);
    QCOMPARE(f.controller->contentState(), State::Failure);

    // Still shown while the next text waits; gone once its requests start.
    f.controller->setQuery(QStringLiteral("dos"));
    // The failure stays on screen while the next text waits out its quiet time, and is cleared
    // when the new requests start.
    QCOMPARE(f.controller->contentState(), State::Failure);
    f.clock->advance(SearchController::quietTime);
    QVERIFY(!f.controller->hasError());
    QCOMPARE(f.controller->contentState(), State::Searching);
}

void tst_SearchController::firstTenArtistsAndAlbumsAllSongs()
{
    SearchFixture f;
    QList<Track> songs;
    QList<ArtistSuggestion> artists;
    // Twelve songs by twelve different artists, all on the helper's default album, so the name and
    // artist pairs give twelve different albums.
    for (int i = 0; i < 12; ++i) {
        songs.append(song(QStringLiteral("Canción %1").arg(i), QStringLiteral("Artista %1").arg(i)));
        artists.append(artist(QStringLiteral("Artista %1").arg(i)));
    }
    const auto [songsRequest, artistsRequest] = f.search(QStringLiteral("canción"));
    f.catalog->answerSongs(songsRequest, songs);
    f.catalog->answerArtists(artistsRequest, artists);

    // Songs are not capped; artists and derived albums keep only the first ten, in the order they
    // arrived, so the last one is "Artista 9".
    QCOMPARE(f.controller->results()->rowCount(), 12);
    QCOMPARE(f.controller->artists()->rowCount(), 10);
    QCOMPARE(f.controller->albums()->rowCount(), 10);
    QCOMPARE(names(f.controller->artists()).last(), QStringLiteral("Artista 9"));
    QCOMPARE(f.controller->albums()->albums().last().artist, QStringLiteral("Artista 9"));
}

void tst_SearchController::picturesOnlyFromTheWeb_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("shown");

    QTest::newRow("https") << QUrl(QStringLiteral("https://img.example/a.jpg")) << true;
    QTest::newRow("http") << QUrl(QStringLiteral("http://img.example/a.jpg")) << true;
    QTest::newRow("upper-case scheme") << QUrl(QStringLiteral("HTTPS://img.example/a.jpg")) << true;
    // Only http and https addresses with a host are kept, with the scheme matched in any letter
    // case; file, data, qrc, ftp and host-less addresses give an empty URL.
    QTest::newRow("file") << QUrl(QStringLiteral("file:///home/user/.ssh/id_rsa")) << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:image/png;base64,AAAA")) << false;
    QTest::newRow("qrc") << QUrl(QStringLiteral("qrc:/qt/qml/ZeduZizuz/Main.qml")) << false;
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://img.example/a.jpg")) << false;
    QTest::newRow("no host") << QUrl(QStringLiteral("https:a.jpg")) << false;
}

void tst_SearchController::picturesOnlyFromTheWeb()
{
    QFETCH(QUrl, address);
    QFETCH(bool, shown);

    SearchFixture f;
    const auto [songs, artists] = f.search(QStringLiteral("foto"));
    f.catalog->answerSongs(songs, QList<Track>{song(QStringLiteral("Foto"), QStringLiteral("Quien"),
                                                    QStringLiteral("Disco"), address)});
    f.catalog->answerArtists(artists, QList<ArtistSuggestion>{artist(QStringLiteral("Quien"), address)});

    // The same rule holds for artist rows, album rows and the albumArtwork lookup.
    const QUrl expected = shown ? address : QUrl();
    const QModelIndex artistRow = f.controller->artists()->index(0);
    QCOMPARE(artistRow.data(ArtistListModel::ArtworkURLRole).toUrl(), expected);
    QCOMPARE(artistRow.data(ArtistListModel::HasArtworkURLRole).toBool(), shown);
    const QModelIndex albumRow = f.controller->albums()->index(0);
    QCOMPARE(albumRow.data(AlbumListModel::ArtworkURLRole).toUrl(), expected);
    QCOMPARE(albumRow.data(AlbumListModel::HasArtworkURLRole).toBool(), shown);
    QCOMPARE(f.controller->albumArtwork(QStringLiteral("Disco"), QStringLiteral("Quien")), expected);
}

void tst_SearchController::albumArtworkMatchesExactly()
{
    SearchFixture f;
    const QUrl first(QStringLiteral("https://img.example/1.jpg"));
    const QUrl second(QStringLiteral("https://img.example/2.jpg"));
    const auto [songs, artists] = f.search(QStringLiteral("luna"));
    // Two songs on the same album with different artwork: the lookup must return the first one.
    f.catalog->answerSongs(songs, QList<Track>{song(QStringLiteral("A"), QStringLiteral("Sol"), QStringLiteral("Luna"), first),
                                              song(QStringLiteral("B"), QStringLiteral("Sol"), QStringLiteral("Luna"), second)});
    f.catalog->answerArtists(artists, QList<ArtistSuggestion>());

    QCOMPARE(f.controller->albumArtwork(QStringLiteral("Luna"), QStringLiteral("Sol")), first);
    // Unlike the grouping in deriveAlbums, the lookup is exact: a different letter case or an
    // accent gives no artwork.
    QCOMPARE(f.controller->albumArtwork(QStringLiteral("luna"), QStringLiteral("Sol")), QUrl());
    QCOMPARE(f.controller->albumArtwork(QStringLiteral("Luna"), QStringLiteral("Sól")), QUrl());
}

void tst_SearchController::localResultsFollowTheLibrary()
{
    SearchFixture f(QStringLiteral("local"), {song(QStringLiteral("Mar"))});
    // On the local source results change right away, with no clock advance.
    f.controller->setQuery(QStringLiteral("ma"));
    QCOMPARE(titles(f.controller->localResults()), QStringList{QStringLiteral("Mar")});

    // Local results are computed again whenever the library model changes, using the current text.
    f.library.setTracks({});
    QCOMPARE(f.controller->localResults()->rowCount(), 0);
    QCOMPARE(f.controller->contentState(), State::NoResults);

    f.library.setTracks({song(QStringLiteral("Mañana")), song(QStringLiteral("Sol"))});
    QCOMPARE(titles(f.controller->localResults()), QStringList{QStringLiteral("Mañana")});
    QCOMPARE(f.controller->contentState(), State::Results);
    // Nothing on the local source goes to the catalog.
    QVERIFY(f.catalog->requests().isEmpty());
}

void tst_SearchController::goneWhileARequestRuns()
{
    SearchFixture f;
    f.catalog->setHonoursCancel(false);
    const auto [songs, artists] = f.search(QStringLiteral("adiós"));
    const std::shared_ptr<CancelToken> token = f.catalog->requests().at(songs).cancel;
    // Destroying the controller cancels its running search.
    f.controller.reset();
    QVERIFY(token->isCancelled());

    // Answers for a destroyed controller are delivered anyway; the test passes only if handling
    // them touches nothing of it.
    f.catalog->answerSongs(songs, QList<Track>{song(QStringLiteral("Tarde"))});
    f.catalog->answerArtists(artists, QList<ArtistSuggestion>());
    // A run still in its quiet time when the controller goes ends without touching it either.
    SearchFixture g;
    g.controller->setQuery(QStringLiteral("x"));
    // A wait still pending when the controller goes must send no request once the clock passes it.
    g.controller.reset();
    g.clock->advance(SearchController::quietTime);
    QVERIFY(g.catalog->requests().isEmpty());
}

void tst_SearchController::deriveAlbums_data()
{
    QTest::addColumn<QList<Track>>("tracks");
    // Each expected album is written as "name|artist|title", the title being the first track that
    // made the card.
    QTest::addColumn<QStringList>("albums"); // "name|artist|title of the card's track"

    const QString catalogAlbum = QStringLiteral("YouTube Music");
    // Albums are keyed by name and artist, so one album name under two artists gives two cards, in
    // order of first appearance.
    QTest::newRow("catalog songs of two artists")
        << QList<Track>{song(QStringLiteral("a"), QStringLiteral("Uno"), catalogAlbum),
                        song(QStringLiteral("b"), QStringLiteral("Dos"), catalogAlbum),
                        song(QStringLiteral("c"), QStringLiteral("Uno"), catalogAlbum)}
        << QStringList{QStringLiteral("YouTube Music|Uno|a"), QStringLiteral("YouTube Music|Dos|b")};
    // Grouping ignores letter case and keeps the spelling and track of the first song.
    QTest::newRow("letter case ignored, first spelling kept")
        << QList<Track>{song(QStringLiteral("a"), QStringLiteral("Sol"), QStringLiteral("Luna")),
                        song(QStringLiteral("b"), QStringLiteral("SOL"), QStringLiteral("LUNA"))}
        << QStringList{QStringLiteral("Luna|Sol|a")};
    QTest::newRow("accents keep albums apart")
        << QList<Track>{song(QStringLiteral("a"), QStringLiteral("Sol"), QStringLiteral("Canción")),
                        song(QStringLiteral("b"), QStringLiteral("Sol"), QStringLiteral("Cancion"))}
        << QStringList{QStringLiteral("Canción|Sol|a"), QStringLiteral("Cancion|Sol|b")};
    // A song with an empty album name adds no card.
    QTest::newRow("songs without an album give none")
        << QList<Track>{song(QStringLiteral("a"), QStringLiteral("Sol"), QString()),
                        song(QStringLiteral("b"), QStringLiteral("Sol"), QStringLiteral("Mar"))}
        << QStringList{QStringLiteral("Mar|Sol|b")};
    QTest::newRow("nothing") << QList<Track>() << QStringList();
}

void tst_SearchController::deriveAlbums()
{
    QFETCH(QList<Track>, tracks);
    QFETCH(QStringList, albums);

    QStringList derived;
    for (const AlbumEntry &entry : SearchController::deriveAlbums(tracks))
        derived.append(entry.name + u'|' + entry.artist + u'|' + entry.track.title);
    QCOMPARE(derived, albums);
}

void tst_SearchController::localMatches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("matches");

    QTest::newRow("empty") << QString() << QStringList();
    // Matching ignores letter case, "CANCIÓN" finds the album "Canción", but accents still count.
    QTest::newRow("letter case ignored") << QStringLiteral("CANCIÓN") << QStringList{QStringLiteral("composed")};
    QTest::newRow("accent typed, composed and decomposed names")
        << QStringLiteral("Rocío") << QStringList{QStringLiteral("composed"), QStringLiteral("decomposed")};
    // Composed and decomposed forms match each other, whichever form the text or the library uses.
    QTest::newRow("decomposed query")
        << QStringLiteral("Roci\u0301o") << QStringList{QStringLiteral("composed"), QStringLiteral("decomposed")};
    QTest::newRow("accent left out matches neither")
        << QStringLiteral("Rocio") << QStringList{QStringLiteral("plain")};
    QTest::newRow("across title, artist and album")
        << QStringLiteral("rocío durcal") << QStringList{QStringLiteral("composed")};
    // "Roci" fails on the decomposed name because the comparison is made on composed forms, where
    // "í" is a single letter.
    QTest::newRow("without its accent a name stored decomposed does not match")
        << QStringLiteral("Roci") << QStringList{QStringLiteral("plain")};
    // The text is not trimmed, and nothing follows the album in the joined string, so a trailing
    // space finds nothing.
    QTest::newRow("untrimmed: a space after the last word matches nothing")
        << QStringLiteral("Disco ") << QStringList();
    QTest::newRow("a single space matches every song")
        << QStringLiteral(" ") << QStringList{QStringLiteral("composed"), QStringLiteral("decomposed"), QStringLiteral("plain")};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
}

void tst_SearchController::localMatches()
{
    QFETCH(QString, query);
    QFETCH(QStringList, matches);

    const QList<Track> library{
        song(QStringLiteral("composed"), QStringLiteral("Rocío Durcal"), QStringLiteral("Canción")),
        // As a file system that stores names decomposed gives them: "i" + U+0301.
        song(QStringLiteral("decomposed"), QStringLiteral("Roci\u0301o"), QStringLiteral("Disco")),
        song(QStringLiteral("plain"), QStringLiteral("Rocio"), QStringLiteral("Disco")),
    };
    QStringList found;
    for (const Track &track : SearchController::localMatches(library, query))
        found.append(track.title);
    QCOMPARE(found, matches);
}

void tst_SearchController::oneCatalogRequestPerSearch_data()
{
    using namespace CatalogReplies;
    QTest::addColumn<QByteArray>("catalogAnswer");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<int>("previewRequests");

    // Two catalog rows, each a song with its artist in the subtitle; the artists list is taken
    // from these songs.
    const QJsonArray rows{
        listItem(songRow("v0000000001", "Uno", songSubtitle("Ana", "UCana"), {})),
        listItem(songRow("v0000000002", "Dos", songSubtitle("Beto", "UCbeto"), {})),
    };
    QTest::newRow("catalog rows") << answerWithRows(rows) << QStringList{"Uno", "Dos"} << QStringList{"Ana", "Beto"} << 0;
    // When the catalog finds nothing, one request goes to the previews server and its "Clip"
    // becomes the only song, with no artists.
    QTest::newRow("catalog finds nothing") << answerWithRows({}) << QStringList{"Clip"} << QStringList{} << 1;
}

// The screen's songs and artists come from one catalog answer, over the real service.
void tst_SearchController::oneCatalogRequestPerSearch()
{
    QFETCH(QByteArray, catalogAnswer);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, artists);
    QFETCH(int, previewRequests);
    FakeHttpServer catalogServer;
    FakeHttpServer previewServer;
    FakeReply answer = FakeReply::json(catalogAnswer);
    // The delay keeps the reply pending, so loading() is still true right after the quiet time.
    answer.delayMs = 50;
    catalogServer.route(QStringLiteral("/youtubei/v1/search"), answer);
    const QJsonObject clip{{"trackName", "Clip"}, {"previewUrl", "https://audio.example/1.m4a"}};
    previewServer.route(QStringLiteral("/search"),
                        FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{clip}}}).toJson()));
    Http http;
    ServiceConfig config;
    config.catalogOrigin = catalogServer.origin();
    config.previewsOrigin = previewServer.origin();

    auto clock = std::make_shared<ManualClock>();
    Settings settings{testDefaults()};
    settings.setSearchSource(QStringLiteral("online"));
    TrackListModel library;
    // The real catalog service over Http, pointed at the two fake servers through config.
    CatalogServiceSearch catalog{CatalogService(http, config)};
    SearchController controller(&catalog, clock, &settings, &library);
    controller.setQuery(QStringLiteral("ana"));
    clock->advance(SearchController::quietTime);
    QVERIFY(controller.loading());
    // Says, should it stall, whether the request ever reached the server.
    SETTLE_VERIFY2(!controller.loading(), qPrintable(QStringLiteral("requests received: catalog %1, previews %2")
                                                         .arg(catalogServer.requests().size())
                                                         .arg(previewServer.requests().size())));

    QCOMPARE(titles(controller.results()), songs);
    QCOMPARE(names(controller.artists()), artists);
    // Songs and artists both come from a single catalog request.
    QCOMPARE(catalogServer.requests().size(), 1);
    QCOMPARE(previewServer.requests().size(), previewRequests);
}

ZZ_TEST_MAIN(tst_SearchController)
#include "tst_SearchController.moc"
