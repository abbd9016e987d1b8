#include "account/CloudSyncStore.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "platform/Defaults.h"
#include "catalog/TrackListModel.h"
#include "playback/MusicPlayer.h"
#include "ui/viewmodels/CatalogDetailController.h"
#include "ui/viewmodels/SearchController.h"

#include "AudioFixtures.h"
#include "CatalogReplies.h"
#include "FakeCatalogYtDlp.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ManualClock.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QFile>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

const QStringList videoIDs{QStringLiteral("song0000001"), QStringLiteral("song0000002"), QStringLiteral("song0000003")};

// Two songs by one artist and one by another, as the fake catalog answers every search.
QByteArray catalogAnswer()
{
    using namespace CatalogReplies;
    const auto row = [](const QString &id, const QString &title, const QString &artist, const QString &artistID) {
        return listItem(songRow(id, title, songSubtitle(artist, artistID), {}));
    };
    return answerWithRows({row(videoIDs[0], QStringLiteral("Luna"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001")),
                           row(videoIDs[1], QStringLiteral("Luna de Xelajú"), QStringLiteral("Paco Músico"),
                               QStringLiteral("UCpaco000000000000000002")),
                           row(videoIDs[2], QStringLiteral("Luna (en vivo)"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001"))});
}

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

    QTemporaryDir m_resources;
    FakeHttpServer m_catalog;
    FakeHttpServer m_media;
    FakeCatalogYtDlp m_ytdlp;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
};

void tst_SearchPlayback::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    m_catalog.route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(catalogAnswer()));

    // Every song resolves to the same tone, long enough to still be playing when checked.
    const QString tone = m_resources.filePath(QStringLiteral("tone.wav"));
    QVERIFY(AudioFixtures::write(tone, AudioFixtures::Format::Wav, 30));
    QFile file(tone);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_media.route(QStringLiteral("/tone.wav"), {200, {{"Content-Type", "audio/wav"}}, file.readAll(), 0, false});
    for (const QString &id : videoIDs)
        m_ytdlp.setStream(id, QUrl(m_media.origin() + QStringLiteral("/tone.wav")), 30.0, {});
    QVERIFY(ScreenFixture::installYtDlp(m_ytdlp, m_resources));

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
    for (const RecordedRequest &request : m_catalog.requestsTo(QStringLiteral("/youtubei/v1/search"))) {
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
    QCOMPARE(m_ytdlp.runs().value(0), player.trackOrEmpty().cloudIDOrEmpty());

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
