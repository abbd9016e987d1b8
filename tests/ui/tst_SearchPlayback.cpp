#include "account/CloudSyncStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "platform/Defaults.h"
#include "catalog/TrackListModel.h"
#include "playback/MusicPlayer.h"
#include "ui/viewmodels/CatalogDetailController.h"
#include "ui/viewmodels/SearchController.h"

#include "LunaCatalog.h"
#include "FastAnimations.h"
#include "ManualClock.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

} // namespace

// The whole application window against a fake catalog, driven with the mouse and keyboard as the user
// does: a search lists songs, an artist's page opens, and a song on it plays with the page's songs as
// the queue.
class tst_SearchPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchOpensAnArtistAndPlaysASong();
    void aGuestsHeartAsksToSignIn();

private:
    void click(QQuickItem *item) const { ScreenFixture::click(m_window, item); }

    LunaCatalog m_luna;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
};

void tst_SearchPlayback::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    QVERIFY(m_luna.install());

    m_app = &m_screens.start();
    m_app->defaults().remove(QStringLiteral("searchSource"));

    QVERIFY(m_window = m_screens.loadMain());
}

void tst_SearchPlayback::cleanupTestCase()
{
    m_screens.stop();
}

void tst_SearchPlayback::searchOpensAnArtistAndPlaysASong()
{
    QQuickItem *root = m_window->contentItem();
    click(named(root, QStringLiteral("tab-Buscar")).value(0));
    QQuickItem *field = nullptr;
    SETTLE_VERIFY(field = named(root, QStringLiteral("searchField")).value(0));
    click(field);
    SETTLE_VERIFY(field->hasActiveFocus());
    // The search's quiet time passes on a clock the test moves, once the whole word is typed.
    auto *search = m_window->findChild<SearchController *>(QStringLiteral("searchController"));
    QVERIFY(search);
    const auto clock = std::make_shared<ManualClock>();
    search->setClock(clock);
    for (const char key : {'l', 'u', 'n', 'a'})
        QTest::keyClick(m_window, key);
    QCOMPARE(search->query(), QStringLiteral("luna"));
    clock->advance(SearchController::quietTime);

    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Results, 10000);
    SETTLE_COMPARE(named(root, QStringLiteral("trackRow")).size(), 3);
    // One catalog search for the whole text, not one per keystroke, read by both the songs and the artists;
    // the home feed's searches aside.
    QList<RecordedRequest> searches;
    for (const RecordedRequest &request : m_luna.catalog().requestsTo(QStringLiteral("/youtubei/v1/search"))) {
        if (!QString::fromUtf8(request.body).contains(QStringLiteral("México")))
            searches.append(request);
    }
    QCOMPARE(searches.size(), 1);
    for (const auto &request : searches)
        QVERIFY(request.body.contains("\"luna\""));

    // The first artist found opens its page in the search tab's stack.
    QQuickItem *artist = nullptr;
    SETTLE_VERIFY(artist = named(root, QStringLiteral("searchArtist")).value(0));
    click(artist);
    QQuickItem *stack = named(root, QStringLiteral("SearchScreen")).value(0);
    QVERIFY(stack);
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    SETTLE_VERIFY(!stack->property("busy").toBool());
    auto *page = stack->property("currentItem").value<QQuickItem *>();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("CatalogDetailPage"));
    QVERIFY(page->property("albumFilter").toString().isEmpty());
    auto *detail = page->findChild<CatalogDetailController *>();
    QVERIFY(detail);
    SETTLE_VERIFY_WITH_TIMEOUT(!detail->loading() && detail->tracks()->rowCount() > 1, 10000);
    SETTLE_COMPARE(named(page, QStringLiteral("trackRow")).size(), int(detail->tracks()->rowCount()));

    // The second song on the page plays, with the page's songs as the queue.
    QQuickItem *row = named(page, QStringLiteral("trackRow")).value(1);
    const QString title = named(row, QStringLiteral("trackRowTitle")).value(0)->property("text").toString();
    QCOMPARE(title, detail->tracks()->at(1).title);
    click(row);
    MusicPlayer &player = *m_app->player();
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
    QCOMPARE(player.trackOrEmpty(), detail->tracks()->at(1));
    QCOMPARE(player.queue(), detail->tracks()->tracks());
    QCOMPARE(m_luna.ytdlp().runs().value(0), player.trackOrEmpty().cloudIDOrEmpty());

    // "Reproducir" plays the page's songs from the first.
    click(named(page, QStringLiteral("detailPlay")).value(0));
    SETTLE_COMPARE_WITH_TIMEOUT(player.trackOrEmpty(), detail->tracks()->at(0), 20000);
    QCOMPARE(player.queue(), detail->tracks()->tracks());
}

// Without an account the heart of a found song changes nothing: the cloud store's message says why, over the
// player whose heart was tapped, again at each tap, and goes away by itself.
void tst_SearchPlayback::aGuestsHeartAsksToSignIn()
{
    const QString message = QStringLiteral("Inicia sesión para sincronizar favoritos.");
    MusicPlayer &player = *m_app->player();
    SETTLE_VERIFY_WITH_TIMEOUT(player.hasTrack() && player.trackOrEmpty().cloudID, 20000);
    QQuickItem *root = m_window->contentItem();
    QQuickItem *mini = nullptr;
    SETTLE_VERIFY((mini = named(root, QStringLiteral("MiniPlayer")).value(0)) && mini->isVisible());
    const auto tapShows = [&](QQuickItem *where, const QString &picture) {
        QQuickItem *toast = named(where, QStringLiteral("favoriteToast")).value(0);
        QVERIFY(toast);
        for (int tap = 0; tap < 2; ++tap) {
            QVERIFY(!toast->isVisible());
            click(named(where, QStringLiteral("favoriteButton")).value(0));
            SETTLE_VERIFY(toast->isVisible());
            QCOMPARE(named(toast, QStringLiteral("toastText")).value(0)->property("text").toString(), message);
            QVERIFY(m_app->cloudSync()->favoriteIDs().isEmpty());
            if (tap == 0)
                ScreenFixture::save(m_window, picture);
            SETTLE_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
        }
    };
    tapShows(mini, QStringLiteral("MiniPlayer-favoriteSignIn-dark"));
    if (QTest::currentTestFailed())
        return;

    click(named(mini, QStringLiteral("openPlayerButton")).value(0));
    QQuickItem *screen = nullptr;
    SETTLE_VERIFY(screen = m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen")));
    SETTLE_COMPARE(screen->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    tapShows(screen, QStringLiteral("FullPlayer-favoriteSignIn-dark"));
    // Only where the heart was tapped.
    QVERIFY(!named(mini, QStringLiteral("favoriteToast")).value(0)->isVisible());
}

ZZ_WEBENGINE_TEST_MAIN(tst_SearchPlayback)
#include "tst_SearchPlayback.moc"
