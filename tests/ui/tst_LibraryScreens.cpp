/*
 * Drives the library screen, its collection and playlist pages and the backup page inside one
 * running application, offscreen, with artwork served by a local fake HTTP server. Each test opens
 * a small QML window or the main window, finds items by objectName, clicks and types as a user
 * would, then uses the SETTLE macros to wait until the screen and the stores agree. Before every
 * test, init resets the theme and refills the playlist, history and download stores. Each test
 * therefore starts from the same three playlists, three history songs and three downloads. Many
 * steps save a picture of the window for each colour scheme.
 */
#include "library/DownloadStore.h"
#include "library/HistoryStore.h"
#include "library/PerUserRecord.h"
#include "library/PlaylistStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "catalog/TrackListModel.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"
#include "playback/MusicPlayer.h"
#include "ui/FennTheme.h"
#include "ui/viewmodels/BackupRestoreController.h"
#include "ui/viewmodels/LibraryController.h"

#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

// Registers the statically linked QML plugin so the module import used by the pages resolves
// without searching for a plugin on disk.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// The smallest window that hosts a LibraryScreen on its own: 390 by 844, filled by the screen,
// with the theme's background and body font, and without the root view's tabs around it.
const QByteArray libraryPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    LibraryScreen {
        anchors.fill: parent
    }
}
)";

// Encodes a PNG of the given colour, passing white as the second colour to ScreenFixture::png; the
// fake server returns it as the artwork body.
QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour, Qt::white);
}

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

// Same search as named, with hidden items dropped, so lookups and counts reflect only what is on
// screen, such as rows and remove buttons after a removal.
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found = named(root, name);
    found.removeIf([](QQuickItem *item) { return !item->isVisible(); });
    return found;
}

// Reads each item's text property in order. An item without one adds an empty string, because an
// invalid QVariant converts to an empty string, so the list keeps one entry per item.
QStringList texts(const QList<QQuickItem *> &items)
{
    QStringList found;
    for (QQuickItem *item : items)
        found.append(item->property("text").toString());
    return found;
}

constexpr auto typeText = &ScreenFixture::typeText;

// An item's accessible name, from its attached Accessible object.
QString accessibleName(QQuickItem *item)
{
    // The Accessible attached object is a child QObject whose class name starts with
    // QQuickAccessibleAttached. The first such child supplies the name, and an item without one
    // yields an empty string.
    for (QObject *child : item->children()) {
        if (QLatin1String(child->metaObject()->className()).startsWith(QLatin1String("QQuickAccessibleAttached")))
            return child->property("name").toString();
    }
    return {};
}

// Reads the item's color property; an item with no such property gives a default, invalid QColor.
QColor colour(QQuickItem *item)
{
    return item->property("color").value<QColor>();
}

} // namespace

// The library screen, its collection pages and the backup page, offscreen in the real application with
// artwork from a fake server; pictures for review, and the library through the whole window.
class tst_LibraryScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void libraryScreen_data();
    void libraryScreen();
    // Runs once for each colour scheme, with the same dark column the other scheme-driven tests
    // fetch.
    void creatingAPlaylist_data() { ScreenFixture::schemes(); }
    void creatingAPlaylist();
    void enterConfirmsTheCreateAlert_data();
    void enterConfirmsTheCreateAlert();
    void keysGoBackOnePage_data();
    void keysGoBackOnePage();
    void collectionPages_data();
    void collectionPages();
    void playlistPage_data();
    void playlistPage();
    void deletedPlaylist_data();
    void deletedPlaylist();
    void backupPage_data();
    void backupPage();
    void backupRestoresThroughTheWindow();

private:
    Track song(const QString &title, const QString &artist, bool picture = true) const;
    void fillStores();
    void seedDownloads(const QStringList &titles);
    // Opens a window on the given QML through the fixture; the unique_ptr deletes the window when
    // the test returns.
    std::unique_ptr<QQuickWindow> open(const QByteArray &page) const { return m_screens.open(page); }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }
    // Scrolls the item into its list's view, then clicks its centre.
    void click(QQuickWindow *window, QQuickItem *item);
    // The stack's page once it settled at that depth.
    QQuickItem *pageAt(QQuickItem *stack, int depth);

    // Serves the artwork route registered in initTestCase; song builds every audio and artwork URL
    // from its origin.
    FakeHttpServer m_server;
    // Starts and stops the application and opens QML pages in it; it also switches the colour
    // scheme and saves pictures.
    ScreenFixture m_screens;
    // Set in initTestCase from the started fixture, so it must not be used before then. Every test
    // reaches the stores, player, defaults and records through it.
    ZeduZizuzApp *m_app = nullptr;
    // Holds the backup files the backup tests write and read; QTemporaryDir removes the folder
    // when the test object is destroyed.
    QTemporaryDir m_files;
};

// Animations are made fast and ScreenFixture::closeServices is called before the app starts. The
// artwork route is also in place before any page can request a picture.
void tst_LibraryScreens::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    // Requests for the large artwork get status 200, an image/png content type and a dark cyan PNG
    // body.
    m_server.route(QStringLiteral("/art/600x600bb.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});

    // The application starts once for the whole run and every test shares it, which is why init
    // resets its state each time.
    m_app = &m_screens.start();
}

void tst_LibraryScreens::cleanupTestCase()
{
    m_screens.stop();
}

// The audio URL is the server origin plus /audio/ plus the percent-encoded title, so "Bajada uno"
// becomes .../audio/Bajada%20uno. With picture false the artwork stays empty, which gives rows
// without a picture.
Track tst_LibraryScreens::song(const QString &title, const QString &artist, bool picture) const
{
    std::optional<QUrl> artwork;
    if (picture)
        artwork = QUrl(m_server.origin() + QStringLiteral("/art/100x100bb.png"));
    return testTrack(
        {.url = QUrl(m_server.origin() + QStringLiteral("/audio/") + QString::fromLatin1(QUrl::toPercentEncoding(title))),
         .title = title,
         .artist = artist,
         .artworkURL = artwork});
}

// Entries whose files exist, as finished downloads leave them.
void tst_LibraryScreens::seedDownloads(const QStringList &titles)
{
    DownloadStore *downloads = m_app->downloads();
    // Iterates an explicit copy of the store's list, because remove changes that list during the
    // loop. Every earlier entry is cleared, so only the seeded titles remain.
    for (const Track &entry : QList<Track>(downloads->tracks()))
        downloads->remove(entry);
    // The files sit in the guest folder, matching the guest record key written below.
    const QString folder = DownloadStore::downloadsRoot() + QStringLiteral("/guest");
    QVERIFY(QDir().mkpath(folder));
    QList<Track> entries;
    int index = 0;
    for (const QString &title : titles) {
        // IDs are zero-padded to three digits, so three titles become descarga001, descarga002 and
        // descarga003, and each ID names its .m4a file.
        const QString videoID = QStringLiteral("descarga%1").arg(++index, 3, 10, QLatin1Char('0'));
        QFile file(folder + QLatin1Char('/') + videoID + QStringLiteral(".m4a"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("audio");
        // Odd positions keep their artwork and even ones lose it. With three titles, the first and
        // third have pictures and the second has none.
        Track entry = song(title, QStringLiteral("Descargado"), index % 2 == 1);
        entry.url = QUrl::fromLocalFile(file.fileName());
        entry.cloudID = videoID;
        entries.append(entry);
    }
    // Writes the entries straight into the guest record in the store's encoding. activate with no
    // user then reloads the store from that record, and the size check proves every entry was read
    // back.
    m_app->records().write(DownloadStore::recordPrefix + QStringLiteral("guest"),
                           PerUserRecord::encode(Track::listToJson(entries)));
    downloads->activate(std::nullopt);
    QCOMPARE(downloads->tracks().size(), titles.size());
}

// Three playlists (one with songs, one empty), three songs in the history, two downloads.
void tst_LibraryScreens::fillStores()
{
    // replaceAll with an empty list drops playlists left by earlier tests, such as Viaje or Nueva,
    // before the three fixed ones are created.
    PlaylistStore *playlists = m_app->playlists();
    playlists->replaceAll({});
    playlists->createPlaylist(QStringLiteral("Para correr"));
    playlists->createPlaylist(QStringLiteral("Vacía"));
    playlists->createPlaylist(QStringLiteral("Rock & Roll <en vivo>"));
    // The newest playlist is listed first, so first() is "Rock & Roll <en vivo>". Only that
    // playlist gets songs: three of them, one with a long title and no artwork.
    const QUuid rock = playlists->playlists().first().id;
    for (const Track &track : {song(QStringLiteral("Sol"), QStringLiteral("Beto")),
                               song(QStringLiteral("Luna llena de un título que no cabe en una línea"),
                                    QStringLiteral("Ana & Los Vientos"), false),
                               song(QStringLiteral("Mar"), QStringLiteral("Carla"))})
        playlists->add(track, rock);

    HistoryStore *history = m_app->history();
    // History is cleared, then filled in play order; the pages list it newest first, so Tercera
    // leads.
    history->clear();
    for (const Track &track : {song(QStringLiteral("Primera"), QStringLiteral("Dani")), song(QStringLiteral("Segunda"), QStringLiteral("Eva"), false),
                               song(QStringLiteral("Tercera"), QStringLiteral("Fer"))})
        history->record(track);

    seedDownloads({QStringLiteral("Bajada uno"), QStringLiteral("Bajada dos"), QStringLiteral("Bajada tres")});
}

void tst_LibraryScreens::init()
{
    // Removing the stored theme returns the app to its default scheme before each test;
    // scheme-driven tests then call setScheme.
    m_app->defaults().remove(QStringLiteral("theme"));
    fillStores();
}

// Only the nearest Flickable ancestor is scrolled. The item is placed 40 below the view's top,
// clamped between 0 and the last scroll position. For an item 900 down a 1200-high content in an
// 844-high view, contentY = clamp(860, 0, 356) = 356. An item outside any Flickable is clicked
// where it stands.
void tst_LibraryScreens::click(QQuickWindow *window, QQuickItem *item)
{
    // A null item records a failure and returns before the pointer is used.
    QVERIFY(item);
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        auto *content = up->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal bottom = std::max(0.0, up->property("contentHeight").toReal() - up->height());
        up->setProperty("contentY", std::clamp(top - 40, 0.0, bottom));
        break;
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The wait also requires busy to be false, so a push or pop transition has finished before
// currentItem is read. On a timeout after 5000 it returns nullptr, which callers check with
// QVERIFY.
QQuickItem *tst_LibraryScreens::pageAt(QQuickItem *stack, int depth)
{
    if (!settle([&] { return stack->property("depth").toInt() == depth && !stack->property("busy").toBool(); }, 5000))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

void tst_LibraryScreens::libraryScreen_data()
{
    // One row per colour scheme, supplying the dark column that libraryScreen fetches.
    ScreenFixture::schemes();
}

void tst_LibraryScreens::libraryScreen()
{
    // The scheme is set before the window opens; theme.isDark below checks that it took effect.
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();

    QCOMPARE(texts(named(root, QStringLiteral("libraryTitle"))), QStringList{QStringLiteral("Playlist")});
    QCOMPARE(texts(named(root, QStringLiteral("librarySubtitle"))), QStringList{QStringLiteral("Tus colecciones de música")});
    QCOMPARE(texts(named(root, QStringLiteral("sectionTitle"))),
             (QStringList{QStringLiteral("Fijadas"), QStringLiteral("Mis playlists"), QStringLiteral("Playlists inteligentes")}));
    QCOMPARE(named(root, QStringLiteral("profileAvatarSlot")).value(0)->size(), QSizeF(38, 38));
    // Newest first, each with its count.
    QCOMPARE(texts(named(root, QStringLiteral("playlistName"))),
             (QStringList{QStringLiteral("Rock & Roll <en vivo>"), QStringLiteral("Vacía"), QStringLiteral("Para correr")}));
    // Counts come from each playlist's songs. Only Rock received songs in fillStores, so it reads
    // 3 canciones and the other two read 0.
    QCOMPARE(texts(named(root, QStringLiteral("playlistCount"))),
             (QStringList{QStringLiteral("3 canciones"), QStringLiteral("0 canciones"), QStringLiteral("0 canciones")}));
    QVERIFY(!named(root, QStringLiteral("noPlaylists")).value(0)->isVisible());
    QQuickItem *favorites = named(root, QStringLiteral("favoritesCard")).value(0);
    QQuickItem *history = named(root, QStringLiteral("historyCard")).value(0);
    // Favourites show 0 because nobody is signed in. The history and downloads cards show the
    // three entries made by fillStores.
    QCOMPARE(texts(named(favorites, QStringLiteral("pinnedSubtitle"))), QStringList{QStringLiteral("0 canciones")});
    QCOMPARE(texts(named(history, QStringLiteral("pinnedTitle"))), QStringList{QStringLiteral("Escuchadas recientemente")});
    QCOMPARE(texts(named(history, QStringLiteral("pinnedSubtitle"))), QStringList{QStringLiteral("3 canciones")});
    QCOMPARE(texts(named(named(root, QStringLiteral("downloadsCard")).value(0), QStringLiteral("smartSubtitle"))),
             QStringList{QStringLiteral("3 canciones")});
    QCOMPARE(texts(named(named(root, QStringLiteral("topCard")).value(0), QStringLiteral("smartSubtitle"))),
             QStringList{QStringLiteral("Top 50")});
    // The history card is card on card: its marks are white in the dark and the text colour in the light.
    FennTheme theme(m_app);
    // A theme object on the app reads the same scheme as the page and supplies the expected
    // colours to compare against.
    QCOMPARE(theme.isDark(), dark);
    QCOMPARE(colour(named(history, QStringLiteral("pinnedSymbol")).value(0)), dark ? FennTheme::white() : theme.primary());
    QCOMPARE(colour(named(history, QStringLiteral("pinnedTitle")).value(0)), dark ? FennTheme::white() : theme.primary());
    QCOMPARE(colour(named(favorites, QStringLiteral("pinnedTitle")).value(0)), FennTheme::white());
    // Fixed sizes of the favourites card, the new-playlist card and the round button; a layout
    // change that alters any of them fails here.
    QCOMPARE(favorites->height(), 145.0);
    QCOMPARE(named(root, QStringLiteral("newPlaylistCard")).value(0)->height(), 56.0);
    QCOMPARE(named(root, QStringLiteral("addPlaylistButton")).value(0)->size(), QSizeF(58, 58));
    // Counts follow their stores.
    m_app->history()->record(song(QStringLiteral("Cuarta"), QStringLiteral("Gil")));
    // SETTLE_COMPARE waits for the card's binding to follow the store's change, rather than
    // comparing at once.
    SETTLE_COMPARE(texts(named(history, QStringLiteral("pinnedSubtitle"))), QStringList{QStringLiteral("4 canciones")});
    save(window.get(), QStringLiteral("LibraryScreen-collections") + ScreenFixture::schemeSuffix(dark));
    // One song reads in the singular.
    m_app->history()->clear();
    // After a clear and one new recording the count is 1, which must use the singular canción.
    m_app->history()->record(song(QStringLiteral("Sola"), QStringLiteral("Gil")));
    SETTLE_COMPARE(texts(named(history, QStringLiteral("pinnedSubtitle"))), QStringList{QStringLiteral("1 canción")});

    QQuickItem *scroll = named(root, QStringLiteral("libraryScroll")).value(0);
    // Scrolls to the very end: contentHeight minus the view height, floored at 0 when the content
    // is shorter than the view.
    scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toReal() - scroll->height()));
    save(window.get(), QStringLiteral("LibraryScreen-bottom") + ScreenFixture::schemeSuffix(dark));

    // Emptying the playlists and scrolling back to the top must show the empty-state message,
    // while the smart cards stay visible.
    m_app->playlists()->replaceAll({});
    scroll->setProperty("contentY", 0);
    SETTLE_VERIFY(named(root, QStringLiteral("noPlaylists")).value(0)->isVisible());
    QCOMPARE(texts(named(root, QStringLiteral("noPlaylists"))), QStringList{QStringLiteral("Aún no tienes playlists")});
    QVERIFY(named(root, QStringLiteral("playlistRowCard")).isEmpty());
    QVERIFY(named(root, QStringLiteral("downloadsCard")).value(0)->isVisible());
    save(window.get(), QStringLiteral("LibraryScreen-noPlaylists") + ScreenFixture::schemeSuffix(dark));

    // The page is short now, yet at its end the round button stands clear of the last row, its "+" readable.
    scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toReal() - scroll->height()));
    QQuickItem *add = named(root, QStringLiteral("addPlaylistButton")).value(0);
    // Each bottom card's lower edge must lie at or above the round button's top in scene
    // coordinates, so the button covers neither card.
    for (const char *card : {"downloadsCard", "topCard"}) {
        QQuickItem *row = named(root, QString::fromLatin1(card)).value(0);
        QVERIFY2(row->mapToScene(QPointF(0, row->height())).y() <= add->mapToScene({}).y(), card);
    }
    save(window.get(), QStringLiteral("LibraryScreen-noPlaylistsBottom") + ScreenFixture::schemeSuffix(dark));
    // The plus sign's colour is the button's contentItem colour; against the button's orange it
    // needs a contrast ratio of at least 3.
    const QColor plus = colour(add->property("contentItem").value<QQuickItem *>());
    QVERIFY(ScreenFixture::contrast(plus, ScreenFixture::themeColour(add, "orange")) >= 3);
}

// Both the card and the round button open the same alert; "Crear" adds the trimmed name at the top,
// "Cancelar" and a blank name add nothing, and the field is empty each next time.
void tst_LibraryScreens::creatingAPlaylist()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    // The LibraryScreen item holds createName and depth and owns the alert as a child object, so
    // findChild reaches the alert without walking the visual tree.
    QQuickItem *screen = named(root, QStringLiteral("LibraryScreen")).value(0);
    auto *alert = screen->findChild<QObject *>(QStringLiteral("createPlaylistAlert"));
    QVERIFY(alert);
    const auto field = [&] { return window->findChild<QQuickItem *>(QStringLiteral("createPlaylistName")); };
    // Clicks the visible button with that name, then waits for the alert to close, so every press
    // ends in a settled state before the store is checked.
    const auto press = [&](const QString &button) {
        QQuickItem *item = visibleNamed(window->contentItem(), button).value(0);
        QVERIFY(item);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        SETTLE_VERIFY(!alert->property("opened").toBool());
    };
    PlaylistStore *playlists = m_app->playlists();
    // Sizes are compared with this starting count rather than a fixed number; after fillStores it
    // is three.
    const qsizetype before = playlists->playlists().size();

    click(window.get(), named(root, QStringLiteral("newPlaylistCard")).value(0));
    SETTLE_VERIFY(alert->property("opened").toBool());
    QCOMPARE(alert->property("title").toString(), QStringLiteral("Nueva playlist"));
    QVERIFY(field());
    QCOMPARE(field()->property("placeholderText").toString(), QStringLiteral("Nombre"));
    // The name field takes focus when the alert opens, which lets typeText type into it without a
    // click.
    SETTLE_VERIFY(field()->hasActiveFocus());
    save(window.get(), QStringLiteral("LibraryScreen-createAlertEmpty") + ScreenFixture::schemeSuffix(dark));
    // One face within the alert: its title's, on the buttons too.
    const QString titleFace = visibleNamed(window->contentItem(), QStringLiteral("alertTitle")).value(0)->property("font").value<QFont>().family();
    for (const QString &button : {QStringLiteral("alertButton0"), QStringLiteral("alertButton1")})
        QCOMPARE(visibleNamed(window->contentItem(), button).value(0)->property("font").value<QFont>().family(), titleFace);
    // The name is typed with spaces around it. createName keeps the raw text, and the store later
    // receives it trimmed.
    typeText(window.get(), QStringLiteral("  Viaje  "));
    QCOMPARE(screen->property("createName").toString(), QStringLiteral("  Viaje  "));
    save(window.get(), QStringLiteral("LibraryScreen-createAlert") + ScreenFixture::schemeSuffix(dark));
    // In this alert the first button confirms. The store grows by one, and Viaje, the newest, is
    // listed first.
    press(QStringLiteral("alertButton0"));
    QCOMPARE(playlists->playlists().size(), before + 1);
    QCOMPARE(playlists->playlists().first().name, QStringLiteral("Viaje"));
    SETTLE_COMPARE(texts(named(root, QStringLiteral("playlistName"))).value(0), QStringLiteral("Viaje"));
    // Confirming clears createName, which is why the next opening starts with an empty field.
    QCOMPARE(screen->property("createName").toString(), QString());
    QCOMPARE(screen->property("depth").toInt(), 1); // the screen does not open the new playlist

    // The round button, a typed name and "Cancelar": nothing added, the name forgotten.
    click(window.get(), named(root, QStringLiteral("addPlaylistButton")).value(0));
    SETTLE_VERIFY(alert->property("opened").toBool());
    QCOMPARE(field()->property("text").toString(), QString());
    SETTLE_VERIFY(field()->hasActiveFocus());
    typeText(window.get(), QStringLiteral("Otra"));
    QCOMPARE(screen->property("createName").toString(), QStringLiteral("Otra"));
    // The second button cancels. The size stays at before + 1 from Viaje, and createName is still
    // cleared.
    press(QStringLiteral("alertButton1"));
    QCOMPARE(playlists->playlists().size(), before + 1);
    QCOMPARE(screen->property("createName").toString(), QString());

    // Spaces only: nothing added.
    click(window.get(), named(root, QStringLiteral("addPlaylistButton")).value(0));
    SETTLE_VERIFY(alert->property("opened").toBool());
    QCOMPARE(field()->property("text").toString(), QString());
    SETTLE_VERIFY(field()->hasActiveFocus());
    typeText(window.get(), QStringLiteral("   "));
    QCOMPARE(screen->property("createName").toString(), QStringLiteral("   "));
    // Confirming a name made only of spaces trims it to nothing, so no playlist is added.
    press(QStringLiteral("alertButton0"));
    QCOMPARE(playlists->playlists().size(), before + 1);
}

void tst_LibraryScreens::enterConfirmsTheCreateAlert_data()
{
    // The key is stored as an int and cast back to Qt::Key. An empty created value means nothing
    // may be added. For example, " Noche " with Return gives Noche, while two spaces with Return
    // give no playlist.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created");

    QTest::newRow("return") << int(Qt::Key_Return) << QStringLiteral(" Noche ") << QStringLiteral("Noche");
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << QStringLiteral("Tarde") << QStringLiteral("Tarde");
    QTest::newRow("blank name") << int(Qt::Key_Return) << QStringLiteral("  ") << QString();
}

// Enter in the name field does what "Crear" does: the alert closes, the trimmed name is added, the field
// starts empty next time.
void tst_LibraryScreens::enterConfirmsTheCreateAlert()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, created);

    // No scheme is set here, so the test runs in the default scheme that init restores.
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    QQuickItem *screen = named(root, QStringLiteral("LibraryScreen")).value(0);
    auto *alert = screen->findChild<QObject *>(QStringLiteral("createPlaylistAlert"));
    QVERIFY(alert);
    PlaylistStore *playlists = m_app->playlists();
    const qsizetype before = playlists->playlists().size();

    click(window.get(), named(root, QStringLiteral("addPlaylistButton")).value(0));
    SETTLE_VERIFY(alert->property("opened").toBool());
    // Focus must be in the field before typing, or the typed keys would go elsewhere.
    SETTLE_VERIFY(window->findChild<QQuickItem *>(QStringLiteral("createPlaylistName"))->hasActiveFocus());
    typeText(window.get(), typed);
    QTest::keyClick(window.get(), Qt::Key(key));
    // The alert must close on either key. The test waits on visible, which turns false only once
    // the alert is fully hidden.
    SETTLE_VERIFY(!alert->property("visible").toBool());
    // The expected size is before plus one, or before alone in the blank-name row.
    QCOMPARE(playlists->playlists().size(), before + (created.isEmpty() ? 0 : 1));
    if (!created.isEmpty())
        QCOMPARE(playlists->playlists().first().name, created);
    QCOMPARE(screen->property("createName").toString(), QString());
    QCOMPARE(screen->property("depth").toInt(), 1);
}

void tst_LibraryScreens::keysGoBackOnePage_data()
{
    // Modifiers are stored as an int and cast to Qt::KeyboardModifiers. Each row enters through a
    // different card: favourites, history, or the first playlist row.
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("escape from favourites") << QStringLiteral("favoritesCard") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("alt+left from the history") << QStringLiteral("historyCard") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("escape from a playlist") << QStringLiteral("playlistRowCard") << int(Qt::Key_Escape) << int(Qt::NoModifier);
}

// A page the library opened goes back one page from the keyboard; on the library itself the key changes
// nothing, and Escape over the create alert only closes the alert.
void tst_LibraryScreens::keysGoBackOnePage()
{
    QFETCH(QString, card);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    auto window = open(libraryPage);
    QVERIFY(window);
    // Key events reach only the active window, so the test waits for activation before pressing
    // any key.
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QQuickItem *root = window->contentItem();
    QQuickItem *stack = named(root, QStringLiteral("LibraryScreen")).value(0);
    // Transitions are turned off on the stack so pushes and pops settle without animating.
    ScreenFixture::withoutTransitions(stack);
    click(window.get(), named(root, card).value(0));
    // A QPointer clears itself when its object is destroyed, which lets the test wait for the
    // popped page to be deleted.
    QPointer<QQuickItem> page = pageAt(stack, 2);
    QVERIFY(page);
    QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Back at depth 1 with the old page destroyed shows that the key popped exactly one page.
    QVERIFY(pageAt(stack, 1));
    SETTLE_VERIFY(!page);

    // On the library itself the key changes nothing, as a frame drawn after it shows.
    QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
    QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A repaint is requested and a swapped frame awaited, so the key has been handled and a frame
    // drawn before depth is read.
    window->update();
    SETTLE_VERIFY(!drawn.isEmpty());
    QCOMPARE(stack->property("depth").toInt(), 1);

    auto *alert = stack->findChild<QObject *>(QStringLiteral("createPlaylistAlert"));
    click(window.get(), named(root, QStringLiteral("addPlaylistButton")).value(0));
    SETTLE_VERIFY(alert->property("opened").toBool());
    // Escape goes to the open alert first: the alert closes and the stack stays at depth 1.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    SETTLE_VERIFY(!alert->property("visible").toBool());
    QCOMPARE(stack->property("depth").toInt(), 1);
}

void tst_LibraryScreens::collectionPages_data()
{
    ScreenFixture::schemes();
}

// Each collection opened from its card: its title, its songs or its empty state, and its one action.
void tst_LibraryScreens::collectionPages()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    QQuickItem *stack = named(root, QStringLiteral("LibraryScreen")).value(0);
    ScreenFixture::withoutTransitions(stack);
    // Clicks the page's back button and waits until the stack is back at the library; every
    // section below uses it.
    const auto back = [&](QQuickItem *page) {
        click(window.get(), named(page, QStringLiteral("collectionBack")).value(0));
        QVERIFY(pageAt(stack, 1));
    };
    // Titles of the visible rows, read from each row's track property in list order.
    const auto rowTitles = [](QQuickItem *page) {
        QStringList titles;
        for (QQuickItem *row : visibleNamed(page, QStringLiteral("trackRow")))
            titles.append(row->property("track").value<Track>().title);
        return titles;
    };

    // Favourites: nobody is signed in, so none.
    click(window.get(), named(root, QStringLiteral("favoritesCard")).value(0));
    QQuickItem *page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("TrackCollectionPage"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Favoritos")});
    QVERIFY(named(page, QStringLiteral("collectionEmpty")).value(0)->isVisible());
    QCOMPARE(named(page, QStringLiteral("collectionEmpty")).value(0)->property("title").toString(), QStringLiteral("Sin canciones"));
    // Favourites have no clear action: the delete button exists but is hidden.
    QVERIFY(!named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    save(window.get(), QStringLiteral("TrackCollectionPage-favoritesEmpty") + ScreenFixture::schemeSuffix(dark));
    back(page);

    // The top list: the history's newest first, a copy that later plays do not change.
    click(window.get(), named(root, QStringLiteral("topCard")).value(0));
    page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Más escuchadas")});
    SETTLE_COMPARE(rowTitles(page), (QStringList{QStringLiteral("Tercera"), QStringLiteral("Segunda"), QStringLiteral("Primera")}));
    // A song is recorded while the top page is open, yet the page's own model still counts 3.
    m_app->history()->record(song(QStringLiteral("Después"), QStringLiteral("Gil")));
    QCOMPARE(page->property("tracks").value<TrackListModel *>()->count(), 3);
    // Rows in the top list show no remove button.
    QVERIFY(!named(page, QStringLiteral("trackRowRemoveButton")).value(0)->isVisible());
    save(window.get(), QStringLiteral("TrackCollectionPage-top") + ScreenFixture::schemeSuffix(dark));
    back(page);

    // The history clears at once and stays open on its empty state.
    click(window.get(), named(root, QStringLiteral("historyCard")).value(0));
    page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("HistoryPage"));
    QQuickItem *collectionTitle = named(page, QStringLiteral("collectionTitle")).value(0);
    QVERIFY(collectionTitle);
    // Accessible.name is an attached property, so it is read by evaluating a QML expression in the
    // title's own context rather than through property().
    QCOMPARE(QQmlExpression(qmlContext(collectionTitle), collectionTitle, QStringLiteral("Accessible.name")).evaluate().toString(),
             QStringLiteral("Escuchadas recientemente"));
    // Four rows: the three from fillStores plus Después, recorded in the top-list section above.
    SETTLE_COMPARE(rowTitles(page).size(), 4);
    QQuickItem *clear = named(page, QStringLiteral("collectionDelete")).value(0);
    QVERIFY(clear->isVisible());
    save(window.get(), QStringLiteral("HistoryPage-list") + ScreenFixture::schemeSuffix(dark));
    click(window.get(), clear);
    SETTLE_VERIFY(m_app->history()->tracks().isEmpty());
    // Clearing keeps the page open at depth 2. Only its content switches to the empty state, and
    // the clear button stays visible.
    QCOMPARE(stack->property("depth").toInt(), 2);
    SETTLE_VERIFY(named(page, QStringLiteral("collectionEmpty")).value(0)->isVisible());
    QCOMPARE(named(page, QStringLiteral("collectionEmpty")).value(0)->property("title").toString(), QStringLiteral("Sin historial"));
    QVERIFY(named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    save(window.get(), QStringLiteral("HistoryPage-cleared") + ScreenFixture::schemeSuffix(dark));
    back(page);
    // After going back, the library's history card follows the cleared store.
    SETTLE_COMPARE(texts(named(named(root, QStringLiteral("historyCard")).value(0), QStringLiteral("pinnedSubtitle"))),
                 QStringList{QStringLiteral("0 canciones")});

    // With the history empty the top list keeps its card and title, and its page has nothing to play.
    QQuickItem *topCard = named(root, QStringLiteral("topCard")).value(0);
    QCOMPARE(texts(named(topCard, QStringLiteral("smartSubtitle"))), QStringList{QStringLiteral("Top 50")});
    click(window.get(), topCard);
    page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("TrackCollectionPage"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Más escuchadas")});
    QCOMPARE(page->property("tracks").value<TrackListModel *>()->count(), 0);
    QQuickItem *topEmpty = named(page, QStringLiteral("collectionEmpty")).value(0);
    QVERIFY(topEmpty->isVisible());
    QCOMPARE(topEmpty->property("title").toString(), QStringLiteral("Sin canciones"));
    QCOMPARE(topEmpty->property("symbol").toString(), QStringLiteral("music.note.list"));
    QCOMPARE(topEmpty->property("description").toString(), QString());
    QVERIFY(visibleNamed(page, QStringLiteral("trackRow")).isEmpty());
    QVERIFY(!named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    // Alone between two equal spaces: centred in the room under the header.
    QQuickItem *header = named(page, QStringLiteral("collectionHeader")).value(0);
    // above is the gap from the header's bottom plus 12 to the empty state's top. below is the gap
    // from the empty state's bottom to the page's bottom. The two may differ by at most 1.
    const qreal above = topEmpty->mapToItem(page, QPointF(0, 0)).y() - (header->mapToItem(page, QPointF(0, header->height())).y() + 12);
    const qreal below = page->height() - (topEmpty->mapToItem(page, QPointF(0, 0)).y() + topEmpty->height());
    QVERIFY2(std::abs(above - below) <= 1, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    save(window.get(), QStringLiteral("TrackCollectionPage-topEmpty") + ScreenFixture::schemeSuffix(dark));
    back(page);

    // Downloads: each row removes its own entry and file; the last one leaves the empty state.
    click(window.get(), named(root, QStringLiteral("downloadsCard")).value(0));
    page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("DownloadsPage"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Descargas")});
    SETTLE_COMPARE(rowTitles(page), (QStringList{QStringLiteral("Bajada uno"), QStringLiteral("Bajada dos"), QStringLiteral("Bajada tres")}));
    QVERIFY(!named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    const auto removeButtons = [&] { return visibleNamed(page, QStringLiteral("trackRowRemoveButton")); };
    QCOMPARE(removeButtons().size(), 3);
    // Each remove button's accessible name includes its own song's title, so assistive tools can
    // tell the buttons apart.
    QCOMPARE(accessibleName(removeButtons().at(1)), QStringLiteral("Eliminar la descarga de Bajada dos"));
    save(window.get(), QStringLiteral("DownloadsPage-list") + ScreenFixture::schemeSuffix(dark));
    // A tap plays the song with the page's list as the queue.
    MusicPlayer &player = *m_app->player();
    // Clicking the third row plays Bajada tres, and the player's queue must equal the whole
    // downloads list in store order.
    click(window.get(), visibleNamed(page, QStringLiteral("trackRow")).at(2));
    SETTLE_COMPARE(player.trackOrEmpty().title, QStringLiteral("Bajada tres"));
    QCOMPARE(player.queue(), m_app->downloads()->tracks());
    player.stop();
    // The second entry's local path is read before removal, so the check after the click proves
    // the file itself was deleted.
    const QString second = m_app->downloads()->tracks().at(1).url.toLocalFile();
    QVERIFY(QFile::exists(second));
    click(window.get(), removeButtons().at(1));
    SETTLE_COMPARE(rowTitles(page), (QStringList{QStringLiteral("Bajada uno"), QStringLiteral("Bajada tres")}));
    QVERIFY(!QFile::exists(second));
    // The remaining two entries are removed through the first visible button, waiting each time
    // for the store to drop: 2 to 1, then 1 to 0.
    for (int left = 2; left > 0; --left) {
        SETTLE_COMPARE(removeButtons().size(), left);
        click(window.get(), removeButtons().first());
        SETTLE_COMPARE(int(m_app->downloads()->tracks().size()), left - 1);
    }
    SETTLE_VERIFY(named(page, QStringLiteral("collectionEmpty")).value(0)->isVisible());
    QCOMPARE(named(page, QStringLiteral("collectionEmpty")).value(0)->property("description").toString(),
             QStringLiteral("Las canciones descargadas aparecerán aquí."));
    save(window.get(), QStringLiteral("DownloadsPage-empty") + ScreenFixture::schemeSuffix(dark));
    // The platform's empty state: title and description in the same face.
    QQuickItem *empty = named(page, QStringLiteral("collectionEmpty")).value(0);
    // Collects the fonts of the empty state's direct children that have a font property but no
    // name property. Exactly two must be found, and they must share a family.
    QStringList families;
    for (QQuickItem *text : empty->childItems())
        if (text->property("font").isValid() && !text->property("name").isValid())
            families.append(text->property("font").value<QFont>().family());
    QCOMPARE(families.size(), 2);
    QCOMPARE(families.first(), families.last());
    back(page);
}

void tst_LibraryScreens::playlistPage_data()
{
    ScreenFixture::schemes();
}

// A playlist's page: a tap plays its songs as the queue, removing keeps the page, deleting closes it.
void tst_LibraryScreens::playlistPage()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    QQuickItem *stack = named(root, QStringLiteral("LibraryScreen")).value(0);
    ScreenFixture::withoutTransitions(stack);
    PlaylistStore *playlists = m_app->playlists();
    // The newest playlist is listed first, so this is Rock, whose row is the first playlistRowCard
    // clicked below.
    const QUuid rock = playlists->playlists().first().id;

    click(window.get(), named(root, QStringLiteral("playlistRowCard")).value(0));
    QQuickItem *page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("PlaylistDetailPage"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Rock & Roll <en vivo>")});
    // Three rows, one for each song fillStores added to Rock.
    SETTLE_COMPARE(visibleNamed(page, QStringLiteral("trackRow")).size(), 3);
    const auto removeButtons = visibleNamed(page, QStringLiteral("trackRowRemoveButton"));
    QCOMPARE(removeButtons.size(), 3);
    // The first remove button's accessible name names its song, Sol.
    QCOMPARE(accessibleName(removeButtons.at(0)), QStringLiteral("Quitar Sol de la playlist"));
    QVERIFY(named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    save(window.get(), QStringLiteral("PlaylistDetailPage-list") + ScreenFixture::schemeSuffix(dark));

    // The second song plays with the playlist as the queue.
    QQuickItem *secondRow = visibleNamed(page, QStringLiteral("trackRow")).at(1);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, secondRow->mapToScene(QPointF(100, secondRow->height() / 2)).toPoint());
    // Clicking the second row plays the long-titled song, and the player's queue holds all three
    // of the playlist's songs.
    SETTLE_VERIFY(m_app->player()->hasTrack());
    QCOMPARE(m_app->player()->trackOrEmpty().title, QStringLiteral("Luna llena de un título que no cabe en una línea"));
    QCOMPARE(m_app->player()->queueModel()->count(), 3);
    m_app->player()->stop();

    // Removing every song leaves the page open on its empty state under the playlist's name.
    for (int left = 3; left > 0; --left) {
        // Each pass removes a song through the first visible remove button and waits for the
        // store's count to fall: 3 to 2, 2 to 1, 1 to 0.
        SETTLE_COMPARE(int(visibleNamed(page, QStringLiteral("trackRowRemoveButton")).size()), left);
        click(window.get(), visibleNamed(page, QStringLiteral("trackRowRemoveButton")).first());
        SETTLE_COMPARE(int(playlists->tracksOf(rock)->count()), left - 1);
    }
    SETTLE_VERIFY(named(page, QStringLiteral("collectionEmpty")).value(0)->isVisible());
    QCOMPARE(named(page, QStringLiteral("collectionEmpty")).value(0)->property("title").toString(), QStringLiteral("Playlist vacía"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Rock & Roll <en vivo>")});
    // The page stays on the stack at depth 2 after its last song is gone.
    QCOMPARE(stack->property("depth").toInt(), 2);
    save(window.get(), QStringLiteral("PlaylistDetailPage-empty") + ScreenFixture::schemeSuffix(dark));

    // "Eliminar" deletes the playlist and goes back to the library, which no longer lists it.
    click(window.get(), named(page, QStringLiteral("collectionDelete")).value(0));
    // Deleting pops back to depth 1. Two playlists remain, and tracksOf returns null for the
    // deleted id.
    QVERIFY(pageAt(stack, 1));
    QCOMPARE(playlists->playlists().size(), 2);
    QVERIFY(!playlists->tracksOf(rock));
    SETTLE_COMPARE(texts(named(root, QStringLiteral("playlistName"))), (QStringList{QStringLiteral("Vacía"), QStringLiteral("Para correr")}));
}

void tst_LibraryScreens::deletedPlaylist_data()
{
    // Four rows in all: each of the two paths (deleted while open, deleted before opening) in both
    // the dark and the light scheme.
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        QTest::addRow("deleted while its page is open %s", dark ? "dark" : "light") << true << dark;
        QTest::addRow("opened after it was deleted %s", dark ? "dark" : "light") << false << dark;
    }
}

// A playlist page whose playlist is gone, deleted elsewhere while the page was open or before a route to it
// was followed: the fallback title over the empty playlist, and "Eliminar" closes the page, taking nothing.
void tst_LibraryScreens::deletedPlaylist()
{
    QFETCH(bool, whileOpen);
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    QQuickItem *stack = named(root, QStringLiteral("LibraryScreen")).value(0);
    ScreenFixture::withoutTransitions(stack);
    PlaylistStore *playlists = m_app->playlists();
    // Rock is the first listed playlist and the one deleted on either path.
    const QUuid rock = playlists->playlists().first().id;

    QQuickItem *page = nullptr;
    if (whileOpen) {
        click(window.get(), named(root, QStringLiteral("playlistRowCard")).value(0));
        QVERIFY(page = pageAt(stack, 2));
        QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Rock & Roll <en vivo>")});
        SETTLE_COMPARE(visibleNamed(page, QStringLiteral("trackRow")).size(), 3);
        // The playlist is deleted through the store while its page is showing.
        playlists->deletePlaylist(rock);
    } else {
        playlists->deletePlaylist(rock);
        // Calls the stack's open method with the Playlist kind and the already-deleted id, so the
        // page starts with no playlist behind it.
        QVERIFY(QMetaObject::invokeMethod(stack, "open", Q_ARG(int, int(LibraryController::Playlist)),
                                          Q_ARG(QVariant, QVariant::fromValue(rock))));
        QVERIFY(page = pageAt(stack, 2));
    }
    QCOMPARE(page->objectName(), QStringLiteral("PlaylistDetailPage"));
    // The two remaining playlists are kept, to show later that the page's delete action leaves
    // them unchanged.
    const QList<FennPlaylist> left = playlists->playlists();
    QCOMPARE(left.size(), 2);

    // With no playlist behind it, the title falls back to Playlist and the empty state shows the
    // empty-playlist title and hint.
    SETTLE_COMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Playlist")});
    QQuickItem *empty = named(page, QStringLiteral("collectionEmpty")).value(0);
    SETTLE_VERIFY(empty->isVisible());
    QCOMPARE(empty->property("title").toString(), QStringLiteral("Playlist vacía"));
    QCOMPARE(empty->property("description").toString(), QStringLiteral("Agrega canciones desde el menú contextual."));
    QVERIFY(visibleNamed(page, QStringLiteral("trackRow")).isEmpty());
    QQuickItem *remove = named(page, QStringLiteral("collectionDelete")).value(0);
    QVERIFY(remove->isVisible());
    // The title and the action in the theme's colours, both readable on the page.
    QCOMPARE(colour(named(page, QStringLiteral("collectionTitle")).value(0)).rgba(), ScreenFixture::themeColour(page, "primary").rgba());
    // Colours are compared as rgba values: the title must match the theme's primary colour and the
    // delete action's text its red.
    QCOMPARE(colour(remove->property("contentItem").value<QQuickItem *>()).rgba(), ScreenFixture::themeColour(page, "red").rgba());
    save(window.get(), QStringLiteral("PlaylistDetailPage-") + (whileOpen ? QStringLiteral("deletedWhileOpen") : QStringLiteral("deletedRoute"))
                           + ScreenFixture::schemeSuffix(dark));

    // Delete on a missing playlist only pops the page; the store's list still equals left
    // afterwards.
    click(window.get(), remove);
    QVERIFY(pageAt(stack, 1));
    QCOMPARE(playlists->playlists(), left);
    SETTLE_COMPARE(texts(named(root, QStringLiteral("playlistName"))), (QStringList{QStringLiteral("Vacía"), QStringLiteral("Para correr")}));
}

void tst_LibraryScreens::backupPage_data()
{
    ScreenFixture::schemes();
}

// The backup page from the library's import card, driven with a file in a temporary folder in place of
// the dialogs; an existing file is replaced only through the alert's "Reemplazar".
void tst_LibraryScreens::backupPage()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(libraryPage);
    QVERIFY(window);
    QQuickItem *root = window->contentItem();
    QQuickItem *stack = named(root, QStringLiteral("LibraryScreen")).value(0);
    ScreenFixture::withoutTransitions(stack);

    click(window.get(), named(root, QStringLiteral("importCard")).value(0));
    QQuickItem *page = pageAt(stack, 2);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("BackupRestorePage"));
    QCOMPARE(texts(named(page, QStringLiteral("collectionTitle"))), QStringList{QStringLiteral("Copia de seguridad")});
    QVERIFY(!named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    QCOMPARE(named(page, QStringLiteral("backupButton")).value(0)->property("title").toString(), QStringLiteral("Crear copia de seguridad"));
    QCOMPARE(named(page, QStringLiteral("restoreButton")).value(0)->property("subtitle").toString(),
             QStringLiteral("Importa una copia de ZeduZizuz"));
    QVERIFY(!named(page, QStringLiteral("backupMessage")).value(0)->isVisible());
    save(window.get(), QStringLiteral("BackupRestorePage-initial") + ScreenFixture::schemeSuffix(dark));

    // The page exposes its controller. A QSignalSpy on finished counts each completed backup or
    // restore and marks the end of the asynchronous writes and reads below.
    auto *backup = page->property("controller").value<BackupRestoreController *>();
    QVERIFY(backup);
    QSignalSpy finished(backup, &BackupRestoreController::finished);

    // No desktop chooser here: the page's own dialog, in the home folder of an account without a
    // documents folder, offering the default name.
    QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral("Documents"))));
    // Creating Música gives the home folder one known entry, which the listing must show first.
    QVERIFY(QDir::home().mkpath(QStringLiteral("Música")));
    click(window.get(), named(page, QStringLiteral("backupButton")).value(0));
    auto *dialog = page->findChild<QObject *>(QStringLiteral("backupPickerDialog"));
    QVERIFY(dialog);
    SETTLE_VERIFY(dialog->property("opened").toBool());
    QQuickItem *overlay = window->contentItem();
    QCOMPARE(texts(visibleNamed(overlay, QStringLiteral("pickerTitle"))), QStringList{QStringLiteral("Crear copia de seguridad")});
    // The dialog starts in the home folder, and the name field holds the default file name.
    QCOMPARE(texts(visibleNamed(overlay, QStringLiteral("pickerFolder"))), QStringList{QDir::homePath()});
    QQuickItem *field = visibleNamed(overlay, QStringLiteral("pickerName")).value(0);
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), QStringLiteral("ZeduZizuz-playlists.json"));
    QVERIFY(field->height() >= 36);
    // The folder is listed on a worker thread: its rows appear a moment after the dialog.
    const auto firstEntry = [&] {
        QQuickItem *entry = visibleNamed(overlay, QStringLiteral("pickerEntry")).value(0);
        return entry ? entry->property("fileName").toString() : QString();
    };
    SETTLE_COMPARE(firstEntry(), QStringLiteral("Música"));
    QCOMPARE(texts(visibleNamed(overlay, QStringLiteral("pickerFilter"))), QStringList{QStringLiteral("Archivos JSON (*.json)")});
    QCOMPARE(visibleNamed(overlay, QStringLiteral("pickerAccept")).value(0)->property("text").toString(), QStringLiteral("Guardar"));
    QCOMPARE(visibleNamed(overlay, QStringLiteral("pickerCancel")).value(0)->property("text").toString(), QStringLiteral("Cancelar"));
    // Inside the 390-wide window, with room on both sides.
    auto *popupItem = qobject_cast<QQuickItem *>(dialog->property("contentItem").value<QObject *>())->parentItem();
    // The popup's frame is the parent of its contentItem. Mapped to the scene, it must leave at
    // least 8 free on each side of the window.
    const QRectF shown = popupItem->mapRectToScene(QRectF(0, 0, popupItem->width(), popupItem->height()));
    QVERIFY2(shown.left() >= 8 && shown.right() <= window->width() - 8, qPrintable(QStringLiteral("%1..%2").arg(shown.left()).arg(shown.right())));
    // The title stands out from the dialog's background in either scheme.
    QVERIFY(visibleNamed(overlay, QStringLiteral("pickerTitle")).value(0)->property("color").value<QColor>()
            != ScreenFixture::themeColour(page, "card"));
    save(window.get(), QStringLiteral("BackupRestorePage-saveDialog") + ScreenFixture::schemeSuffix(dark));

    // A whole path typed over the name is where the backup goes.
    const QString path = m_files.filePath(QStringLiteral("copia%1.json").arg(ScreenFixture::schemeSuffix(dark)));
    // The file name carries the scheme suffix so the two scheme rows write separate files. Any
    // file left from an earlier run is removed first.
    QFile::remove(path);
    click(window.get(), field);
    // Ctrl+A selects the default name, so the typed path replaces it instead of being appended to
    // it.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    typeText(window.get(), path);
    QCOMPARE(field->property("text").toString(), path);
    // The count is read before clicking Guardar. The write ends on its own schedule, and the
    // comparison waits up to 10000 for exactly one more finished signal.
    const int before = finished.count();
    click(window.get(), visibleNamed(overlay, QStringLiteral("pickerAccept")).value(0));
    SETTLE_COMPARE_WITH_TIMEOUT(finished.count(), before + 1, 10000);
    SETTLE_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(QFileInfo::exists(path));
    SETTLE_VERIFY(named(page, QStringLiteral("backupMessage")).value(0)->isVisible());
    QCOMPARE(texts(named(page, QStringLiteral("backupMessage"))), QStringList{QStringLiteral("Copia creada correctamente.")});
    save(window.get(), QStringLiteral("BackupRestorePage-written") + ScreenFixture::schemeSuffix(dark));

    // Restoring starts where that backup went, and lists it.
    click(window.get(), named(page, QStringLiteral("restoreButton")).value(0));
    SETTLE_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(texts(visibleNamed(overlay, QStringLiteral("pickerTitle"))), QStringList{QStringLiteral("Restaurar")});
    // The dialog opens in the temporary folder where the backup was just written.
    QCOMPARE(texts(visibleNamed(overlay, QStringLiteral("pickerFolder"))), QStringList{m_files.path()});
    QCOMPARE(visibleNamed(overlay, QStringLiteral("pickerAccept")).value(0)->property("text").toString(), QStringLiteral("Abrir"));
    SETTLE_VERIFY(visibleNamed(overlay, QStringLiteral("pickerEntry")).size() >= 1);
    QStringList listed;
    for (QQuickItem *entry : visibleNamed(overlay, QStringLiteral("pickerEntry")))
        listed.append(entry->property("fileName").toString());
    QVERIFY2(listed.contains(QFileInfo(path).fileName()), qPrintable(listed.join(QLatin1Char(','))));
    save(window.get(), QStringLiteral("BackupRestorePage-openDialog") + ScreenFixture::schemeSuffix(dark));
    // Cancelling the open dialog leaves the message Archivo no válido on the page.
    click(window.get(), visibleNamed(overlay, QStringLiteral("pickerCancel")).value(0));
    SETTLE_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(texts(named(page, QStringLiteral("backupMessage"))), QStringList{QStringLiteral("Archivo no válido.")});
    save(window.get(), QStringLiteral("BackupRestorePage-invalid") + ScreenFixture::schemeSuffix(dark));

    // The backup just written restores; a backup into a folder that is not there fails.
    backup->beginRestore();
    // beginRestore followed by restore with the file's URL restores through the controller
    // directly, without the dialog; the message confirms the read.
    backup->restore(QUrl::fromLocalFile(path));
    SETTLE_COMPARE_WITH_TIMEOUT(texts(named(page, QStringLiteral("backupMessage"))),
                              QStringList{QStringLiteral("Copia restaurada correctamente.")}, 5000);
    QVERIFY(named(page, QStringLiteral("backupMessage")).value(0)->isVisible());
    save(window.get(), QStringLiteral("BackupRestorePage-restored") + ScreenFixture::schemeSuffix(dark));
    // The folder no-existe was never created, so this backup fails and the failure message
    // replaces the previous one.
    backup->backup(QUrl::fromLocalFile(m_files.filePath(QStringLiteral("no-existe/copia.json"))));
    SETTLE_COMPARE_WITH_TIMEOUT(texts(named(page, QStringLiteral("backupMessage"))),
                              QStringList{QStringLiteral("No se pudo crear la copia.")}, 5000);
    save(window.get(), QStringLiteral("BackupRestorePage-failed") + ScreenFixture::schemeSuffix(dark));

    // Again to the same file: the alert asks, and "Reemplazar" writes the current list.
    m_app->playlists()->createPlaylist(QStringLiteral("Nueva"));
    // The new playlist Nueva changes the content, so a replaced file can be told apart. Backing up
    // to the existing path opens the replace alert instead of writing.
    backup->backup(QUrl::fromLocalFile(path));
    auto *alert = page->findChild<QObject *>(QStringLiteral("replaceAlert"));
    QVERIFY(alert);
    SETTLE_VERIFY(alert->property("opened").toBool());
    const QString question = alert->property("title").toString();
    // The title contains U+2060 word-joiner characters, which are stripped before comparing. What
    // remains is the question with the file name in guillemets.
    QCOMPARE(QString(question).remove(QChar(0x2060)),
             QStringLiteral("¿Reemplazar «copia%1.json»?").arg(ScreenFixture::schemeSuffix(dark)));
    // Too long for one line, the question wraps at its space, not inside the file's name.
    QQuickItem *questionLabel = visibleNamed(window->contentItem(), QStringLiteral("alertTitle")).value(0);
    QVERIFY(questionLabel);
    // Lays the question out with the label's font at the label's width, one QTextLine per pass,
    // and collects each line's text. The count must equal the label's lineCount and be 2, and the
    // first line must end at the space after Reemplazar, so the break falls before the file name.
    QTextLayout lines(question, questionLabel->property("font").value<QFont>());
    lines.beginLayout();
    QStringList shownLines;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(questionLabel->width());
        shownLines.append(question.mid(line.textStart(), line.textLength()));
    }
    lines.endLayout();
    QCOMPARE(questionLabel->property("lineCount").toInt(), shownLines.size());
    QCOMPARE(shownLines.size(), 2);
    QCOMPARE(shownLines.first(), QStringLiteral("¿Reemplazar "));
    QCOMPARE(alert->property("buttons").toStringList(), (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Reemplazar")}));
    save(window.get(), QStringLiteral("BackupRestorePage-replace") + ScreenFixture::schemeSuffix(dark));
    QQuickItem *replace = visibleNamed(window->contentItem(), QStringLiteral("alertButton1")).value(0);
    QVERIFY(replace);
    // The click's own event processing may already see the write end.
    const int beforeReplace = finished.count();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, replace->mapToScene(QPointF(replace->width() / 2, replace->height() / 2)).toPoint());
    // Waits for exactly one more finished signal after Reemplazar. The file's bytes must then
    // equal the guest playlist record as the app stores it.
    SETTLE_COMPARE_WITH_TIMEOUT(finished.count(), beforeReplace + 1, 10000);
    SETTLE_VERIFY(!alert->property("opened").toBool());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(std::optional(written.readAll()), m_app->records().read(PlaylistStore::recordPrefix + QStringLiteral("guest")));

    // "Cancelar" keeps the file.
    m_app->playlists()->createPlaylist(QStringLiteral("Otra más"));
    // A second backup to the same path asks again. Cancelar closes the alert, and
    // confirmingReplace must be false afterwards.
    backup->backup(QUrl::fromLocalFile(path));
    SETTLE_VERIFY(alert->property("opened").toBool());
    QQuickItem *cancel = visibleNamed(window->contentItem(), QStringLiteral("alertButton0")).value(0);
    QVERIFY(cancel);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    SETTLE_VERIFY(!alert->property("opened").toBool());
    QVERIFY(!backup->confirmingReplace());
    // The still-open file is reread from its start, and the newest playlist's name must not appear
    // in it.
    QVERIFY(written.seek(0));
    QVERIFY(!written.readAll().contains("Otra m"));
}

// Through the root window as the application shows it: the library tab lists the user's playlists and
// history, and a backup written from its backup page restores the same playlists after they changed.
void tst_LibraryScreens::backupRestoresThroughTheWindow()
{
    // A separate engine loads the main QML with the root view and its tabs. The shared app and the
    // stores filled by init stay the same.
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QVERIFY(window = ScreenFixture::loadMain(engine));
    auto *rootView = window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(rootView);
    QQuickItem *library = named(window->contentItem(), QStringLiteral("tab-Biblioteca")).value(0);
    QVERIFY(library);
    QTest::mouseClick(window, Qt::LeftButton, {}, library->mapToScene(QPointF(library->width() / 2, library->height() / 2)).toPoint());
    // Clicking the Biblioteca tab sets the root view's tab to 2. The library screen is then
    // searched for until it exists.
    SETTLE_COMPARE(rootView->property("tab").toInt(), 2);
    QQuickItem *screen = nullptr;
    SETTLE_VERIFY(screen = named(window->contentItem(), QStringLiteral("LibraryScreen")).value(0));

    SETTLE_COMPARE(texts(named(screen, QStringLiteral("playlistName"))),
                 (QStringList{QStringLiteral("Rock & Roll <en vivo>"), QStringLiteral("Vacía"), QStringLiteral("Para correr")}));
    // The history page must list the three songs from fillStores, newest first.
    click(window, named(screen, QStringLiteral("historyCard")).value(0));
    QQuickItem *page = pageAt(screen, 2);
    QVERIFY(page);
    QStringList history;
    // The lambda runs on each settle attempt, and its latest result is also kept in history.
    SETTLE_COMPARE((history = [&] {
                     QStringList titles;
                     for (QQuickItem *row : visibleNamed(page, QStringLiteral("trackRow")))
                         titles.append(row->property("track").value<Track>().title);
                     return titles;
                 }()),
                 (QStringList{QStringLiteral("Tercera"), QStringLiteral("Segunda"), QStringLiteral("Primera")}));
    click(window, named(page, QStringLiteral("collectionBack")).value(0));
    QVERIFY(pageAt(screen, 1));

    click(window, named(screen, QStringLiteral("importCard")).value(0));
    page = pageAt(screen, 2);
    QVERIFY(page);
    auto *backup = page->property("controller").value<BackupRestoreController *>();
    QVERIFY(backup);
    QSignalSpy finished(backup, &BackupRestoreController::finished);
    PlaylistStore *playlists = m_app->playlists();
    // A copy of the playlists as they were backed up; the restore must bring the store back to
    // exactly this list.
    const QList<FennPlaylist> original = playlists->playlists();
    const QString path = m_files.filePath(QStringLiteral("ventana.json"));
    backup->backup(QUrl::fromLocalFile(path));
    // QSignalSpy::wait returns false if finished does not arrive within 5000 milliseconds.
    QVERIFY(finished.wait(5000));
    QCOMPARE(backup->messageText(), QStringLiteral("Copia creada correctamente."));

    // Changed after the backup: one deleted, one added, a song taken out.
    playlists->deletePlaylist(original.at(1).id);
    playlists->createPlaylist(QStringLiteral("Después de la copia"));
    // Index 1 is Vacía, the second listed playlist. The removed song is the first track of the
    // first playlist, Rock.
    playlists->remove(original.at(0).tracks.at(0), original.at(0).id);
    QVERIFY(playlists->playlists() != original);

    // The page's dialog opens where the backup went; its row and "Abrir" restore it.
    click(window, named(page, QStringLiteral("restoreButton")).value(0));
    auto *dialog = page->findChild<QObject *>(QStringLiteral("backupPickerDialog"));
    QVERIFY(dialog);
    SETTLE_VERIFY(dialog->property("opened").toBool());
    QQuickItem *row = nullptr;
    // Keeps searching the visible entries until ventana.json appears, because the folder listing
    // fills in after the dialog opens.
    SETTLE_VERIFY(row = [&]() -> QQuickItem * {
        for (QQuickItem *entry : visibleNamed(window->contentItem(), QStringLiteral("pickerEntry")))
            if (entry->property("fileName").toString() == QStringLiteral("ventana.json"))
                return entry;
        return nullptr;
    }());
    // Clicking the row selects the file; Abrir then starts the restore.
    click(window, row);
    // The click's own event processing may already see the read end.
    const int before = finished.count();
    click(window, visibleNamed(window->contentItem(), QStringLiteral("pickerAccept")).value(0));
    SETTLE_COMPARE_WITH_TIMEOUT(finished.count(), before + 1, 10000);
    SETTLE_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(backup->messageText(), QStringLiteral("Copia restaurada correctamente."));
    // After the restore the store equals the copy taken before the backup, which undoes all three
    // changes.
    QCOMPARE(playlists->playlists(), original);

    click(window, named(page, QStringLiteral("collectionBack")).value(0));
    QVERIFY(pageAt(screen, 1));
    SETTLE_COMPARE(texts(named(screen, QStringLiteral("playlistName"))),
                 (QStringList{QStringLiteral("Rock & Roll <en vivo>"), QStringLiteral("Vacía"), QStringLiteral("Para correr")}));
    // Back on the library, the three playlists are listed again, with Rock at 3 canciones.
    QCOMPARE(texts(named(screen, QStringLiteral("playlistCount"))).value(0), QStringLiteral("3 canciones"));
    save(window, QStringLiteral("FennRootView-library-dark"));
}

ZZ_WEBENGINE_TEST_MAIN(tst_LibraryScreens)
#include "tst_LibraryScreens.moc"
