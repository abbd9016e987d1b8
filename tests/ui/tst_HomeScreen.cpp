/*
 * Renders the home screen for a signed-in user with five preferred artists. A FakeHttpServer
 * answers catalog searches by query text and serves four coloured pictures, and a FakeBackend
 * handles sign-in and the synced artists. initTestCase points the app at both servers before
 * starting it, and signs in once. init resets the theme, the history and any held answers before
 * each row. Tests hold the catalog's answers to catch the loading state, release them, wait for
 * the pictures, check titles, counts, positions and colours, and save a picture for each state and
 * colour scheme.
 */
#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "library/HistoryStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/CatalogSearch.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "playback/MusicPlayer.h"
#include "platform/Defaults.h"
#include "ui/models/ArtistSectionListModel.h"
#include "ui/viewmodels/HomeFeedController.h"

#include "AwaitTask.h"
#include "CatalogReplies.h"
#include "FakeBackend.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>
#include <QCoro/QCoroTask>

#include <algorithm>

// Links in the statically built QML plugin, so that the page's module import resolves.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// Catalog searches reach this path as JSON bodies with a "query" field.
const QString catalogPath = QStringLiteral("/youtubei/v1/search");
// catalogAnswer fails every request to this path with 500, so no preview is ever found.
const QString previewPath = QStringLiteral("/search");
const QString email = QStringLiteral("ana.ruiz@correo.mx");
// The artist whose search finds nothing, in the catalog or among the previews.
const QString silentArtist = QStringLiteral("Silencio");
// Preferred artists and how many songs the catalog has for each.
const QList<std::pair<QString, int>> artistSongs{{QStringLiteral("Zoé"), 12},
                                                 {QStringLiteral("Caifanes"), 3},
                                                 {QStringLiteral("Natalia"), 4},
                                                 {silentArtist, 0},
                                                 {QStringLiteral("Julieta"), 2}};

// A 390 by 844 window holding only HomeScreen, in the theme's background colour and body font.
const QByteArray homePage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    HomeScreen {
        anchors.fill: parent
    }
}
)";

// Each picture pairs the colour with a shade 60% lighter (QColor::lighter(160)), so the four
// pictures are told apart.
QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour, colour.lighter(160));
}

// `count` songs titled "<stem> 1", "<stem> 2"…, by `artist`, with pictures the fake server serves.
QByteArray songAnswer(const QString &origin, const QString &stem, const QString &artist, int count)
{
    using namespace CatalogReplies;
    QJsonArray rows;
    // Titles count from 1, so the second new release is "Estreno 2".
    for (int i = 1; i <= count; ++i) {
        // Eleven plain characters, distinct per stem and song.
        const QString id = QString::fromLatin1(QCryptographicHash::hash(stem.toUtf8(), QCryptographicHash::Md5).toHex().left(6))
                           + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        // Pictures cycle through the four served ones by i % 4: songs 1 to 5 use pictures 1, 2, 3,
        // 0, 1.
        const QString picture = origin + QStringLiteral("/art/%1.png").arg(i % 4);
        // Every row names the same artist channel id; only the artist's name differs between
        // answers.
        rows.append(listItem(songRow(id,
                                     stem + QLatin1Char(' ') + QString::number(i),
                                     songSubtitle(artist, QStringLiteral("UCartist0000000000000001")), {picture})));
    }
    return answerWithRows(rows);
}

QString queryOf(const RecordedRequest &request)
{
    // A body that is not a JSON object, or that has no "query", gives an empty string.
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("query")).toString();
}

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

// The feed's visible section titles, top to bottom.
QStringList sectionTitles(QQuickItem *content)
{
    // Hidden titles are dropped. Sorting by each title's y in content's coordinates gives
    // top-to-bottom order, whatever the order of the item tree.
    QList<QQuickItem *> titles;
    for (QQuickItem *title : named(content, QStringLiteral("sectionTitle"))) {
        if (title->isVisible())
            titles.append(title);
    }
    std::sort(titles.begin(), titles.end(), [content](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(content, QPointF()).y() < b->mapToItem(content, QPointF()).y();
    });
    QStringList texts;
    for (QQuickItem *title : titles)
        texts.append(title->property("text").toString());
    return texts;
}

// How many cards a feed row holds (its list creates only the ones in view).
int cardCount(QQuickItem *row)
{
    // value(0) gives null when the row holds no such list, and a missing or hidden list counts as
    // zero cards.
    QQuickItem *cards = named(row, QStringLiteral("androidArtRowCards")).value(0);
    return cards && cards->isVisible() ? cards->property("count").toInt() : 0;
}

constexpr auto pictureShown = &ScreenFixture::pictureShown;

// Whether every card in sight, in the rows and the carousel, shows its song's picture: a picture taken before
// shows placeholders where the songs' pictures belong.
bool picturesInSight(QQuickWindow *window)
{
    // The window's own rectangle in scene coordinates; a card only partly in view still counts.
    const QRectF sight(QPointF(), window->size());
    for (const QString &name : {QStringLiteral("androidArtCard"), QStringLiteral("featuredCarouselCard")}) {
        for (QQuickItem *card : named(window->contentItem(), name)) {
            const QRectF area = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            // Hidden cards and cards wholly outside the window are not checked.
            if (card->isVisible() && area.intersects(sight) && !pictureShown(card))
                return false;
        }
    }
    return true;
}

// The carousel's dots from left to right.
QList<QQuickItem *> dotsInOrder(QQuickItem *root)
{
    QList<QQuickItem *> dots = named(root, QStringLiteral("featuredCarouselDot"));
    std::sort(dots.begin(), dots.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    return dots;
}

// The carousel card whose left edge rests 20 in from the pager's.
QQuickItem *shownCarouselCard(QQuickItem *root, QQuickItem *pager)
{
    // The 1-unit tolerance absorbs fractional positions; null means no card has settled there yet.
    for (QQuickItem *card : named(root, QStringLiteral("featuredCarouselCard"))) {
        if (qAbs(card->mapToItem(pager, QPointF()).x() - 20) < 1)
            return card;
    }
    return nullptr;
}

// A finger's drag across the middle of the item, `dx` to the right (negative: to the left).
void swipe(QQuickWindow *window, QQuickItem *item, int dx)
{
    // The press starts 60 in from the edge the finger moves away from: for a drag of -200 it
    // starts at width - 60 and moves left across the item.
    const QPoint from = item->mapToScene(QPointF(dx < 0 ? item->width() - 60 : 60, item->height() / 2)).toPoint();
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // Ten equal moves (-20 each for a drag of -200), so the pager sees a drag rather than a jump.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

Track played(const QString &title, const QUrl &picture)
{
    // History tracks built locally, each pointing at a picture on the catalog server.
    return testTrack({.url = QUrl(QStringLiteral("https://music.example/") + title),
                      .title = title,
                      .artist = QStringLiteral("Historial"),
                      .album = QStringLiteral("YouTube Music"),
                      .artworkURL = picture});
}

} // namespace

// The home feed drawn offscreen for a signed-in user against a fake catalog and backend, for review.
class tst_HomeScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void feedStates_data();
    void feedStates();
    void greetings_data();
    void greetings();
    void nothingFound_data() { ScreenFixture::schemes(); }
    void nothingFound();

private:
    std::unique_ptr<QQuickWindow> open() const { return m_screens.open(homePage); }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }
    FakeReply catalogAnswer(const RecordedRequest &request) const;
    QStringList askedQueries() const;
    // Gives the backend these preferred artists, by name, and syncs them.
    void prefer(const QStringList &names);

    // Serves the catalog searches, the previews and the pictures, all from one origin.
    FakeHttpServer m_catalog;
    FakeBackend m_backend;
    ScreenFixture m_screens;
    // Set once in initTestCase and shared by every row.
    ZeduZizuzApp *m_app = nullptr;
    // Every catalog search fails, as without a network.
    bool m_unreachable = false;
};

FakeReply tst_HomeScreen::catalogAnswer(const RecordedRequest &request) const
{
    // Preview requests, and every request while m_unreachable is set, fail with 500, and any other
    // path than search gets 404. New releases get 12 "Estreno" songs and playlists 11 "Lista"
    // songs. A known artist's name gets that artist's count, and any other text, such as the
    // joined quick-pick query, gets 25 "Para ti" songs. The screen cuts these to 10, 10, at most
    // 10 per section, and 20 quick picks.
    if (request.path == previewPath || m_unreachable)
        return FakeReply::json("{}", 500);
    if (request.path != catalogPath)
        return FakeReply::json("{}", 404);
    const QString query = queryOf(request);
    const QString origin = m_catalog.origin();
    FakeReply reply;
    if (query == HomeFeedController::newReleasesQuery)
        reply = FakeReply::json(songAnswer(origin, QStringLiteral("Estreno"), QStringLiteral("Varios"), 12));
    else if (query == HomeFeedController::popularPlaylistsQuery)
        reply = FakeReply::json(songAnswer(origin, QStringLiteral("Lista"), QStringLiteral("Varios"), 11));
    else {
        const auto artist = std::find_if(artistSongs.begin(), artistSongs.end(),
                                         [&query](const auto &entry) { return entry.first == query; });
        reply = artist != artistSongs.end()
                    ? FakeReply::json(songAnswer(origin, artist->first, artist->first, artist->second))
                    : FakeReply::json(songAnswer(origin, QStringLiteral("Para ti"), QStringLiteral("Mezcla"), 25));
    }
    return reply;
}

QStringList tst_HomeScreen::askedQueries() const
{
    QStringList queries;
    // Only requests to the search path, in recorded order; picture and preview requests are left
    // out.
    for (const RecordedRequest &request : m_catalog.requestsTo(catalogPath))
        queries.append(queryOf(request));
    return queries;
}

void tst_HomeScreen::prefer(const QStringList &names)
{
    QJsonArray artists;
    for (const QString &name : names) {
        const auto entry = std::find_if(artistSongs.begin(), artistSongs.end(),
                                        [&name](const auto &e) { return e.first == name; });
        // The id is "UC" plus the name's index in artistSongs, the same ids initTestCase gave, so
        // every name in order restores the first list and its key. A name missing from artistSongs
        // gets the index 5, "UC5".
        artists.append(QJsonObject{{QStringLiteral("artist_id"), QStringLiteral("UC%1").arg(entry - artistSongs.begin())},
                                   {QStringLiteral("name"), name}});
    }
    m_backend.reply(FakeBackend::preferredArtistsRead, FakeReply::json(QJsonDocument(artists).toJson()));
    // Blocks until the sync ends, so the new artists are in place before the next step.
    QCoro::waitFor(m_app->cloudSync()->sync(m_app->account()->session()));
}

void tst_HomeScreen::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    // Set before m_screens.start(), so the app started there sees the servers' origins.
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    qputenv("ZEDUZIZUZ_PREVIEWS_ORIGIN", m_catalog.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());
    const QList<QColor> colours{QColor(0x2a, 0x6f, 0x97), QColor(0x9b, 0x2c, 0x5e), QColor(0x3f, 0x8f, 0x4a),
                                QColor(0x7a, 0x4b, 0xb0)};
    // Four pictures, /art/0.png to /art/3.png, each a PNG of its own colour; songAnswer points
    // songs at them.
    for (int i = 0; i < colours.size(); ++i)
        m_catalog.route(QStringLiteral("/art/%1.png").arg(i),
                        FakeReply{200, {{"Content-Type", "image/png"}}, png(colours.at(i)), 0, false});
    // Every other request, the searches included, goes through catalogAnswer.
    m_catalog.setFallback([this](const RecordedRequest &request) { return catalogAnswer(request); });

    m_app = &m_screens.start();

    // Signed in, with five preferred artists.
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-A"), QStringLiteral("ref-A"), QUuid::createUuid(), email));
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, true));
    QJsonArray artists;
    // Ids "UC0" to "UC4" in artistSongs order, the same scheme prefer uses.
    for (qsizetype i = 0; i < artistSongs.size(); ++i)
        artists.append(QJsonObject{{QStringLiteral("artist_id"), QStringLiteral("UC%1").arg(i)},
                                   {QStringLiteral("name"), artistSongs.at(i).first}});
    m_backend.reply(FakeBackend::preferredArtistsRead, FakeReply::json(QJsonDocument(artists).toJson()));
    QVERIFY(awaitTask(m_app->account()->signIn(email, QStringLiteral("secreto-1"))));
    QVERIFY(m_app->account()->session());
    QCoro::waitFor(m_app->cloudSync()->sync(m_app->account()->session()));
    // All five artists must have arrived before any test runs.
    QCOMPARE(m_app->cloudSync()->preferredArtists().size(), artistSongs.size());
}

void tst_HomeScreen::cleanupTestCase()
{
    m_screens.stop();
    // Any violation the backend recorded during the run fails it here.
    QCOMPARE(m_backend.violations(), QStringList());
}

void tst_HomeScreen::init()
{
    m_app->defaults().remove(QStringLiteral("theme"));
    // feedStates records history, which would otherwise reach the next row's continue-listening
    // row.
    m_app->history()->clear();
    // A test that failed while the catalog held its answers leaves none held for the next.
    m_catalog.release(catalogPath);
    // Cleared so that askedQueries counts only this row's searches.
    m_catalog.clearRequests();
}

void tst_HomeScreen::greetings_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<bool>("dark");
    // Three times, one per band, each in dark and light, make six rows; the state names the saved
    // picture.
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("morning %s", scheme) << QTime(8, 0) << QStringLiteral("greetingMorning")
                                            << QStringLiteral("¡Buenos días, ana.ruiz!") << dark;
        QTest::addRow("afternoon %s", scheme) << QTime(12, 0) << QStringLiteral("greetingAfternoon")
                                              << QStringLiteral("¡Buenas tardes, ana.ruiz!") << dark;
        QTest::addRow("evening %s", scheme) << QTime(20, 0) << QStringLiteral("greetingEvening")
                                            << QStringLiteral("¡Buenas noches, ana.ruiz!") << dark;
    }
}

// The greeting by the hour, from its first hour on, at the top of the loaded feed.
void tst_HomeScreen::greetings()
{
    QFETCH(QTime, time);
    QFETCH(QString, state);
    QFETCH(QString, greeting);
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open();
    QVERIFY(window);
    auto *feed = window->findChild<HomeFeedController *>(QStringLiteral("homeFeed"));
    QVERIFY(feed);
    // The clock is set after the screen has opened, and the greeting has to follow at once, before
    // the load ends.
    feed->setClock([time] { return QDateTime(QDate(2026, 12, 12), time); });
    QQuickItem *shown = named(window->contentItem(), QStringLiteral("homeGreeting")).value(0);
    QCOMPARE(shown->property("text").toString(), greeting);
    QVERIFY(shown->isVisible());
    // The picture is saved only after the load has ended and the pictures in view have arrived, so
    // it shows the loaded feed.
    SETTLE_VERIFY_WITH_TIMEOUT(!feed->loading(), 20000);
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(window->contentItem(), QStringLiteral("featuredCarouselCard")).value(0)), 10000);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-") + state + ScreenFixture::schemeSuffix(dark));
}

// Every search failing, as without a network: neither the placeholder nor the carousel, no dots, and of
// the rows only the history's, with its message, right under the greeting.
void tst_HomeScreen::nothingFound()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    QStringList everyArtist;
    for (const auto &entry : artistSongs)
        everyArtist.append(entry.first);
    // The guard runs at scope exit, even when a check fails, restoring reachability and all five
    // artists for the rows and tests that follow.
    const auto restore = qScopeGuard([this, everyArtist] {
        m_unreachable = false;
        prefer(everyArtist);
    });
    // A key the session has not loaded yet.
    m_unreachable = true;
    // Syncs an empty artist list while every search fails.
    prefer({});
    auto window = open();
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    auto *feed = window->findChild<HomeFeedController *>(QStringLiteral("homeFeed"));
    QVERIFY(feed);
    SETTLE_VERIFY_WITH_TIMEOUT(!feed->loading(), 20000);
    // Requests may reach the server in any order, so both lists are sorted; with no artists only
    // the three fixed searches are asked.
    QStringList asked = askedQueries();
    asked.sort();
    QStringList expectedQueries{HomeFeedController::fallbackQuickPickQuery, HomeFeedController::newReleasesQuery,
                                HomeFeedController::popularPlaylistsQuery};
    expectedQueries.sort();
    QCOMPARE(asked, expectedQueries);

    QVERIFY(!named(root, QStringLiteral("featuredCarouselPlaceholder")).value(0)->isVisible());
    QVERIFY(!named(root, QStringLiteral("featuredCarousel")).value(0)->isVisible());
    QVERIFY(named(root, QStringLiteral("featuredCarouselCard")).isEmpty());
    QVERIFY(named(root, QStringLiteral("featuredCarouselDot")).isEmpty());
    QQuickItem *content = named(root, QStringLiteral("homeFeedContent")).value(0);
    QCOMPARE(sectionTitles(content), QStringList{QStringLiteral("Continuar escuchando")});
    QQuickItem *continueRow = named(root, QStringLiteral("homeContinueListening")).value(0);
    // With nothing found, the history's row shrinks to 52 and shows its message.
    QCOMPARE(continueRow->height(), 52.0);
    QQuickItem *message = named(continueRow, QStringLiteral("androidArtRowEmpty")).value(0);
    QVERIFY(message && message->isVisible());
    // The message's text is the second child of the empty-row item.
    QCOMPARE(message->childItems().value(1)->property("text").toString(), QStringLiteral("Tu música aparecerá aquí"));
    const QList<QQuickItem *> titles = named(content, QStringLiteral("sectionTitle"));
    QQuickItem *title = *std::find_if(titles.begin(), titles.end(), [](QQuickItem *item) { return item->isVisible(); });
    QQuickItem *header = named(root, QStringLiteral("homeGreetingHeader")).value(0);
    // Waits for layout to settle, then puts the first visible title at the header's height in
    // content.
    SETTLE_COMPARE(title->mapToItem(content, QPointF()).y(), header->height());
    // The last eleven characters are ", " plus the e-mail's local part and "!".
    QCOMPARE(named(root, QStringLiteral("homeGreeting")).value(0)->property("text").toString().right(11),
             QStringLiteral(", ana.ruiz!"));
    save(window.get(), QStringLiteral("HomeScreen-nothingFound") + ScreenFixture::schemeSuffix(dark));
}

void tst_HomeScreen::feedStates_data()
{
    ScreenFixture::schemes();
}

void tst_HomeScreen::feedStates()
{
    QFETCH(bool, dark);
    const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    m_screens.setScheme(dark);

    // Loading: the answers wait.
    m_catalog.hold(catalogPath);
    auto window = open();
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    auto *feed = window->findChild<HomeFeedController *>(QStringLiteral("homeFeed"));
    QVERIFY(feed);
    QQuickItem *content = named(root, QStringLiteral("homeFeedContent")).value(0);
    QVERIFY(content);
    QVERIFY(feed->loading());
    // While loading, the placeholder shows in place of the carousel, and only the history's row,
    // empty, has a title.
    QVERIFY(named(root, QStringLiteral("featuredCarouselPlaceholder")).value(0)->isVisible());
    QVERIFY(!named(root, QStringLiteral("featuredCarousel")).value(0)->isVisible());
    QCOMPARE(sectionTitles(content), QStringList({QStringLiteral("Continuar escuchando")}));
    QQuickItem *continueRow = named(root, QStringLiteral("homeContinueListening")).value(0);
    QVERIFY(named(continueRow, QStringLiteral("androidArtRowEmpty")).value(0)->isVisible());
    // The greeting speaks to the e-mail's local part.
    const QString greeting = named(root, QStringLiteral("homeGreeting")).value(0)->property("text").toString();
    QVERIFY2(greeting.endsWith(QStringLiteral(", ana.ruiz!")), qPrintable(greeting));
    QVERIFY2(greeting.startsWith(QStringLiteral("¡Buenos días")) || greeting.startsWith(QStringLiteral("¡Buenas tardes"))
                 || greeting.startsWith(QStringLiteral("¡Buenas noches")),
             qPrintable(greeting));
    QCOMPARE(named(root, QStringLiteral("homeSubtitle")).value(0)->property("text").toString(),
             QStringLiteral("Disfruta tu música favorita"));
    // The bar: logo and avatar button at 40.
    QCOMPARE(named(root, QStringLiteral("homeLogo")).value(0)->size(), QSizeF(40, 40));
    QQuickItem *avatar = named(root, QStringLiteral("profileAvatarSlot")).value(0);
    // Class names of QML-defined types carry a generated suffix, so only the prefix is compared.
    QVERIFY(QLatin1String(avatar->metaObject()->className()).startsWith(QLatin1String("ProfileAvatarButton")));
    QCOMPARE(avatar->size(), QSizeF(40, 40));
    save(window.get(), QStringLiteral("HomeScreen-loading") + scheme);
    // Sends every held answer.
    m_catalog.release(catalogPath);

    // Loaded, with no history: "Continuar escuchando" takes the first twelve quick picks.
    SETTLE_VERIFY_WITH_TIMEOUT(!feed->loading(), 20000);
    QStringList queries = askedQueries();
    QCOMPARE(queries.size(), 7); // quick picks, new releases, playlists, four picked artists
    QVERIFY(queries.contains(HomeFeedController::newReleasesQuery));
    QVERIFY(queries.contains(HomeFeedController::popularPlaylistsQuery));
    // The quick-pick query names the four picked artists in picked order; the sections follow that order.
    const auto quick = std::find_if(queries.begin(), queries.end(),
                                    [](const QString &query) { return query.contains(QLatin1Char(' ')) && !query.contains(QStringLiteral("México")); });
    QVERIFY(quick != queries.end());
    const QString quickQuery = *quick;
    // The artist names hold no spaces, so the quick-pick query splits back into exactly the picked
    // names.
    const QStringList picked = quickQuery.split(QLatin1Char(' '));
    QCOMPARE(picked.size(), 4);
    QCOMPARE(QSet<QString>(picked.begin(), picked.end()).size(), 4);
    QStringList expected;
    for (const QString &name : picked) {
        QVERIFY(std::any_of(artistSongs.begin(), artistSongs.end(), [&name](const auto &e) { return e.first == name; }));
        QVERIFY(queries.contains(name));
        // silentArtist has no songs and gets no section. The others get "Porque te gusta" plus the
        // name, in picked order, above the four fixed rows.
        if (name != silentArtist)
            expected.append(QStringLiteral("Porque te gusta ") + name);
    }
    expected += QStringList{QStringLiteral("Continuar escuchando"), QStringLiteral("Recomendado para ti"),
                            QStringLiteral("Nuevos lanzamientos"), QStringLiteral("Playlists populares")};
    SETTLE_COMPARE(sectionTitles(content), expected);

    QVERIFY(!named(root, QStringLiteral("featuredCarouselPlaceholder")).value(0)->isVisible());
    QVERIFY(named(root, QStringLiteral("featuredCarousel")).value(0)->isVisible());
    // Five dots, one for each carousel card built from the first five quick picks.
    QCOMPARE(named(root, QStringLiteral("featuredCarouselDot")).size(), 5);
    // With no history, continue listening holds twelve quick picks. Recommended holds 20, and new
    // releases (12) and playlists (11) are cut to 10.
    QCOMPARE(cardCount(continueRow), 12);
    QCOMPARE(feed->continueListeningModel()->at(0).title, QStringLiteral("Para ti 1"));
    QCOMPARE(cardCount(named(root, QStringLiteral("homeRecommended")).value(0)), 20);
    QCOMPARE(cardCount(named(root, QStringLiteral("homeNewReleases")).value(0)), 10);
    QCOMPARE(cardCount(named(root, QStringLiteral("homePopularPlaylists")).value(0)), 10);
    for (QQuickItem *section : named(root, QStringLiteral("homeArtistSection"))) {
        const QString title = named(section, QStringLiteral("sectionTitle")).value(0)->property("text").toString();
        const QString artist = title.mid(QStringLiteral("Porque te gusta ").size());
        const auto entry = std::find_if(artistSongs.begin(), artistSongs.end(),
                                        [&artist](const auto &e) { return e.first == artist; });
        QVERIFY(entry != artistSongs.end());
        // Each section holds its artist's count up to ten: 12 gives 10, 3 gives 3.
        QCOMPARE(cardCount(named(section, QStringLiteral("androidArtRow")).value(0)), std::min(entry->second, 10));
    }
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(root, QStringLiteral("featuredCarouselCard")).value(0)), 10000);
    // The quick picks in place of the history, where the history's row is: the first screen looks the same
    // with a history or without.
    auto *feedScroll = named(root, QStringLiteral("homeFeedScroll")).value(0);
    QVERIFY(feedScroll);
    // Scrolls so the history's row sits 200 below the top of the view.
    feedScroll->setProperty("contentY", continueRow->mapToItem(content, QPointF()).y() - 200);
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(continueRow, QStringLiteral("androidArtCard")).value(0)), 10000);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    QCOMPARE(named(continueRow, QStringLiteral("androidArtCard")).value(0)->property("track").value<Track>().title,
             QStringLiteral("Para ti 1"));
    QVERIFY(!named(continueRow, QStringLiteral("androidArtRowEmpty")).value(0)->isVisible());
    save(window.get(), QStringLiteral("HomeScreen-emptyHistory") + scheme);
    // Kept to compare with the same view once a history exists.
    const QImage emptyHistory = window->grabWindow();
    feedScroll->setProperty("contentY", 0);

    // With a history, "Continuar escuchando" shows it, the last played first.
    m_app->history()->record(played(QStringLiteral("Primera"), QUrl(m_catalog.origin() + QStringLiteral("/art/2.png"))));
    // Recorded second, so it is shown first.
    m_app->history()->record(played(QStringLiteral("Segunda"), QUrl(m_catalog.origin() + QStringLiteral("/art/3.png"))));
    SETTLE_COMPARE(cardCount(continueRow), 2);
    QCOMPARE(feed->continueListeningModel()->at(0).title, QStringLiteral("Segunda"));
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-loaded") + scheme);

    // A swipe to the left brings the second card where the first was, and the long orange dot to second place.
    QQuickItem *pager = named(root, QStringLiteral("featuredCarouselPager")).value(0);
    QVERIFY(pager);
    QCOMPARE(pager->property("currentIndex").toInt(), 0);
    const QList<QQuickItem *> dots = dotsInOrder(root);
    QCOMPARE(dots.size(), 5);
    // Drags 200 to the left across the pager.
    swipe(window.get(), pager, -200);
    SETTLE_COMPARE(pager->property("currentIndex").toInt(), 1);
    // One step is 350 + 12 = 362 from a start of -20, so contentX settles at 342 and the second
    // card rests 20 in, where shownCarouselCard looks.
    SETTLE_COMPARE(pager->property("contentX").toDouble(), -20.0 + (350 + 12));
    // The current dot widens to 18 and turns orange; the others stay 6 by 6 in another colour.
    SETTLE_COMPARE(dots.at(1)->width(), 18.0);
    const QColor orange = ScreenFixture::themeColour(window.get(), "orange");
    QCOMPARE(dots.at(1)->property("color").value<QColor>().rgba(), orange.rgba());
    const QImage swipedPicture = window->grabWindow();
    for (int i : {0, 2, 3, 4}) {
        QCOMPARE(dots.at(i)->size(), QSizeF(6, 6));
        QVERIFY(dots.at(i)->property("color").value<QColor>().rgba() != orange.rgba());
        // A dot a tap acts on stands out from the background just above it.
        const QColor drawn = swipedPicture.pixelColor(dots.at(i)->mapToScene(QPointF(3, 3)).toPoint());
        // Sampled at the dot's centre (3, 3) and 4 above its top edge; the ratio has to reach 3.
        const QColor around = swipedPicture.pixelColor(dots.at(i)->mapToScene(QPointF(3, -4)).toPoint());
        const double contrast = ScreenFixture::contrast(drawn, around);
        QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
    }
    QQuickItem *second = shownCarouselCard(root, pager);
    QVERIFY(second);
    QCOMPARE(second->property("track").value<Track>().title, feed->carouselModel()->at(1).title);
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(second), 10000);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-carouselSwiped") + scheme);
    // Grabbed with the feed at the top and the carousel on its second card, to compare with the
    // screen during the reload.
    const QImage swiped = window->grabWindow();
    // Scrolled to the history's row, and then to the last rows.
    auto *scroller = named(root, QStringLiteral("homeFeedScroll")).value(0);
    QVERIFY(scroller);
    scroller->setProperty("contentY", continueRow->mapToItem(content, QPointF()).y() - 200);
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(continueRow, QStringLiteral("androidArtCard")).value(0)), 10000);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-loadedHistory") + scheme);
    // The same scroll position as emptyHistory, so the history's two cards have to change the
    // picture.
    QVERIFY(window->grabWindow() != emptyHistory);
    QQuickItem *releases = named(root, QStringLiteral("homeNewReleases")).value(0);
    // Scrolls so the new-releases row sits 300 below the top.
    scroller->setProperty("contentY", releases->mapToItem(content, QPointF()).y() - 300);
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(releases, QStringLiteral("androidArtCard")).value(0)), 10000);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-loadedEnd") + scheme);

    // A card plays its song with its row as the queue.
    QQuickItem *card = named(releases, QStringLiteral("androidArtCard")).value(1);
    QVERIFY(card);
    // The second card of new releases is "Estreno 2", since titles count from 1; (75, 75) taps
    // inside it.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, card->mapToScene(QPointF(75, 75)).toPoint());
    MusicPlayer &player = *m_app->player();
    SETTLE_VERIFY(player.track());
    QCOMPARE(player.track()->title, QStringLiteral("Estreno 2"));
    // The queue is the whole new-releases row.
    QCOMPARE(player.queue(), feed->newReleaseModel()->tracks());
    // Stopped so the later steps run without playback.
    player.stop();

    // A new key loads again; the carousel stays while the new load runs.
    m_catalog.hold(catalogPath);
    // Cleared so the reload's searches are counted on their own.
    m_catalog.clearRequests();
    const QList<PreferredArtist> current = m_app->cloudSync()->preferredArtists();
    QJsonArray reordered;
    // Reversed order with the same ids: the key changes, so the open screen loads again.
    for (auto artist = current.rbegin(); artist != current.rend(); ++artist)
        reordered.append(QJsonObject{{QStringLiteral("artist_id"), artist->id}, {QStringLiteral("name"), artist->name}});
    m_backend.reply(FakeBackend::preferredArtistsRead, FakeReply::json(QJsonDocument(reordered).toJson()));
    QCoro::waitFor(m_app->cloudSync()->sync(m_app->account()->session()));
    QVERIFY(feed->loading());
    QVERIFY(named(root, QStringLiteral("featuredCarousel")).value(0)->isVisible());
    QVERIFY(!named(root, QStringLiteral("featuredCarouselPlaceholder")).value(0)->isVisible());
    // Until each answer comes, the earlier lists stay as they were, the carousel on the card swiped to.
    scroller->setProperty("contentY", 0);
    // The lists and the pager keep what they had until the new answers arrive.
    QCOMPARE(sectionTitles(content), expected);
    QCOMPARE(cardCount(named(root, QStringLiteral("homeRecommended")).value(0)), 20);
    QCOMPARE(cardCount(releases), 10);
    QCOMPARE(cardCount(continueRow), 2);
    QCOMPARE(pager->property("currentIndex").toInt(), 1);
    QCOMPARE(dots.at(1)->width(), 18.0);
    SETTLE_VERIFY_WITH_TIMEOUT(picturesInSight(window.get()), 10000);
    save(window.get(), QStringLiteral("HomeScreen-reloading") + scheme);
    // Nothing on screen tells of the new load.
    QCOMPARE(window->grabWindow(), swiped);
    // The reload's held answers are sent; afterwards it has asked the same seven searches.
    m_catalog.release(catalogPath);
    SETTLE_VERIFY_WITH_TIMEOUT(!feed->loading(), 20000);
    QCOMPARE(askedQueries().size(), 7);

    // Back on the tab later: the screen is made again and shows what the session found, asking nothing.
    const QList<Track> found = feed->quickPickModel()->tracks();
    QVERIFY(!found.isEmpty());
    // Destroying the window removes the screen; the next open builds a new one.
    window.reset();
    m_catalog.clearRequests();
    window = open();
    QVERIFY(window);
    feed = window->findChild<HomeFeedController *>(QStringLiteral("homeFeed"));
    QVERIFY(feed);
    // The new screen is not loading at all and shows the quick picks found before.
    QVERIFY(!feed->loading());
    QCOMPARE(feed->quickPickModel()->tracks(), found);
    QCOMPARE(feed->newReleaseModel()->count(), HomeFeedController::releaseLimit);
    QVERIFY(named(window->contentItem(), QStringLiteral("featuredCarousel")).value(0)->isVisible());
    // A search of the test's own, made after the screen: had the screen asked again, its searches would have
    // reached the server before this one's answer came back.
    const QString probe = QStringLiteral("Sonda");
    // The probe's text is not an artist name, so catalogAnswer gives it the 25-song answer and the
    // result is never empty.
    QVERIFY(!QCoro::waitFor(m_app->catalogSearch()->search(probe, {})).isEmpty());
    QCOMPARE(askedQueries(), QStringList{probe});
    window.reset();

    // The artists' first order again, so that the next row's screen loads: no screen is open, nothing loads.
    QJsonArray first;
    for (const PreferredArtist &artist : current)
        first.append(QJsonObject{{QStringLiteral("artist_id"), artist.id}, {QStringLiteral("name"), artist.name}});
    m_backend.reply(FakeBackend::preferredArtistsRead, FakeReply::json(QJsonDocument(first).toJson()));
    QCoro::waitFor(m_app->cloudSync()->sync(m_app->account()->session()));
    // Checks that the sync brought back the artists' first order exactly.
    QCOMPARE(m_app->cloudSync()->preferredArtists(), current);
}

ZZ_WEBENGINE_TEST_MAIN(tst_HomeScreen)
#include "tst_HomeScreen.moc"
