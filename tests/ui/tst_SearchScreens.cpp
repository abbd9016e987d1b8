/*
 * Renders the search screen, the catalog detail pages and the song rows with their carousel
 * offscreen, against one fake HTTP server that answers the catalog search, the preview search and
 * the artwork, and saves a screenshot of each state in both colour schemes. initTestCase points
 * both origins at that server and then starts the app through ScreenFixture; each test opens one
 * of the inline QML pages below as its own window and routes the catalog path to the answer it
 * needs. Searches are driven by setting the controller's query and moving a manual clock past its
 * quiet time, so no test depends on wall-clock time. Routes on the server stay set between tests,
 * and hold and release keep a catalog reply pending so that the loading states can be shot.
 */
#include "app/ZeduZizuzApp.h"
#include "catalog/ArtistSuggestion.h"
#include "ui/models/ArtistListModel.h"
#include "platform/SettingKeys.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "library/PlaylistStore.h"
#include "catalog/MusicLibrary.h"
#include "platform/Defaults.h"
#include "ui/viewmodels/SearchController.h"

#include "CatalogReplies.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ManualClock.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QFile>
#include <QJsonArray>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

// Imports the statically linked QML plugin, so that "import ZeduZizuz" in the inline pages
// resolves.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// The path that both the search controller and the detail pages are seen asking; the tests reroute
// it, hold it and count the requests made to it.
const QString catalogPath = QStringLiteral("/youtubei/v1/search");
// searchStates makes both this path and the catalog path answer 500 before it expects the Failure
// state.
const QString previewPath = QStringLiteral("/search");

// A phone-sized window that holds only SearchScreen, so the screen can be shot without the rest of
// the app around it.
const QByteArray searchPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    SearchScreen {
        anchors.fill: parent
    }
}
)";

// Two TrackRows lists over the same songs model, of which only the second sets removeText,
// followed by the carousel, an art row fed the empty model, and the carousel placeholder. songs
// and none are root properties that open() fills from the test's own models.
const QByteArray rowsPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    property TrackListModel songs
    property TrackListModel none
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    Column {
        width: parent.width
        SectionTitle { title: "Sin quitar" }
        TrackRows {
            objectName: "plainRows"
            width: parent.width
            height: 140
            tracks: songs
            playlists: App.playlists
            player: App.player
        }
        SectionTitle { title: "Con quitar" }
        TrackRows {
            objectName: "removableRows"
            width: parent.width
            height: 140
            tracks: songs
            playlists: App.playlists
            player: App.player
            removeText: "Quitar de la playlist"
            removeNameTemplate: "Quitar %1 de la playlist"
        }
        FeaturedCarousel { tracks: songs; player: App.player }
        SectionTitle { title: "Recientes" }
        AndroidArtRow { tracks: none; player: App.player }
        FeaturedCarouselPlaceholder {}
    }
}
)";

// An artist's or album's page alone, as the search screen builds it.
const QByteArray detailPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    property string pageTitle
    property string pageSubtitle
    property string pageQuery
    property url pageArtwork
    property string pageAlbum
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    CatalogDetailPage {
        anchors.fill: parent
        title: pageTitle
        subtitle: pageSubtitle
        query: pageQuery
        artworkURL: pageArtwork
        albumFilter: pageAlbum
    }
}
)";

// The URL is the title appended to a fixed origin, so songs with different titles get different
// URLs, and the album is always the same.
Track song(const QString &title, const QString &artist)
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.example/") + title),
                      .title = title,
                      .artist = artist,
                      .album = QStringLiteral("YouTube Music")});
}

// A plain picture in the given colour, with Qt::white passed as the second colour; the artwork
// routes serve these pictures.
QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour, Qt::white);
}

// Songs by two artists whose pictures the fake server itself serves, and one without a picture.
QByteArray localAnswer(const QString &origin)
{
    using namespace CatalogReplies;
    // One search row per call; an empty picture path gives the row no thumbnails, and any other
    // path is prefixed with the server's origin so that the fake server serves the picture itself.
    const auto row = [&](const QString &id, const QString &title, const QString &artist, const QString &artistID,
                         const QString &picture) {
        return listItem(songRow(id, title, songSubtitle(artist, artistID),
                                picture.isEmpty() ? QStringList{} : QStringList{origin + picture}));
    };
    // The fourth row repeats the first artist with the same artist ID and picture, and the third
    // row is the only one without a picture.
    return answerWithRows({row(QStringLiteral("song0000001"), QStringLiteral("Luna"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001"), QStringLiteral("/art/zoe.png")),
                           row(QStringLiteral("song0000002"), QStringLiteral("Luna de Xelajú"), QStringLiteral("Paco Músico"),
                               QStringLiteral("UCpaco000000000000000002"), QStringLiteral("/art/paco.png")),
                           row(QStringLiteral("song0000003"), QStringLiteral("Lunita"), QStringLiteral("Sin Foto"),
                               QStringLiteral("UCsinfoto000000000000003"), QString()),
                           row(QStringLiteral("song0000004"), QStringLiteral("Luna (en vivo)"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001"), QStringLiteral("/art/zoe.png"))});
}

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

// Whether the artwork loader somewhere under the item has its picture.
constexpr auto pictureShown = &ScreenFixture::pictureShown;

// The titles of the song rows shown, top to bottom.
QStringList shownTitles(QQuickWindow *window)
{
    // The titles come from each row's track property rather than from its drawn text.
    QStringList shown;
    // Rows that exist in the tree but are not visible are skipped.
    for (QQuickItem *row : named(window->contentItem(), QStringLiteral("trackRow")))
        if (row->isVisible())
            shown.append(row->property("track").value<Track>().title);
    return shown;
}

// Twelve songs, each by another artist: names of one line, of two, and too long for two.
const QStringList twelveArtists{QStringLiteral("Natalia Lafourcade"),
                                QStringLiteral("Zoé"),
                                QStringLiteral("La Sonora Dinamita de Lucho Argaín y sus Estrellas Invitadas"),
                                QStringLiteral("Caifanes"),
                                QStringLiteral("Los Tigres del Norte"),
                                QStringLiteral("Julieta Venegas"),
                                QStringLiteral("Café Tacvba"),
                                QStringLiteral("Ely Guerra"),
                                QStringLiteral("Molotov"),
                                QStringLiteral("Maldita Vecindad y los Hijos del Quinto Patio"),
                                QStringLiteral("Undécimo"),
                                QStringLiteral("Duodécimo")};

// Twelve search rows, one for each name in twelveArtists, in that order, so that the first ten
// shown can be compared with twelveArtists.first(10).
QByteArray twelveArtistAnswer(const QString &origin)
{
    using namespace CatalogReplies;
    QJsonArray rows;
    for (int i = 0; i < twelveArtists.size(); ++i) {
        // The index is zero-padded to seven digits: i = 3 gives "many0000003", eleven characters,
        // the same length as the IDs in localAnswer.
        const QString id = QStringLiteral("many%1").arg(i, 7, 10, QLatin1Char('0'));
        // Padded to eighteen digits: i = 3 gives "UCmany000000000000000003", twenty-four
        // characters, again the length used in localAnswer.
        const QString artistID = QStringLiteral("UCmany%1").arg(i, 18, 10, QLatin1Char('0'));
        // Every third artist without a picture: the placeholder circle beside the pictures.
        const QStringList pictures = i % 3 == 2 ? QStringList{}
                                                : QStringList{origin + (i % 2 ? QStringLiteral("/art/zoe.png")
                                                                              : QStringLiteral("/art/paco.png"))};
        // The song titles count from one, so row i = 0 is "Canción 1". Rows with i = 2, 5, 8 and
        // 11 have no picture; of the rest, odd i takes the zoe picture and even i takes the paco
        // one.
        rows.append(listItem(songRow(id, QStringLiteral("Canción %1").arg(i + 1), songSubtitle(twelveArtists.at(i), artistID),
                                     pictures)));
    }
    return answerWithRows(rows);
}

} // namespace

// The search screen, its detail pages and the song rows drawn offscreen against a fake catalog, for review.
class tst_SearchScreens : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, init before each test function, and each _data function
    // before its test, feeding it one row at a time.
    void initTestCase();
    void cleanupTestCase();
    // Removes the stored theme before every test function, so that none starts from the scheme the
    // previous one left behind.
    void init();
    void searchStates_data();
    void searchStates();
    // Fills the dark column with the same scheme rows that the other _data functions use.
    void manyArtists_data() { ScreenFixture::schemes(); }
    void manyArtists();
    void detailPages_data();
    void detailPages();
    void detailPageHeads_data();
    void detailPageHeads();
    void rowsAndCarousel_data();
    void rowsAndCarousel();
    void menuAddsToAPlaylistOnce_data() { ScreenFixture::schemes(); }
    void menuAddsToAPlaylistOnce();

private:
    // The window belongs to the caller and closes when the returned pointer goes out of scope, at
    // the end of each test. The properties set the root properties that the page declares, such as
    // songs or pageTitle.
    std::unique_ptr<QQuickWindow> open(const QByteArray &page, const QVariantMap &properties = {}) const
    {
        return m_screens.open(page, properties);
    }
    // The screen's search, its quiet time on a clock the test moves.
    static SearchController *searchOf(QQuickWindow *window, const std::shared_ptr<ManualClock> &clock)
    {
        // The controller is found by its object name. The clock is swapped before any query is
        // set, so that the quiet time ends only on clock->advance.
        auto *search = window->findChild<SearchController *>(QStringLiteral("searchController"));
        if (search)
            search->setClock(clock);
        // Null when the page has no such controller; every caller checks the result with QVERIFY.
        return search;
    }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }

    // A single server serves catalog, previews and pictures. Its routes outlive each test, so
    // every test that needs a particular answer routes catalogPath itself first.
    FakeHttpServer m_catalog;
    // Holds the empty audio files that searchStates adds to the library; it is removed when the
    // test object goes away.
    QTemporaryDir m_files;
    ScreenFixture m_screens;
    // Set by start() in initTestCase and used by every test for the defaults, the library and the
    // playlists.
    ZeduZizuzApp *m_app = nullptr;
};

// Both origins are put in the environment before start() is called, and both name the same fake
// server.
void tst_SearchScreens::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    // Each colour gives a different picture, so screenshots can tell the two artists apart.
    const auto picture = [](QColor colour) {
        return FakeReply{200, {{"Content-Type", "image/png"}}, png(colour), 0, false};
    };
    m_catalog.route(QStringLiteral("/art/zoe.png"), picture(Qt::darkCyan));
    m_catalog.route(QStringLiteral("/art/paco.png"), picture(Qt::darkMagenta));
    qputenv("ZEDUZIZUZ_PREVIEWS_ORIGIN", m_catalog.origin().toUtf8());

    m_app = &m_screens.start();
    // Leaves the search at its default source; searchStates toggles it twice and then expects
    // online().
    m_app->defaults().remove(QStringLiteral("searchSource"));
}

void tst_SearchScreens::cleanupTestCase()
{
    m_screens.stop();
}

void tst_SearchScreens::init()
{
    m_app->defaults().remove(QStringLiteral("theme"));
}

// The scheme rows give each of these tests one run per colour scheme, read back through
// QFETCH(bool, dark).
void tst_SearchScreens::searchStates_data()
{
    ScreenFixture::schemes();
}

void tst_SearchScreens::detailPages_data()
{
    ScreenFixture::schemes();
}

void tst_SearchScreens::rowsAndCarousel_data()
{
    ScreenFixture::schemes();
}

// Walks one search through its states in order (Explore, NoResults during the quiet time,
// Searching while the reply is held, Results, Results kept during the next quiet time, Failure,
// then the local library's NoResults and Results), saving a picture of each.
void tst_SearchScreens::searchStates()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(searchPage);
    QVERIFY(window);
    const auto clock = std::make_shared<ManualClock>();
    auto *search = searchOf(window.get(), clock);
    QVERIFY(search);
    // With no query yet the screen shows the explore page with six genre cards.
    QCOMPARE(search->contentState(), SearchController::ContentState::Explore);
    QCOMPARE(named(window->contentItem(), QStringLiteral("genreCard")).size(), 6);
    // The header's avatar is the button that opens the picker, at the header's size.
    QQuickItem *avatar = named(window->contentItem(), QStringLiteral("profileAvatarSlot")).value(0);
    QVERIFY(avatar);
    // Only the prefix of the class name is compared, because QML-defined types get a generated
    // suffix on their class name.
    QVERIFY(QLatin1String(avatar->metaObject()->className()).startsWith(QLatin1String("ProfileAvatarButton")));
    QCOMPARE(avatar->size(), QSizeF(38, 38));
    save(window.get(), QStringLiteral("SearchScreen-explore") + ScreenFixture::schemeSuffix(dark));

    // An answer that takes its time shows the search under way.
    m_catalog.route(catalogPath, FakeReply::json(localAnswer(m_catalog.origin())));
    m_catalog.hold(catalogPath);
    // Requests made earlier, including any from the explore page, are counted first, so only new
    // requests show up in the later comparison.
    const qsizetype askedBefore = m_catalog.requestsTo(catalogPath).size();
    search->setQuery(QStringLiteral("luna"));
    // The first text's quiet time, nothing found yet and nothing asked: "Sin resultados".
    QCOMPARE(search->contentState(), SearchController::ContentState::NoResults);
    QQuickItem *noResults = named(window->contentItem(), QStringLiteral("searchNoResults")).value(0);
    QVERIFY(noResults && noResults->isVisible());
    // The first child of the no-results item carries the title, description and symbol that are
    // checked.
    QQuickItem *unavailable = noResults->childItems().value(0);
    QCOMPARE(unavailable->property("title").toString(), QStringLiteral("Sin resultados"));
    QCOMPARE(unavailable->property("description").toString(), QStringLiteral("Prueba otra búsqueda."));
    QCOMPARE(unavailable->property("symbol").toString(), QStringLiteral("music.note"));
    QVERIFY(!named(window->contentItem(), QStringLiteral("genreCard")).value(0)->isVisible());
    // The request count is unchanged, so nothing was asked before the quiet time ended.
    QCOMPARE(m_catalog.requestsTo(catalogPath).size(), askedBefore);
    save(window.get(), QStringLiteral("SearchScreen-quietTime") + ScreenFixture::schemeSuffix(dark));
    // Advancing by exactly quietTime is enough to start the search.
    clock->advance(SearchController::quietTime);
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Searching, 5000);
    save(window.get(), QStringLiteral("SearchScreen-searching") + ScreenFixture::schemeSuffix(dark));
    // The spinner is drawn in the brand orange as soon as the search starts, in either scheme.
    QQuickItem *spinner = named(window->contentItem(), QStringLiteral("fennSpinner")).value(0);
    QVERIFY(spinner && spinner->isVisible());
    // The grab is taken while the reply is still held, so the spinner is the one shown for the
    // search that is under way.
    const QImage searching = window->grabWindow();
    // The spinner's own rectangle, mapped into window coordinates, bounds the pixels that are
    // counted.
    const QRect area = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toRect();
    int orangePixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            orangePixels += searching.pixelColor(x, y) == ScreenFixture::themeColour(window.get(), "orange") ? 1 : 0;
    // Only pixels exactly equal to the theme's orange are counted, and at least twelve must match;
    // the message prints the count found.
    QVERIFY2(orangePixels >= 12, qPrintable(QString::number(orangePixels)));
    // Releasing the held route lets the stored answer through.
    m_catalog.release(catalogPath);
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Results, 10000);
    QVERIFY(search->results()->count() > 0);
    SETTLE_VERIFY(!named(window->contentItem(), QStringLiteral("trackRow")).isEmpty());
    // The two artists' and albums' pictures the server has are in.
    for (const QString &kind : {QStringLiteral("searchArtist"), QStringLiteral("searchAlbum")}) {
        // Only the first two entries of each kind are waited for, since localAnswer gives pictures
        // to two artists.
        for (int index : {0, 1})
            SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(window->contentItem(), kind).value(index)), 10000);
    }
    save(window.get(), QStringLiteral("SearchScreen-results") + ScreenFixture::schemeSuffix(dark));
    // An artist's placeholder symbol stands at the body's size, as the songs' and albums' placeholders do.
    const QList<QQuickItem *> placeholders = named(window->contentItem(), QStringLiteral("artistPlaceholderSymbol"));
    QVERIFY(!placeholders.isEmpty());
    for (QQuickItem *symbol : placeholders)
        QCOMPARE(symbol->property("font").value<QFont>().pixelSize(), 21);
    // Names of one line leave no room for a second: the row ends under the names.
    QQuickItem *artists = named(window->contentItem(), QStringLiteral("searchArtists")).value(0);
    QQuickItem *name = named(artists, QStringLiteral("searchArtistName")).value(0);
    QVERIFY(name);
    QCOMPARE(name->property("lineCount").toInt(), 1);
    // The row's height is a fixed 104 + 7 plus the height of the single name line, so a one-line
    // name adds no empty second line.
    QCOMPARE(artists->height(), 104 + 7 + name->height());

    // Both halves failing is the connection message.
    m_catalog.route(catalogPath, FakeReply::json("{}", 500));
    m_catalog.route(previewPath, FakeReply::json("{}", 500));
    // Both paths now answer 500, and the query changes to a new text whose quiet time has not yet
    // run.
    search->setQuery(QStringLiteral("sol"));
    // While the next text's quiet time runs, the last search's songs stay.
    QCOMPARE(search->contentState(), SearchController::ContentState::Results);
    QVERIFY(named(window->contentItem(), QStringLiteral("searchResults")).value(0)->isVisible());
    // The first visible row is still a song from the "luna" results.
    QCOMPARE(shownTitles(window.get()).value(0), QStringLiteral("Luna"));
    save(window.get(), QStringLiteral("SearchScreen-quietTimeAfterResults") + ScreenFixture::schemeSuffix(dark));
    clock->advance(SearchController::quietTime);
    // Failure comes only once the quiet time passes and both requests fail.
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Failure, 10000);
    QCOMPARE(search->errorText(), QStringLiteral("Comprueba tu conexión e inténtalo de nuevo."));
    save(window.get(), QStringLiteral("SearchScreen-failure") + ScreenFixture::schemeSuffix(dark));

    // The library holds no song with that text.
    search->toggleSource();
    // After the toggle the search reads the library, which holds no songs at this point, so the
    // result is NoResults without a clock advance.
    SETTLE_COMPARE(search->contentState(), SearchController::ContentState::NoResults);
    save(window.get(), QStringLiteral("SearchScreen-noResults") + ScreenFixture::schemeSuffix(dark));

    // Two of the library's three songs have "sol" in their names: only they are listed, as song rows.
    QList<QByteArray> bookmarks;
    // Opening each file for writing creates it empty in the temporary folder; the bookmark stored
    // for it is the file's path as UTF-8.
    for (const char *name : {"Sol de invierno.mp3", "Girasoles.flac", "Lluvia.m4a"}) {
        QFile audio(m_files.filePath(QLatin1String(name)));
        QVERIFY(audio.open(QIODevice::WriteOnly));
        bookmarks.append(audio.fileName().toUtf8());
    }
    // The bookmarks are written first and the library is then restored from them, so the three
    // files become the library's songs.
    m_app->defaults().setBytesList(SettingKeys::localBookmarks.name, bookmarks);
    m_app->library()->restore();
    // The query moves away from "sol" and back, so a new search runs over the restored library;
    // Results is expected with no clock advance.
    search->setQuery(QStringLiteral("sol "));
    search->setQuery(QStringLiteral("sol"));
    SETTLE_COMPARE(search->contentState(), SearchController::ContentState::Results);
    // "Sol de invierno" and "Girasoles" contain "sol" regardless of case, and "Lluvia" does not.
    // The titles are the file names without their extensions.
    SETTLE_COMPARE(shownTitles(window.get()), (QStringList{QStringLiteral("Sol de invierno"), QStringLiteral("Girasoles")}));
    // Local results list songs only, with no artist cards.
    QVERIFY(named(window->contentItem(), QStringLiteral("searchArtist")).isEmpty());
    save(window.get(), QStringLiteral("SearchScreen-localResults") + ScreenFixture::schemeSuffix(dark));
    // The bookmarks are removed and the library restored again, so the tests that follow see an
    // empty library.
    m_app->defaults().remove(SettingKeys::localBookmarks.name);
    m_app->library()->restore();

    search->toggleSource();
    QVERIFY(search->online());
    // The search for "sol" that going online starts ends, as it would on the computer's clock.
    clock->advance(SearchController::quietTime);
}

// More artists than the row holds, some names on two lines: the first ten, every name whole or cut after its
// second line, the row as tall as the tallest name; every song listed.
void tst_SearchScreens::manyArtists()
{
    // Twelve artists come back from the search, but only ten are shown in the row.
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    m_catalog.route(catalogPath, FakeReply::json(twelveArtistAnswer(m_catalog.origin())));
    auto window = open(searchPage);
    QVERIFY(window);
    const auto clock = std::make_shared<ManualClock>();
    auto *search = searchOf(window.get(), clock);
    QVERIFY(search);
    search->setQuery(QStringLiteral("mezcla"));
    clock->advance(SearchController::quietTime);
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Results, 10000);

    QQuickItem *root = window->contentItem();
    QQuickItem *artists = named(root, QStringLiteral("searchArtists")).value(0);
    QVERIFY(artists);
    // The artist and album rows each stop at ten entries, while all twelve songs are listed.
    QCOMPARE(artists->property("count").toInt(), 10);
    QStringList shownArtists;
    for (const ArtistSuggestion &artist : search->artists()->artists())
        shownArtists.append(artist.name);
    QCOMPARE(shownArtists, twelveArtists.first(10));
    QCOMPARE(named(root, QStringLiteral("searchAlbums")).value(0)->property("count").toInt(), 10);
    QCOMPARE(named(root, QStringLiteral("searchSongs")).value(0)->property("count").toInt(), 12);

    // By name: one line, two lines, and cut on its second line.
    const auto nameOf = [&](const QString &artist) -> QQuickItem * {
        for (QQuickItem *card : named(artists, QStringLiteral("searchArtist")))
            if (card->property("name").toString() == artist)
                return named(card, QStringLiteral("searchArtistName")).value(0);
        return nullptr;
    };
    // Waits for the card with the long name before the three cards are read.
    SETTLE_VERIFY(nameOf(twelveArtists.at(2)));
    QQuickItem *oneLine = nameOf(QStringLiteral("Zoé"));
    QQuickItem *twoLines = nameOf(QStringLiteral("Natalia Lafourcade"));
    QQuickItem *cut = nameOf(twelveArtists.at(2));
    QVERIFY(oneLine && twoLines && cut);
    QCOMPARE(oneLine->property("lineCount").toInt(), 1);
    QCOMPARE(twoLines->property("lineCount").toInt(), 2);
    QCOMPARE(twoLines->property("text").toString(), QStringLiteral("Natalia Lafourcade"));
    QCOMPARE(cut->property("lineCount").toInt(), 2);
    const QString cutText = cut->property("text").toString();
    // The cut text ends in "…" directly after a character, never after a space.
    QVERIFY2(cutText.endsWith(QStringLiteral("…")) && !cutText.endsWith(QStringLiteral(" …")), qPrintable(cutText));
    // With a two-line name in the row, the row takes the height of that name instead of a single
    // line's.
    QCOMPARE(artists->height(), 104 + 7 + twoLines->height());
    // The names' tops line up under the pictures.
    QCOMPARE(oneLine->mapToItem(artists, QPointF()).y(), twoLines->mapToItem(artists, QPointF()).y());
    for (int index : {0, 1})
        SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(root, QStringLiteral("searchArtist")).value(index)), 10000);
    save(window.get(), QStringLiteral("SearchScreen-manyArtists") + ScreenFixture::schemeSuffix(dark));

    // At the row's end, the tenth artist is the last.
    // Pushed past its end, the row comes back to rest there, as after a long swipe.
    artists->setProperty("contentX", 100000);
    QMetaObject::invokeMethod(artists, "returnToBounds");
    const auto lastRight = [&] {
        QQuickItem *last = nameOf(twelveArtists.at(9));
        return last ? last->mapToItem(artists, QPointF(last->width(), 0)).x() : -1.0;
    };
    // At rest, the tenth card's right edge sits 20 in from the row's right edge.
    SETTLE_COMPARE(lastRight(), artists->width() - 20);
    // There is no card for the eleventh artist anywhere in the row.
    QVERIFY(!nameOf(twelveArtists.at(10)));
    save(window.get(), QStringLiteral("SearchScreen-manyArtistsEnd") + ScreenFixture::schemeSuffix(dark));
}

// For the first artist card and then the first album card, opens its page from the results and
// goes back twice: once with the songs answer, and once with an empty answer held so that the
// loading and empty pages can be shot.
void tst_SearchScreens::detailPages()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    m_catalog.route(catalogPath, FakeReply::json(localAnswer(m_catalog.origin())));
    auto window = open(searchPage);
    QVERIFY(window);
    const auto clock = std::make_shared<ManualClock>();
    auto *search = searchOf(window.get(), clock);
    QVERIFY(search);
    search->setQuery(QStringLiteral("luna"));
    clock->advance(SearchController::quietTime);
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Results, 10000);

    QQuickItem *stack = named(window->contentItem(), QStringLiteral("SearchScreen")).value(0);
    QVERIFY(stack);
    // Even with transitions turned off, busy is still awaited after every push and pop before the
    // page is read.
    ScreenFixture::withoutTransitions(stack);
    for (const QString &kind : {QStringLiteral("searchArtist"), QStringLiteral("searchAlbum")}) {
        QQuickItem *entry = nullptr;
        SETTLE_VERIFY(entry = named(window->contentItem(), kind).value(0));
        // The click lands 40 in from the entry's top-left corner, so it falls inside the card's
        // picture.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, entry->mapToScene(QPointF(40, 40)).toPoint());
        SETTLE_COMPARE(stack->property("depth").toInt(), 2);
        SETTLE_VERIFY(!stack->property("busy").toBool());
        auto *page = stack->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->objectName(), QStringLiteral("CatalogDetailPage"));
        const bool artist = kind == QLatin1String("searchArtist");
        // An artist's page has an empty albumFilter, and an album's page has one set.
        QCOMPARE(page->property("albumFilter").toString().isEmpty(), artist);
        SETTLE_VERIFY_WITH_TIMEOUT(!named(page, QStringLiteral("detailLoading")).value(0)->isVisible(), 10000);
        SETTLE_VERIFY(!named(page, QStringLiteral("trackRow")).isEmpty());
        QVERIFY(named(page, QStringLiteral("detailPlay")).value(0)->isVisible());
        save(window.get(), artist ? QStringLiteral("CatalogDetailPage-artist") + ScreenFixture::schemeSuffix(dark)
                                  : QStringLiteral("CatalogDetailPage-album") + ScreenFixture::schemeSuffix(dark));
        QQuickItem *back = named(page, QStringLiteral("detailBack")).value(0);
        // The back button is clicked 18 in from its corner.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, back->mapToScene(QPointF(18, 18)).toPoint());
        SETTLE_COMPARE(stack->property("depth").toInt(), 1);
        SETTLE_VERIFY(!stack->property("busy").toBool());

        // Again, while the catalog takes its time: the spinner alone under the header, no play button; then
        // nothing found: the header alone.
        m_catalog.route(catalogPath, FakeReply::json(CatalogReplies::answerWithRows({})));
        m_catalog.hold(catalogPath);
        SETTLE_VERIFY(entry = named(window->contentItem(), kind).value(0));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, entry->mapToScene(QPointF(40, 40)).toPoint());
        SETTLE_COMPARE(stack->property("depth").toInt(), 2);
        SETTLE_VERIFY(!stack->property("busy").toBool());
        page = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(named(page, QStringLiteral("detailLoading")).value(0)->isVisible());
        QVERIFY(!named(page, QStringLiteral("detailPlay")).value(0)->isVisible());
        QVERIFY(named(page, QStringLiteral("detailTitle")).value(0)->isVisible());
        save(window.get(), QStringLiteral("CatalogDetailPage-%1Loading%2").arg(artist ? "artist" : "album", ScreenFixture::schemeSuffix(dark)));
        m_catalog.release(catalogPath);
        SETTLE_VERIFY_WITH_TIMEOUT(!named(page, QStringLiteral("detailLoading")).value(0)->isVisible(), 10000);
        QVERIFY(!named(page, QStringLiteral("detailPlay")).value(0)->isVisible());
        // Once the held reply is released, the page has its header but no song rows.
        QCOMPARE(named(page, QStringLiteral("detailTracks")).value(0)->property("count").toInt(), 0);
        save(window.get(), QStringLiteral("CatalogDetailPage-%1Empty%2").arg(artist ? "artist" : "album", ScreenFixture::schemeSuffix(dark)));
        // The songs answer is routed back before leaving, so the album pass and the later tests
        // search against localAnswer again.
        m_catalog.route(catalogPath, FakeReply::json(localAnswer(m_catalog.origin())));
        back = named(page, QStringLiteral("detailBack")).value(0);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, back->mapToScene(QPointF(18, 18)).toPoint());
        // Back on the results, as they were.
        SETTLE_COMPARE(stack->property("depth").toInt(), 1);
        SETTLE_VERIFY(!stack->property("busy").toBool());
        // Going back leaves the earlier results in place without a new search.
        QCOMPARE(search->contentState(), SearchController::ContentState::Results);
    }
}

// Six rows: each of three heads (an artist without artwork, an album whose artwork answers 404,
// and an album with a picture and a long title) in both schemes. The first word of each tag names
// the screenshot.
void tst_SearchScreens::detailPageHeads_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("album");
    // Served by the fake: empty for no address.
    QTest::addColumn<QString>("artwork");
    QTest::addColumn<QString>("title");

    const QString longTitle = QStringLiteral("Grandes éxitos de la Orquesta Típica de la Ciudad de México en vivo desde el "
                                             "Palacio de Bellas Artes, edición de aniversario");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("artistWithoutArtwork %s", scheme) << dark << false << QString() << QStringLiteral("Sin Foto");
        QTest::addRow("albumArtworkFails %s", scheme) << dark << true << QStringLiteral("/art/gone.png") << QStringLiteral("Luna");
        QTest::addRow("longTitle %s", scheme) << dark << true << QStringLiteral("/art/zoe.png") << longTitle;
    }
}

// The page's head before its songs matter: the placeholder in the page's shape where there is no picture or it
// cannot be had, and a title of more than two lines cut at the end of the second.
void tst_SearchScreens::detailPageHeads()
{
    QFETCH(bool, dark);
    QFETCH(bool, album);
    QFETCH(QString, artwork);
    QFETCH(QString, title);
    m_screens.setScheme(dark);
    m_catalog.route(catalogPath, FakeReply::json(localAnswer(m_catalog.origin())));
    // Any request for this picture gets a 404 plain-text answer.
    m_catalog.route(QStringLiteral("/art/gone.png"), FakeReply{404, {{"Content-Type", "text/plain"}}, "no", 0, false});
    const QString subtitle = album ? QStringLiteral("Zoé") : QStringLiteral("Artista");
    // An album's query is its title followed by " Zoé". An empty artwork path becomes an empty URL
    // instead of a bare origin.
    auto window = open(detailPage, {{QStringLiteral("pageTitle"), title},
                                    {QStringLiteral("pageSubtitle"), subtitle},
                                    {QStringLiteral("pageQuery"), album ? title + QStringLiteral(" Zoé") : title},
                                    {QStringLiteral("pageArtwork"), artwork.isEmpty() ? QUrl() : QUrl(m_catalog.origin() + artwork)},
                                    {QStringLiteral("pageAlbum"), album ? title : QString()}});
    QVERIFY(window);
    QQuickItem *page = named(window->contentItem(), QStringLiteral("CatalogDetailPage")).value(0);
    QVERIFY(page);
    SETTLE_VERIFY_WITH_TIMEOUT(!named(page, QStringLiteral("detailLoading")).value(0)->isVisible(), 10000);
    QQuickItem *square = named(page, QStringLiteral("detailArtwork")).value(0);
    // Only the zoe picture is actually served, so only the long-title rows show a picture.
    const bool pictured = artwork == QLatin1String("/art/zoe.png");
    if (pictured) {
        SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(page), 10000);
    } else if (!artwork.isEmpty()) {
        // Asked for (the first time; the failure may be remembered after) and answered with a failure.
        SETTLE_VERIFY_WITH_TIMEOUT(!m_catalog.requestsTo(artwork).isEmpty(), 10000);
        // A fixed pause after the failed request, before the shot is taken.
        QTest::qWait(300);
    }
    // For the tag "albumArtworkFails dark" the name is "CatalogDetailPage-albumArtworkFails"
    // followed by the scheme's suffix.
    save(window.get(), QStringLiteral("CatalogDetailPage-%1%2").arg(QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0),
                                                                    ScreenFixture::schemeSuffix(dark)));
    const QImage shot = window->grabWindow();

    // The artwork square stays 170 by 170 whether or not there is a picture.
    QCOMPARE(square->size(), QSizeF(170, 170));
    QQuickItem *placeholder = named(page, QStringLiteral("detailPlaceholder")).value(0);
    QCOMPARE(placeholder->isVisible(), !pictured);
    QCOMPARE(pictureShown(page), pictured);
    if (!pictured) {
        // The card in the page's shape, a circle for an artist: a point inside the square's corner is card only
        // on an album's rounded square.
        const QColor card = ScreenFixture::themeColour(window.get(), "card");
        const QColor background = ScreenFixture::themeColour(window.get(), "background");
        // An artist's radius of 85 is half of 170, which turns the square into a circle, while an
        // album keeps corners of radius 22.
        QCOMPARE(placeholder->property("radius").toDouble(), album ? 22.0 : 85.0);
        // The point (30, 85) lies 55 from the centre (85, 85), inside the circle, so it shows card
        // colour in either shape.
        QCOMPARE(shot.pixelColor(square->mapToScene(QPointF(30, 85)).toPoint()), card);
        // The point (10, 10) lies about 106 from the centre, outside a circle of radius 85, but
        // only about 17 from the album's corner centre at (22, 22), inside radius 22, so only an
        // album shows card colour there.
        QCOMPARE(shot.pixelColor(square->mapToScene(QPointF(10, 10)).toPoint()), album ? card : background);
        // The note in the brand's orange, centred on the card.
        QQuickItem *note = named(page, QStringLiteral("detailPlaceholderSymbol")).value(0);
        QCOMPARE(note->property("name").toString(), QStringLiteral("music.note"));
        // The note's colour is compared through its 8-bit RGBA value.
        QCOMPARE(QColor::fromRgba(note->property("color").value<QColor>().rgba()),
                 ScreenFixture::themeColour(window.get(), "orange"));
        // Compares the note's centre with the square's centre at (85, 85) in scene coordinates;
        // the two may differ by at most one in total.
        const QPointF offCentre = note->mapToScene(QPointF(note->width() / 2, note->height() / 2)) - square->mapToScene(QPointF(85, 85));
        QVERIFY2(offCentre.manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    }

    // The title: whole when it fits, else two lines ending in "…" right after a letter; the subtitle below it.
    QQuickItem *heading = named(page, QStringLiteral("detailTitle")).value(0);
    QQuickItem *under = named(page, QStringLiteral("detailSubtitle")).value(0);
    const QString shown = heading->property("text").toString();
    // The accessible name is read through QML and holds the whole title, even when the drawn text
    // is cut.
    QCOMPARE(QQmlExpression(qmlContext(heading), heading, QStringLiteral("Accessible.name")).evaluate().toString(), title);
    // Only the long title is over 40 characters; "Sin Foto" and "Luna" are expected to fit on one
    // line.
    if (title.size() > 40) {
        QCOMPARE(heading->property("lineCount").toInt(), 2);
        QVERIFY2(shown.endsWith(QChar(0x2026)) && !shown.at(shown.size() - 2).isSpace(), qPrintable(shown));
        // The shown text without its final "…" is the start of the title.
        QVERIFY(title.startsWith(shown.chopped(1)));
    } else {
        QCOMPARE(shown, title);
        QCOMPARE(heading->property("lineCount").toInt(), 1);
    }
    // The ellipsis is part of the text that is set, not Text's own eliding, so truncated stays
    // false.
    QVERIFY(!heading->property("truncated").toBool());
    const qreal headingBottom = heading->mapToScene(QPointF(0, heading->height())).y();
    // The subtitle starts at or below the title's bottom edge.
    QVERIFY(headingBottom <= under->mapToScene(QPointF(0, 0)).y());
    QCOMPARE(under->property("text").toString(), subtitle);
}

void tst_SearchScreens::rowsAndCarousel()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    TrackListModel songs;
    // Three songs, the first with a title too long for one line.
    songs.setTracks({song(QStringLiteral("Luna llena de un título que no cabe en una línea"), QStringLiteral("Ana & Los Vientos")),
                     song(QStringLiteral("Sol"), QStringLiteral("Beto")), song(QStringLiteral("Mar"), QStringLiteral("Carla"))});
    TrackListModel none;
    auto window = open(rowsPage, {{QStringLiteral("songs"), QVariant::fromValue(&songs)},
                                  {QStringLiteral("none"), QVariant::fromValue(&none)}});
    QVERIFY(window);
    auto buttons = named(window->contentItem(), QStringLiteral("trackRowRemoveButton"));
    int shown = 0;
    for (QQuickItem *button : buttons)
        shown += button->isVisible() ? 1 : 0;
    // All three rows of the removable list show the button, and the plain list shows none.
    QCOMPARE(shown, 3); // every row of the removable list, none of the plain one
    // From the first frame, before any card is chosen, the first dot is the long one: no dot grows into place.
    const auto dots = named(window->contentItem(), QStringLiteral("featuredCarouselDot"));
    // One dot for each of the three songs.
    QCOMPARE(dots.size(), 3);
    QCOMPARE(dots.at(0)->width(), 18.0);
    QCOMPARE(dots.at(0)->height(), 6.0);
    QCOMPARE(dots.at(1)->width(), 6.0);
    QCOMPARE(dots.at(2)->width(), 6.0);
    // The first card rests 20 in from the leading edge, its dot the long orange one.
    QQuickItem *pager = named(window->contentItem(), QStringLiteral("featuredCarouselPager")).value(0);
    QVERIFY(pager);
    QCOMPARE(pager->property("currentIndex").toInt(), 0);
    // A contentX of -20 leaves the first card 20 in from the leading edge.
    SETTLE_COMPARE(pager->property("contentX").toDouble(), -20.0);
    save(window.get(), QStringLiteral("TrackRows-removeAndCarousel") + ScreenFixture::schemeSuffix(dark));
    // A card without artwork shows the orange-tinted placeholder, not the plain card colour.
    QQuickItem *card = named(window->contentItem(), QStringLiteral("featuredCarouselCard")).value(0);
    QVERIFY(card);
    const QColor tint = window->grabWindow().pixelColor(card->mapToScene(QPointF(30, 30)).toPoint());
    // The pixel at (30, 30) on the card must be clearly redder than it is blue; the message prints
    // its colour.
    QVERIFY2(tint.red() - tint.blue() > 25, qPrintable(tint.name()));

    // Tapping the third dot brings the third card.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, dots.at(2)->mapToScene(QPointF(3, 3)).toPoint());
    SETTLE_COMPARE(pager->property("currentIndex").toInt(), 2);
    // Two steps of 350 + 12 from the first card's -20: -20 + 2 × 362 = 704.
    SETTLE_COMPARE(pager->property("contentX").toDouble(), -20.0 + 2 * (350 + 12));
    SETTLE_COMPARE(dots.at(2)->width(), 18.0);
    SETTLE_COMPARE(dots.at(0)->width(), 6.0);
}

void tst_SearchScreens::menuAddsToAPlaylistOnce()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    TrackListModel songs;
    songs.setTracks({song(QStringLiteral("Sol"), QStringLiteral("Beto")), song(QStringLiteral("Mar"), QStringLiteral("Carla"))});
    TrackListModel none;
    auto window = open(rowsPage, {{QStringLiteral("songs"), QVariant::fromValue(&songs)},
                                  {QStringLiteral("none"), QVariant::fromValue(&none)}});
    QVERIFY(window);
    QQuickItem *row = named(window->contentItem(), QStringLiteral("trackRow")).value(0);
    QVERIFY(row);
    auto *menu = row->findChild<QObject *>(QStringLiteral("trackRowMenu"));
    QVERIFY(menu);
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();

    // Without playlists the menu offers no submenu; the first playlist shows at the next opening.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, centre);
    SETTLE_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("count").toInt(), 2);
    // "Reproducir" alone: the hidden removal takes no room.
    QQuickItem *play = row->findChild<QQuickItem *>(QStringLiteral("trackRowPlay"));
    QVERIFY(play && play->isVisible());
    QCOMPARE(play->property("label").toString(), QStringLiteral("Reproducir"));
    // The remove entry exists but has zero height, because this list sets no removeText.
    QCOMPARE(row->findChild<QQuickItem *>(QStringLiteral("trackRowRemove"))->height(), 0.0);
    save(window.get(), QStringLiteral("TrackRow-menuPlayOnly") + ScreenFixture::schemeSuffix(dark));
    QMetaObject::invokeMethod(menu, "close");
    SETTLE_VERIFY(!menu->property("visible").toBool());

    PlaylistStore *playlists = m_app->playlists();
    // The test relies on the store being empty at this point, so exactly one playlist exists
    // afterwards.
    playlists->createPlaylist(QStringLiteral("Rock & Roll"));
    QCOMPARE(playlists->playlists().size(), 1);
    const QUuid playlistID = playlists->playlists().first().id;
    QTest::mouseClick(window.get(), Qt::RightButton, {}, centre);
    SETTLE_VERIFY(menu->property("opened").toBool());
    // With a playlist present, the menu gains a third entry, the submenu.
    QCOMPARE(menu->property("count").toInt(), 3);
    save(window.get(), QStringLiteral("TrackRow-menu") + ScreenFixture::schemeSuffix(dark));
    // The submenu's entry opens the playlists beside the menu.
    QQuickItem *submenuEntry = nullptr;
    // The entry at index 1 is the submenu's.
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, submenuEntry), Q_ARG(int, 1)));
    QVERIFY(submenuEntry);
    QCOMPARE(submenuEntry->property("text").toString(), QStringLiteral("Agregar a playlist"));
    ScreenFixture::click(window.get(), submenuEntry);
    QObject *submenu = nullptr;
    // The playlists submenu is found by name under the row and must be open.
    SETTLE_VERIFY((submenu = row->findChild<QObject *>(QStringLiteral("trackRowPlaylists"))) && submenu->property("opened").toBool());
    QQuickItem *listed = nullptr;
    QVERIFY(QMetaObject::invokeMethod(submenu, "itemAt", Q_RETURN_ARG(QQuickItem *, listed), Q_ARG(int, 0)));
    QVERIFY(listed && listed->isVisible());
    QCOMPARE(listed->property("label").toString(), QStringLiteral("Rock & Roll"));
    save(window.get(), QStringLiteral("TrackRow-playlistSubmenu") + ScreenFixture::schemeSuffix(dark));

    QObject *entry = nullptr;
    // When more than one candidate has the same label, the last match is the one used.
    for (QObject *candidate : row->findChildren<QObject *>(QStringLiteral("trackRowPlaylist"))) {
        if (candidate->property("label").toString() == QStringLiteral("Rock & Roll"))
            entry = candidate;
    }
    QVERIFY(entry);
    // The same playlist entry is triggered twice in a row.
    QMetaObject::invokeMethod(entry, "triggered");
    QMetaObject::invokeMethod(entry, "triggered");
    TrackListModel *added = playlists->tracksOf(playlistID);
    QVERIFY(added);
    // The playlist ends up holding "Sol" once, so the second trigger adds no duplicate.
    QCOMPARE(added->count(), 1);
    QCOMPARE(added->at(0).title, QStringLiteral("Sol"));
    QMetaObject::invokeMethod(menu, "close");
    // The playlist is deleted, so the next scheme's run starts again with no playlists.
    playlists->deletePlaylist(playlistID);
}

ZZ_WEBENGINE_TEST_MAIN(tst_SearchScreens)
#include "tst_SearchScreens.moc"
