#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "session/FavoriteToggle.h"
#include "session/RootTasks.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"
#include "playback/MusicPlayer.h"

#include "AudioFixtures.h"
#include "FakeBackend.h"
#include "FakeCatalogYtDlp.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "MediaFileServer.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "PromptTry.h"
#include "Settle.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

const QString songA = QStringLiteral("aB3_dE5-gH7");
const QString songB = QStringLiteral("bB3_dE5-gH7");
const QString songC = QStringLiteral("cB3_dE5-gH7");
const QString slowSong = QStringLiteral("sL0w_sOng_1");
const QString keptSong = QStringLiteral("kEpt_sOng_1");
// Plays at once; its download is made slow before it is asked for.
const QString fetchedSong = QStringLiteral("fEtch_sOng1");
// Over an hour long: 62:05.
const QString longSong = QStringLiteral("lOng_sOng_1");
constexpr int longSeconds = 3725;
const QUuid user = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
constexpr double toneSeconds = 200;

QByteArray png(QColor colour)
{
    return ScreenFixture::png(colour);
}

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;
constexpr auto pictureShown = &ScreenFixture::pictureShown;

// The whole text of a label that may show it cut.
QString fullText(QQuickItem *label)
{
    return QQmlExpression(qmlContext(label), label, QStringLiteral("Accessible.name")).evaluate().toString();
}

int lightness(QColor colour)
{
    return colour.red() + colour.green() + colour.blue();
}

} // namespace

// The full player in the application's window, over the real stores with a fake catalog resolver, media
// server and backend: each state pictured in both schemes, and its controls driven with the mouse.
class tst_FullPlayerScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void states_data();
    void states();
    void trackMenuOpensTheInformationSheet();
    void sleepTimerAlert();
    void queueSheetPlaysAnEntry();
    void longQueueScrollsInTheSheet();
    void emptyQueueSheet();
    void controlsDrivePlayback();
    void miniPlayerDrivesPlayback();
    void timeLabelsKeepTheirWidth();
    void aCutTitleEndsOnALetter();
    void refusedFavoriteShowsANotice();

private:
    Track catalogSong(const QString &videoID, const QString &title) const;
    void playAndWait(const Track &track);
    QQuickItem *openPlayer();
    QQuickItem *item(const QString &name) const;
    // Whether the player's popup (menu, sheet, alert) of this name is open, its opening transition over.
    bool popupOpen(const QString &name) const
    {
        QObject *popup = m_window->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool();
    }
    void click(QQuickItem *item);
    QColor themeColour(const char *name) const { return ScreenFixture::themeColour(m_root, name); }
    void save(const QString &name) const { ScreenFixture::save(m_window, QStringLiteral("FullPlayer-") + name); }
    void setDark(bool dark) const { m_screens.setScheme(dark); }

    QTemporaryDir m_resources;
    FakeHttpServer m_media;
    MediaFileServer m_audio;
    FakeBackend m_backend;
    FakeCatalogYtDlp m_ytdlp;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
    QList<Track> m_queue;
    Track m_kept;
    // Where the player's parts stood in the first state pictured, by scheme: every other state keeps them.
    QHash<bool, QList<QRectF>> m_layout;
};

void tst_FullPlayerScreen::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());

    const QString tone = m_resources.filePath(QStringLiteral("tone.wav"));
    QVERIFY(AudioFixtures::write(tone, AudioFixtures::Format::Wav, toneSeconds));
    // Served with byte ranges, so that seeks work.
    m_audio.serve(QStringLiteral("/tone.wav"), tone);
    m_media.route(QStringLiteral("/art/cover.png"), {200, {{"Content-Type", "image/png"}}, png(Qt::darkCyan), 0, false});
    const QUrl stream = m_audio.url(QStringLiteral("/tone.wav"));
    // The downloaded song resolves as the others do: unknown to the resolver, it took three failed runs and
    // then the web player.
    for (const QString &id : {songA, songB, songC, fetchedSong, keptSong})
        m_ytdlp.setStream(id, stream, toneSeconds, {});
    // Long enough to picture the loading state; the next song cancels it.
    m_ytdlp.setStream(slowSong, stream, toneSeconds, {}, 60);
    const QString silence = m_resources.filePath(QStringLiteral("long.wav"));
    QVERIFY(AudioFixtures::writeLongSilence(silence, longSeconds));
    m_audio.serve(QStringLiteral("/long.wav"), silence);
    m_ytdlp.setStream(longSong, m_audio.url(QStringLiteral("/long.wav")), longSeconds, {});
    QVERIFY(ScreenFixture::installYtDlp(m_ytdlp, m_resources));

    m_app = &m_screens.start();

    // The signed-in user has one downloaded song, a real file in their downloads folder.
    const QString owner = user.toString(QUuid::WithoutBraces).toUpper();
    const QString folder = DownloadStore::downloadsRoot() + QLatin1Char('/') + owner;
    QVERIFY(QDir().mkpath(folder));
    const QString keptFile = folder + QLatin1Char('/') + keptSong + QStringLiteral(".wav");
    QVERIFY(QFile::copy(tone, keptFile));
    m_kept = {.id = QUuid::createUuid(),
              .url = QUrl::fromLocalFile(keptFile),
              .title = QStringLiteral("Guardada en casa"),
              .artist = QStringLiteral("Trío Local"),
              .album = QStringLiteral("Disco"),
              .cloudID = keptSong};
    m_app->records().write(DownloadStore::recordPrefix + owner,
                           QJsonDocument(Track::listToJson({m_kept})).toJson(QJsonDocument::Compact));

    QVERIFY(m_window = m_screens.loadMain());
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);

    // As the program does at start: the per-user stores follow the session.
    m_app->rootTasks()->start();
    m_backend.reply(FakeBackend::passwordGrant, FakeBackend::session(QStringLiteral("acc-1"), QStringLiteral("ref-1"), user,
                                                                     QStringLiteral("ana@example.mx")));
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, true));
    QVERIFY(QCoro::waitFor(m_app->account()->signIn(QStringLiteral("ana@example.mx"), QStringLiteral("secreto-1"))));
    SETTLE_COMPARE_WITH_TIMEOUT(m_app->downloads()->tracks(), QList<Track>{m_kept}, 10000);

    m_queue = {catalogSong(songA, QStringLiteral("Cielito lindo")), catalogSong(songB, QStringLiteral("Bésame mucho")),
               catalogSong(songC, QStringLiteral("La bamba"))};
}

void tst_FullPlayerScreen::cleanupTestCase()
{
    m_screens.stop();
    QCOMPARE(m_backend.violations(), QStringList());
}

void tst_FullPlayerScreen::init()
{
    setDark(true);
}

void tst_FullPlayerScreen::cleanup()
{
    m_app->player()->setShuffleEnabled(false);
    m_app->player()->setRepeatMode(0);
    // Closing the player takes whatever a test left open over it along.
    m_root->setProperty("showPlayer", false);
    SETTLE_VERIFY(!m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen")));
}

Track tst_FullPlayerScreen::catalogSong(const QString &videoID, const QString &title) const
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=") + videoID),
                      .title = title,
                      .artist = QStringLiteral("Mariachi Vargas"),
                      .album = QStringLiteral("Éxitos"),
                      .artworkURL = QUrl(m_media.origin() + QStringLiteral("/art/cover.png")),
                      .cloudID = videoID});
}

void tst_FullPlayerScreen::playAndWait(const Track &track)
{
    MusicPlayer &player = *m_app->player();
    player.play(track, m_queue);
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && player.duration() > 0, 20000);
}

QQuickItem *tst_FullPlayerScreen::openPlayer()
{
    m_root->setProperty("showPlayer", true);
    QQuickItem *screen = nullptr;
    [&] { SETTLE_VERIFY(screen = m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen"))); }();
    // The sheet has settled where the window is.
    [&] { SETTLE_COMPARE(screen->mapToScene(QPointF(0, 0)), QPointF(0, 0)); }();
    return screen;
}

// An item of the sheets over the window by name; the window's own content (where the mini player has buttons
// of the same names) is left out.
QQuickItem *tst_FullPlayerScreen::item(const QString &name) const
{
    for (QQuickItem *layer : m_window->contentItem()->childItems()) {
        if (!named(layer, QStringLiteral("rootView")).isEmpty())
            continue;
        if (QQuickItem *found = named(layer, name).value(0))
            return found;
    }
    return nullptr;
}

void tst_FullPlayerScreen::click(QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY(target->isVisible());
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

void tst_FullPlayerScreen::states_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");

    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        for (const char *state : {"empty", "playing", "loading", "favorite", "downloaded", "playbackError", "shuffleRepeat",
                                  "repeatOne", "downloading", "pausedMidSong", "fullRing", "noCatalogID", "overAnHour"})
            QTest::addRow("%s %s", state, scheme) << QString::fromLatin1(state) << dark;
    }
}

// Each state of the player as the screen shows it, pictured for review.
void tst_FullPlayerScreen::states()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    setDark(dark);
    MusicPlayer &player = *m_app->player();
    CloudSyncStore &cloud = *m_app->cloudSync();
    // No song starts as a favourite.
    if (cloud.isFavorite(songA)) {
        m_app->favoriteToggle()->toggle(m_queue.first());
        SETTLE_VERIFY(!cloud.isFavorite(songA));
    }

    if (state == QLatin1String("empty")) {
        player.stop();
    } else if (state == QLatin1String("loading")) {
        player.play(catalogSong(slowSong, QStringLiteral("Cargando despacio")), m_queue);
        SETTLE_VERIFY(player.loading());
    } else if (state == QLatin1String("downloaded")) {
        playAndWait(m_kept);
    } else if (state == QLatin1String("downloading")) {
        playAndWait(catalogSong(fetchedSong, QStringLiteral("Bajando despacio")));
        // The resolver now answers the download after a minute, longer than the test looks.
        m_ytdlp.setStream(fetchedSong, m_audio.url(QStringLiteral("/tone.wav")), toneSeconds, {}, 60);
    } else if (state == QLatin1String("playbackError")) {
        // A local file that is gone cannot play.
        const Track lost{.id = QUuid::createUuid(),
                         .url = QUrl::fromLocalFile(m_resources.filePath(QStringLiteral("perdida.wav"))),
                         .title = QStringLiteral("Canción perdida"),
                         .artist = QStringLiteral("Trío Local"),
                         .album = QStringLiteral("Disco")};
        player.play(lost, {lost});
        SETTLE_VERIFY_WITH_TIMEOUT(player.playbackError().has_value(), 10000);
    } else if (state == QLatin1String("noCatalogID")) {
        // A file of the user's own, played from where it lies: no catalog song behind it.
        const Track own{.id = QUuid::createUuid(),
                        .url = m_kept.url,
                        .title = QStringLiteral("Grabación propia"),
                        .artist = QStringLiteral("Trío Local"),
                        .album = QString()};
        playAndWait(own);
    } else if (state == QLatin1String("overAnHour")) {
        // Paused first, so that the position stays where the seek puts it: 61:01 of 62:05.
        playAndWait(catalogSong(longSong, QStringLiteral("Suite del amanecer")));
        SETTLE_COMPARE_WITH_TIMEOUT(player.duration(), double(longSeconds), 10000);
        player.toggle();
        SETTLE_VERIFY(!player.isPlaying());
        player.seek(longSeconds - 64);
        SETTLE_COMPARE(player.position(), double(longSeconds - 64));
    } else if (state == QLatin1String("fullRing")) {
        // Paused just before the end, so that the song does not move on while it is pictured.
        playAndWait(m_queue.first());
        player.seek(toneSeconds - 0.5);
        SETTLE_VERIFY(player.position() >= toneSeconds - 0.6);
        player.toggle();
        SETTLE_VERIFY(!player.isPlaying());
    } else {
        playAndWait(m_queue.first());
        // A third of the song, so that the ring shows.
        player.seek(toneSeconds / 3);
        SETTLE_VERIFY(player.position() >= toneSeconds / 3);
        if (state == QLatin1String("pausedMidSong")) {
            player.toggle();
            SETTLE_VERIFY(!player.isPlaying());
        }
    }
    QQuickItem *screen = openPlayer();
    QVERIFY(screen);

    if (state == QLatin1String("favorite")) {
        QVERIFY(item(QStringLiteral("favoriteButton"))->isEnabled());
        click(item(QStringLiteral("favoriteButton")));
        SETTLE_VERIFY(cloud.isFavorite(songA));
        QVERIFY(m_backend.count(FakeBackend::favoritesUpsert) > 0);
    }
    if (state == QLatin1String("shuffleRepeat") || state == QLatin1String("repeatOne")) {
        click(item(QStringLiteral("shuffleButton")));
        SETTLE_VERIFY(player.shuffleEnabled());
        for (int taps = state == QLatin1String("repeatOne") ? 2 : 1; taps > 0; --taps)
            click(item(QStringLiteral("repeatButton")));
        SETTLE_COMPARE(player.repeatMode(), state == QLatin1String("repeatOne") ? 2 : 1);
    }
    if (state == QLatin1String("downloading")) {
        click(item(QStringLiteral("downloadButton")));
        SETTLE_VERIFY(m_app->downloads()->downloading().contains(fetchedSong));
    }
    if (state == QLatin1String("playing") || state == QLatin1String("favorite") || state == QLatin1String("shuffleRepeat")
        || state == QLatin1String("repeatOne") || state == QLatin1String("pausedMidSong") || state == QLatin1String("fullRing")
        || state == QLatin1String("overAnHour")) {
        // The cover from the fake server fills the artwork.
        const QPoint inside = item(QStringLiteral("fullPlayerArtwork"))->mapToScene(QPointF(150, 150)).toPoint();
        ZZ_TRY_COMPARE_WITH_TIMEOUT(m_window->grabWindow().pixelColor(inside), QColor(Qt::darkCyan), 10000);
    }
    save(state + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));

    const QImage shot = m_window->grabWindow();
    const QString title = fullText(item(QStringLiteral("fullPlayerTitle")));
    const QString playSymbol = item(QStringLiteral("playSymbol"))->property("name").toString();
    QQuickItem *downloadSymbolItem = named(item(QStringLiteral("downloadButton")), QStringLiteral("iconButtonSymbol")).value(0);
    const QString downloadSymbol = downloadSymbolItem->property("name").toString();
    const QString heart = item(QStringLiteral("favoriteSymbol"))->property("name").toString();
    QCOMPARE(item(QStringLiteral("nowPlayingHeader"))->property("text").toString(), QStringLiteral("REPRODUCIENDO"));
    QCOMPARE(item(QStringLiteral("playPauseButton"))->size(), QSizeF(88, 88));
    QCOMPARE(item(QStringLiteral("fullPlayerArtwork"))->size(), QSizeF(300, 300));
    // The two pills share the row's free width, so the moon circle stands under the play button.
    QCOMPARE(item(QStringLiteral("queueButton"))->width(), item(QStringLiteral("lyricsButton"))->width());
    QCOMPARE(item(QStringLiteral("sleepTimerButton"))->size(), QSizeF(48, 48));
    QCOMPARE(item(QStringLiteral("sleepTimerButton"))->mapToScene(QPointF(24, 24)).x(),
             item(QStringLiteral("playPauseButton"))->mapToScene(QPointF(44, 44)).x());

    // Nothing moves from one state to another, a failure's message on several lines included.
    QList<QRectF> layout;
    for (const char *part : {"closePlayerButton", "fullPlayerArtwork", "fullPlayerTitle", "fullPlayerArtist", "favoriteButton",
                             "seekBar", "playPauseButton", "queueButton", "lyricsButton"}) {
        QQuickItem *shown = item(QLatin1String(part));
        layout.append(shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())));
    }
    if (!m_layout.contains(dark))
        m_layout.insert(dark, layout);
    QCOMPARE(layout, m_layout.value(dark));

    if (state == QLatin1String("empty")) {
        QCOMPARE(title, QStringLiteral("Nada en reproducción"));
        QCOMPARE(item(QStringLiteral("fullPlayerArtist"))->property("text").toString(), QString());
        QCOMPARE(item(QStringLiteral("elapsedTime"))->property("text").toString(), QStringLiteral("0:00"));
        QCOMPARE(item(QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("0:00"));
        QCOMPARE(item(QStringLiteral("seekBar"))->property("to").toDouble(), 1.0);
        QCOMPARE(item(QStringLiteral("seekBar"))->property("value").toDouble(), 0.0);
        QCOMPARE(item(QStringLiteral("playProgressRing"))->property("fraction").toDouble(), 0.0);
        QCOMPARE(playSymbol, QStringLiteral("play.fill"));
        QCOMPARE(downloadSymbol, QStringLiteral("arrow.down.to.line"));
        QCOMPARE(heart, QStringLiteral("heart"));
        QVERIFY(!item(QStringLiteral("favoriteButton"))->isEnabled());
        // The placeholder's note stands as tall as the body text (a note of 12 pixels looked like a speck).
        const QRect square = item(QStringLiteral("fullPlayerArtwork"))->mapRectToScene(QRectF(0, 0, 300, 300)).toRect();
        const QColor orange = themeColour("orange");
        QRect note;
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
                if (shot.pixelColor(x, y) == orange)
                    note |= QRect(x, y, 1, 1);
        QVERIFY2(note.height() >= 15 && note.height() <= 24, qPrintable(QString::number(note.height())));
        QVERIFY2(qAbs(note.center().x() - square.center().x()) <= 2, qPrintable(QString::number(note.center().x())));
    } else if (state == QLatin1String("loading")) {
        QVERIFY(item(QStringLiteral("playLoading"))->isVisible());
        QVERIFY(!item(QStringLiteral("playSymbol"))->isVisible());
        QCOMPARE(title, QStringLiteral("Cargando despacio"));
        // Every control stays enabled.
        QVERIFY(item(QStringLiteral("playPauseButton"))->isEnabled());
        QVERIFY(item(QStringLiteral("nextButton"))->isEnabled());
    } else if (state == QLatin1String("playbackError")) {
        // The message stands where the artist was, in the artist's muted style.
        QCOMPARE(title, QStringLiteral("Canción perdida"));
        QQuickItem *artist = item(QStringLiteral("fullPlayerArtist"));
        QCOMPARE(artist->property("text").toString(), MusicPlayer::failureText);
        QCOMPARE(QColor::fromRgba(artist->property("color").value<QColor>().rgba()), themeColour("muted"));
        // Read whole, on more lines if it must, not cut short as a long artist is, in the room kept above the
        // seek bar.
        QVERIFY(!artist->property("truncated").toBool());
        QCOMPARE(artist->property("lineCount").toInt(), 3);
        const qreal textBottom = artist->mapToScene(QPointF(0, artist->property("contentHeight").toReal())).y();
        QQuickItem *seekBar = item(QStringLiteral("seekBar"));
        QVERIFY2(textBottom + 12 <= seekBar->mapToScene(QPointF(0, 0)).y(), qPrintable(QString::number(textBottom)));
        QCOMPARE(playSymbol, QStringLiteral("play.fill"));
        // The mini player under the sheet says the same.
        QCOMPARE(fullText(named(qobject_cast<QQuickItem *>(m_root), QStringLiteral("miniArtist")).value(0)),
                 MusicPlayer::failureText);
    } else if (state == QLatin1String("downloaded")) {
        QCOMPARE(title, QStringLiteral("Guardada en casa"));
        QCOMPARE(downloadSymbol, QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(QQmlExpression(qmlContext(item(QStringLiteral("downloadButton"))), item(QStringLiteral("downloadButton")),
                                QStringLiteral("Accessible.name"))
                     .evaluate()
                     .toString(),
                 QStringLiteral("Eliminar descarga"));
        QCOMPARE(heart, QStringLiteral("heart"));
    } else if (state == QLatin1String("downloading")) {
        // The spinner stands in for the symbol, and says so to accessibility.
        QCOMPARE(title, QStringLiteral("Bajando despacio"));
        QQuickItem *button = item(QStringLiteral("downloadButton"));
        QVERIFY(button->property("loading").toBool());
        QVERIFY(!downloadSymbolItem->isVisible());
        // Monochrome like the other controls: the spinner in the primary colour, no orange.
        QQuickItem *spinner = named(button, QStringLiteral("iconButtonSpinner")).value(0);
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(QColor::fromRgba(spinner->property("color").value<QColor>().rgba()), themeColour("primary"));
        const QRect area = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height())).toRect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                QVERIFY2(shot.pixelColor(x, y) != themeColour("orange"), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QCOMPARE(QQmlExpression(qmlContext(button), button, QStringLiteral("Accessible.name")).evaluate().toString(),
                 QStringLiteral("Descargando canción"));
    } else if (state == QLatin1String("noCatalogID")) {
        // Neither downloaded nor a favourite, and both buttons stay offered.
        QCOMPARE(title, QStringLiteral("Grabación propia"));
        QCOMPARE(downloadSymbol, QStringLiteral("arrow.down.to.line"));
        QCOMPARE(heart, QStringLiteral("heart"));
        QVERIFY(item(QStringLiteral("downloadButton"))->isEnabled());
        // The heart says that such a song cannot be a favourite: muted and disabled, yet readable on its square.
        QQuickItem *favorite = item(QStringLiteral("favoriteButton"));
        QVERIFY(!favorite->isEnabled());
        QCOMPARE(QColor::fromRgba(item(QStringLiteral("favoriteSymbol"))->property("color").value<QColor>().rgba()),
                 themeColour("muted"));
        const double heartContrast = ScreenFixture::strongestContrast(shot, item(QStringLiteral("favoriteSymbol")));
        QVERIFY2(heartContrast >= 3, qPrintable(QString::number(heartContrast)));
        // A tap on it asks nothing of the backend and tells nothing: no request, no notice, no store message.
        const int upserts = m_backend.count(FakeBackend::favoritesUpsert);
        const std::optional<QString> storeMessage = cloud.message();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, favorite->mapToScene(QPointF(22, 22)).toPoint());
        QTest::qWait(300);
        QCOMPARE(m_backend.count(FakeBackend::favoritesUpsert), upserts);
        QVERIFY(!named(screen, QStringLiteral("favoriteToast")).value(0)->isVisible());
        QCOMPARE(cloud.message(), storeMessage);
        QCOMPARE(item(QStringLiteral("favoriteSymbol"))->property("name").toString(), QStringLiteral("heart"));
    } else if (state == QLatin1String("overAnHour")) {
        // Minutes go on past sixty and never turn into hours; both labels stay whole on their row.
        QCOMPARE(title, QStringLiteral("Suite del amanecer"));
        QCOMPARE(playSymbol, QStringLiteral("play.fill"));
        QQuickItem *elapsed = item(QStringLiteral("elapsedTime"));
        QQuickItem *total = item(QStringLiteral("totalTime"));
        QCOMPARE(elapsed->property("text").toString(), QStringLiteral("61:01"));
        QCOMPARE(total->property("text").toString(), QStringLiteral("62:05"));
        QCOMPARE(item(QStringLiteral("seekBar"))->property("to").toDouble(), double(longSeconds));
        QCOMPARE(item(QStringLiteral("playProgressRing"))->property("fraction").toDouble(), double(longSeconds - 64) / longSeconds);
        const QRectF left = elapsed->mapRectToScene(QRectF(0, 0, elapsed->width(), elapsed->height()));
        const QRectF right = total->mapRectToScene(QRectF(0, 0, total->width(), total->height()));
        QCOMPARE(left.left(), 24.0);
        QCOMPARE(right.right(), 390.0 - 24);
        QVERIFY(left.right() < right.left());
        QCOMPARE(left.top(), right.top());
        // Each digit in its cell: "61:01" as wide as "62:05".
        QCOMPARE(elapsed->implicitWidth(), total->implicitWidth());
    } else if (state == QLatin1String("fullRing")) {
        // The ring closes all the way round: white over the orange at the bottom and back at 9 o'clock.
        QVERIFY(item(QStringLiteral("playProgressRing"))->property("fraction").toDouble() > 0.99);
        QCOMPARE(playSymbol, QStringLiteral("play.fill"));
        QQuickItem *play = item(QStringLiteral("playPauseButton"));
        const QColor orange = themeColour("orange");
        for (const QPointF at : {QPointF(44, 5 + 2), QPointF(44, 88 - 5 - 2), QPointF(88 - 5 - 2, 44)}) {
            const QColor ring = shot.pixelColor(play->mapToScene(at).toPoint());
            QVERIFY2(ring.blue() > orange.blue() + 60, qPrintable(ring.name()));
        }
    } else {
        QCOMPARE(title, QStringLiteral("Cielito lindo"));
        QCOMPARE(item(QStringLiteral("fullPlayerArtist"))->property("text").toString(), QStringLiteral("Mariachi Vargas"));
        // Paused, the ring keeps its third and the button offers to play on.
        QCOMPARE(playSymbol, state == QLatin1String("pausedMidSong") ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
        QCOMPARE(downloadSymbol, QStringLiteral("arrow.down.to.line"));
        QCOMPARE(item(QStringLiteral("totalTime"))->property("text").toString(), QStringLiteral("3:20"));
        QCOMPARE(item(QStringLiteral("seekBar"))->property("to").toDouble(), toneSeconds);

        // The shadow darkens the background just below the artwork, and fades out towards the window's edge at
        // the same height.
        QQuickItem *artwork = item(QStringLiteral("fullPlayerArtwork"));
        const QColor below = shot.pixelColor(artwork->mapToScene(QPointF(150, 300 + 10)).toPoint());
        const QColor edge = shot.pixelColor(QPoint(2, artwork->mapToScene(QPointF(0, 300 + 10)).toPoint().y()));
        QVERIFY2(lightness(below) + (dark ? 6 : 60) < lightness(edge), qPrintable(below.name() + edge.name()));

        // The ring: a third of the outline from 9 o'clock passes over the top, white over the orange there;
        // the bottom is still plain orange.
        QQuickItem *play = item(QStringLiteral("playPauseButton"));
        const QColor top = shot.pixelColor(play->mapToScene(QPointF(44, 5 + 2)).toPoint());
        const QColor bottom = shot.pixelColor(play->mapToScene(QPointF(44, 88 - 5 - 2)).toPoint());
        QCOMPARE(bottom, themeColour("orange"));
        QVERIFY2(top.blue() > themeColour("orange").blue() + 60, qPrintable(top.name()));

        if (state == QLatin1String("favorite")) {
            QCOMPARE(heart, QStringLiteral("heart.fill"));
            QCOMPARE(QColor::fromRgba(item(QStringLiteral("favoriteSymbol"))->property("color").value<QColor>().rgba()),
                     themeColour("red"));
        } else {
            QCOMPARE(heart, QStringLiteral("heart"));
        }

        // The toggles: repeat reads "repeat.1" only in its second mode; an active toggle is brighter.
        QQuickItem *shuffle = item(QStringLiteral("shuffleButton"));
        QQuickItem *repeat = item(QStringLiteral("repeatButton"));
        const bool toggled = state == QLatin1String("shuffleRepeat") || state == QLatin1String("repeatOne");
        QCOMPARE(shuffle->property("active").toBool(), toggled);
        QCOMPARE(repeat->property("active").toBool(), toggled);
        QCOMPARE(repeat->property("symbol").toString(),
                 state == QLatin1String("repeatOne") ? QStringLiteral("repeat.1") : QStringLiteral("repeat"));
    }

    // The gradient: the top tinted towards orange, the bottom the plain background.
    const QColor background = themeColour("background");
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 3), background);
    const QColor orange = themeColour("orange");
    const QColor topEdge = shot.pixelColor(shot.width() / 2, 1);
    for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue})
        QVERIFY2(qAbs((topEdge.*channel)() - qRound(0.28 * (orange.*channel)() + 0.72 * (background.*channel)())) <= 4,
                 qPrintable(topEdge.name()));
}

// The menu button opens the popover below it; "Información" closes it and opens the information sheet over
// the player, which Escape closes alone.
void tst_FullPlayerScreen::trackMenuOpensTheInformationSheet()
{
    for (const bool dark : {true, false}) {
        setDark(dark);
        playAndWait(m_queue.first());
        QQuickItem *screen = openPlayer();
        QVERIFY(screen);
        click(item(QStringLiteral("trackMenuButton")));
        SETTLE_VERIFY(screen->property("showTrackMenu").toBool());
        QQuickItem *entry = nullptr;
        SETTLE_VERIFY((entry = item(QStringLiteral("trackInfoEntry"))) && entry->isVisible());
        QQuickItem *equalizerEntry = item(QStringLiteral("equalizerEntry"));
        QQuickItem *menuButton = item(QStringLiteral("trackMenuButton"));
        // Below the button, the first row spanning the popover.
        QVERIFY(equalizerEntry->mapToScene(QPointF(0, 0)).y() > menuButton->mapToScene(QPointF(0, 44)).y());
        QVERIFY(equalizerEntry->width() > entry->width());
        SETTLE_VERIFY(popupOpen(QStringLiteral("trackMenu")));
        save(QStringLiteral("popover-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));

        click(entry);
        SETTLE_VERIFY(!screen->property("showTrackMenu").toBool());
        QVERIFY(screen->property("showTrackInfo").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!screen->property("showTrackInfo").toBool());
        QVERIFY(m_root->property("showPlayer").toBool());

        // "Ecualizador" likewise.
        click(item(QStringLiteral("trackMenuButton")));
        SETTLE_VERIFY((equalizerEntry = item(QStringLiteral("equalizerEntry"))) && equalizerEntry->isVisible());
        click(equalizerEntry);
        SETTLE_VERIFY(!screen->property("showTrackMenu").toBool());
        QVERIFY(screen->property("showEqualizer").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!screen->property("showEqualizer").toBool());
        QVERIFY(m_root->property("showPlayer").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!m_root->property("showPlayer").toBool());
        SETTLE_VERIFY(!m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen")));
    }
}

// The moon opens the alert with its eight buttons; a duration sets the timer, "Cancelar temporizador" calls it
// off, "Cerrar" leaves it as it is, and every choice closes the alert.
void tst_FullPlayerScreen::sleepTimerAlert()
{
    MusicPlayer &player = *m_app->player();
    playAndWait(m_queue.first());
    player.setSleepTimer(std::nullopt);
    for (const bool dark : {true, false}) {
        setDark(dark);
        QQuickItem *screen = openPlayer();
        click(item(QStringLiteral("sleepTimerButton")));
        SETTLE_VERIFY(screen->property("showTimer").toBool());
        QQuickItem *alert = nullptr;
        SETTLE_VERIFY((alert = item(QStringLiteral("alertButton7"))) && alert->isVisible());
        QStringList texts;
        for (int i = 0; i < 8; ++i)
            texts << item(QStringLiteral("alertButton%1").arg(i))->property("text").toString();
        QCOMPARE(texts, (QStringList{"En 5 minutos", "En 10 minutos", "En 15 minutos", "En 30 minutos", "En 45 minutos",
                                     "En 60 minutos", "Cancelar temporizador", "Cerrar"}));
        SETTLE_VERIFY(popupOpen(QStringLiteral("sleepTimerAlert")));
        save(QStringLiteral("sleepTimer-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));

        click(item(QStringLiteral("alertButton0")));
        SETTLE_VERIFY(!screen->property("showTimer").toBool());
        QVERIFY(player.sleepTimerPending());

        click(item(QStringLiteral("sleepTimerButton")));
        SETTLE_VERIFY((alert = item(QStringLiteral("alertButton7"))) && alert->isVisible());
        click(alert);
        SETTLE_VERIFY(!screen->property("showTimer").toBool());
        QVERIFY(player.sleepTimerPending());

        click(item(QStringLiteral("sleepTimerButton")));
        SETTLE_VERIFY((alert = item(QStringLiteral("alertButton6"))) && alert->isVisible());
        click(alert);
        SETTLE_VERIFY(!screen->property("showTimer").toBool());
        QVERIFY(!player.sleepTimerPending());
        QVERIFY(player.isPlaying());
        cleanup();
    }
}

// "Cola" lists the queue; a tapped entry plays with the queue kept and the sheet stays open; Escape closes the
// queue and then the player.
void tst_FullPlayerScreen::queueSheetPlaysAnEntry()
{
    MusicPlayer &player = *m_app->player();
    for (const bool dark : {true, false}) {
        setDark(dark);
        playAndWait(m_queue.first());
        QQuickItem *screen = openPlayer();
        click(item(QStringLiteral("queueButton")));
        SETTLE_VERIFY(screen->property("showQueue").toBool());
        QQuickItem *sheet = nullptr;
        SETTLE_VERIFY((sheet = item(QStringLiteral("QueueSheet"))) && sheet->isVisible());
        QCOMPARE(sheet->size(), QSizeF(390, 560));
        SETTLE_COMPARE(named(sheet, QStringLiteral("trackRow")).size(), 3);
        QCOMPARE(item(QStringLiteral("queueTitle"))->property("text").toString(), QStringLiteral("Cola"));
        SETTLE_VERIFY(popupOpen(QStringLiteral("queueSheet")));
        // The picture shows the rows' covers.
        for (QQuickItem *row : named(sheet, QStringLiteral("trackRow")))
            SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(row), 10000);
        save(QStringLiteral("queue-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));

        click(named(sheet, QStringLiteral("trackRow")).value(2));
        SETTLE_COMPARE(player.trackOrEmpty(), m_queue.at(2));
        QCOMPARE(player.queue(), m_queue);
        QVERIFY(screen->property("showQueue").toBool());
        SETTLE_COMPARE(item(QStringLiteral("fullPlayerTitle"))->property("text").toString(), QStringLiteral("La bamba"));

        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!screen->property("showQueue").toBool());
        QVERIFY(m_root->property("showPlayer").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!m_root->property("showPlayer").toBool());
    }
}

// A queue taller than the sheet keeps the sheet's size: the rows are clipped under the title and scroll to
// the last one.
void tst_FullPlayerScreen::longQueueScrollsInTheSheet()
{
    QList<Track> queue;
    for (int n = 1; n <= 14; ++n)
        queue.append(catalogSong(songA, QStringLiteral("Canción %1").arg(n)));
    MusicPlayer &player = *m_app->player();
    for (const bool dark : {true, false}) {
        setDark(dark);
        player.play(queue.first(), queue);
        SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
        QQuickItem *screen = openPlayer();
        click(item(QStringLiteral("queueButton")));
        QQuickItem *sheet = nullptr;
        SETTLE_VERIFY((sheet = item(QStringLiteral("QueueSheet"))) && sheet->isVisible());
        QCOMPARE(sheet->size(), QSizeF(390, 560));
        QQuickItem *rows = item(QStringLiteral("queueRows"));
        QVERIFY(rows->property("clip").toBool());
        SETTLE_VERIFY(rows->property("contentHeight").toDouble() > rows->height());
        // The rows start under the title and end inside the sheet.
        const QRectF area = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
        QVERIFY(area.top() > item(QStringLiteral("queueTitle"))->mapRectToScene(QRectF(0, 0, 1, 1)).bottom());
        QVERIFY(area.bottom() <= sheet->mapRectToScene(QRectF(0, 0, 390, 560)).bottom());
        SETTLE_VERIFY(popupOpen(QStringLiteral("queueSheet")));
        SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(named(sheet, QStringLiteral("trackRow")).value(0)), 10000);
        save(QStringLiteral("longQueue-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));

        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        SETTLE_VERIFY(rows->property("atYEnd").toBool());
        // The last row is laid out inside the sheet once the view has placed its delegates.
        const auto lastShown = [&] {
            const QList<QQuickItem *> shown = named(sheet, QStringLiteral("trackRow"));
            return std::any_of(shown.cbegin(), shown.cend(), [&](QQuickItem *row) {
                const QRectF at = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                const QQuickItem *title = named(row, QStringLiteral("trackRowTitle")).value(0);
                return row->isVisible() && area.contains(at) && title
                       && title->property("text").toString() == QStringLiteral("Canción 14");
            });
        };
        SETTLE_VERIFY(lastShown());

        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!screen->property("showQueue").toBool());
        cleanup();
    }
}

// A song played with an empty queue: the sheet keeps its title and size and lists nothing.
void tst_FullPlayerScreen::emptyQueueSheet()
{
    MusicPlayer &player = *m_app->player();
    for (const bool dark : {true, false}) {
        setDark(dark);
        player.play(m_queue.first(), {});
        SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
        QVERIFY(player.queue().isEmpty());
        QQuickItem *screen = openPlayer();
        click(item(QStringLiteral("queueButton")));
        QQuickItem *sheet = nullptr;
        SETTLE_VERIFY((sheet = item(QStringLiteral("QueueSheet"))) && sheet->isVisible());
        SETTLE_VERIFY(popupOpen(QStringLiteral("queueSheet")));
        QCOMPARE(sheet->size(), QSizeF(390, 560));
        QCOMPARE(item(QStringLiteral("queueTitle"))->property("text").toString(), QStringLiteral("Cola"));
        QVERIFY(named(sheet, QStringLiteral("trackRow")).isEmpty());
        save(QStringLiteral("emptyQueue-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QTest::keyClick(m_window, Qt::Key_Escape);
        SETTLE_VERIFY(!screen->property("showQueue").toBool());
        cleanup();
    }
}

// The transport row and the seek bar call the player's own operations; the chevron closes the sheet.
void tst_FullPlayerScreen::controlsDrivePlayback()
{
    MusicPlayer &player = *m_app->player();
    player.setShuffleEnabled(false);
    player.setRepeatMode(0);
    playAndWait(m_queue.first());
    QQuickItem *screen = openPlayer();

    click(item(QStringLiteral("playPauseButton")));
    SETTLE_VERIFY(!player.isPlaying());
    QCOMPARE(item(QStringLiteral("playSymbol"))->property("name").toString(), QStringLiteral("play.fill"));
    click(item(QStringLiteral("playPauseButton")));
    SETTLE_VERIFY(player.isPlaying());

    click(item(QStringLiteral("nextButton")));
    SETTLE_COMPARE(player.trackOrEmpty(), m_queue.at(1));
    click(item(QStringLiteral("previousButton")));
    SETTLE_COMPARE(player.trackOrEmpty(), m_queue.at(0));
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying() && player.duration() > 0, 20000);

    QStringList repeatSymbols;
    QList<int> modes;
    for (int i = 0; i < 3; ++i) {
        click(item(QStringLiteral("repeatButton")));
        modes << player.repeatMode();
        repeatSymbols << item(QStringLiteral("repeatButton"))->property("symbol").toString();
    }
    QCOMPARE(modes, (QList<int>{1, 2, 0}));
    QCOMPARE(repeatSymbols, (QStringList{"repeat", "repeat.1", "repeat"}));
    click(item(QStringLiteral("shuffleButton")));
    QVERIFY(player.shuffleEnabled());
    QVERIFY(item(QStringLiteral("shuffleButton"))->property("active").toBool());
    click(item(QStringLiteral("shuffleButton")));
    QVERIFY(!player.shuffleEnabled());

    // A click three quarters along the bar seeks there.
    QQuickItem *seekBar = item(QStringLiteral("seekBar"));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, seekBar->mapToScene(QPointF(seekBar->width() * 0.75, seekBar->height() / 2)).toPoint());
    SETTLE_VERIFY(player.position() > toneSeconds * 0.7);
    QVERIFY(player.position() < toneSeconds * 0.8);

    click(item(QStringLiteral("closePlayerButton")));
    SETTLE_VERIFY(!m_root->property("showPlayer").toBool());
    SETTLE_VERIFY(!m_window->findChild<QQuickItem *>(QStringLiteral("FullPlayerScreen")));
    QVERIFY(screen);
}

// The mini player's buttons reach the same stores as the full player's, through the same view-model.
void tst_FullPlayerScreen::miniPlayerDrivesPlayback()
{
    MusicPlayer &player = *m_app->player();
    CloudSyncStore &cloud = *m_app->cloudSync();
    playAndWait(m_queue.first());
    if (cloud.isFavorite(songA)) {
        m_app->favoriteToggle()->toggle(m_queue.first());
        SETTLE_VERIFY(!cloud.isFavorite(songA));
    }
    QQuickItem *mini = nullptr;
    SETTLE_VERIFY((mini = m_window->findChild<QQuickItem *>(QStringLiteral("MiniPlayer"))) && mini->isVisible());
    const auto button = [mini](const char *name) { return named(mini, QLatin1String(name)).value(0); };

    click(button("playPauseButton"));
    SETTLE_VERIFY(!player.isPlaying());
    click(button("playPauseButton"));
    SETTLE_VERIFY(player.isPlaying());
    click(button("nextButton"));
    SETTLE_COMPARE(player.trackOrEmpty(), m_queue.at(1));
    click(button("previousButton"));
    SETTLE_COMPARE(player.trackOrEmpty(), m_queue.at(0));

    SETTLE_VERIFY(button("favoriteButton")->isEnabled());
    click(button("favoriteButton"));
    SETTLE_VERIFY(cloud.isFavorite(songA));
    SETTLE_COMPARE(button("favoriteButton")->property("symbol").toString(), QStringLiteral("heart.fill"));
    click(button("favoriteButton"));
    SETTLE_VERIFY(!cloud.isFavorite(songA));
    SETTLE_COMPARE(button("favoriteButton")->property("symbol").toString(), QStringLiteral("heart"));
}

// The time labels lay every digit in a cell of one width: "1:11" is as wide as "0:00".
void tst_FullPlayerScreen::timeLabelsKeepTheirWidth()
{
    MusicPlayer &player = *m_app->player();
    player.stop();
    openPlayer();
    QQuickItem *elapsed = item(QStringLiteral("elapsedTime"));
    QCOMPARE(elapsed->property("text").toString(), QStringLiteral("0:00"));
    const qreal zeros = elapsed->implicitWidth();
    elapsed->setProperty("text", QStringLiteral("1:11"));
    QCOMPARE(elapsed->implicitWidth(), zeros);
    elapsed->setProperty("text", QStringLiteral("4:48"));
    QCOMPARE(elapsed->implicitWidth(), zeros);
    QVERIFY(zeros > 10);
    // Each character starts on a whole pixel, so that like digits stand evenly apart wherever the glyphs are
    // put on the pixel grid: "0:00" must not read "0:0 0".
    elapsed->setProperty("text", QStringLiteral("0:00"));
    int characters = 0;
    for (const QQuickItem *character : elapsed->childItems()) {
        if (!character->property("text").isValid())
            continue;
        ++characters;
        QVERIFY2(character->x() == std::round(character->x()) && character->width() == std::round(character->width()),
                 qPrintable(QStringLiteral("\"%1\" at %2, %3 wide").arg(character->property("text").toString())
                                .arg(character->x()).arg(character->width())));
    }
    QCOMPARE(characters, 4);
}

// A title cut where Text's own cut would fall just after a space shows "…" after the last letter.
void tst_FullPlayerScreen::aCutTitleEndsOnALetter()
{
    MusicPlayer &player = *m_app->player();
    player.stop();
    openPlayer();
    QQuickItem *shown = item(QStringLiteral("fullPlayerTitle"));
    const QFontMetricsF metrics(shown->property("font").value<QFont>());
    const QString spaceEllipsis = QStringLiteral(" ") + QChar(0x2026);
    QString title;
    // Leading words of growing length move the cut along the title until it lands after a space.
    for (int letters = 0; letters < 40 && title.isEmpty(); ++letters) {
        const QString candidate = QStringLiteral("Mi%1 corrido de los Cardenales del Norte de Nuevo León y de la Sierra Madre")
                                      .arg(QString(letters, QLatin1Char('i')));
        if (metrics.elidedText(candidate, Qt::ElideRight, shown->width()).endsWith(spaceEllipsis))
            title = candidate;
    }
    QVERIFY(!title.isEmpty());
    playAndWait(catalogSong(songA, title));
    SETTLE_COMPARE(fullText(shown), title);
    const QString text = shown->property("text").toString();
    QVERIFY2(text.endsWith(QChar(0x2026)) && !text.endsWith(spaceEllipsis), qPrintable(text));
    // Qt's own elision has nothing more to cut.
    QVERIFY(!shown->property("truncated").toBool());
    save(QStringLiteral("cutTitle"));
}

// A favourite the backend refuses: the cloud store's message shows over the player whose heart was tapped, in
// the theme's colours, and goes away by itself.
void tst_FullPlayerScreen::refusedFavoriteShowsANotice()
{
    const QString message = QStringLiteral("No se pudo actualizar Favoritos.");
    CloudSyncStore &cloud = *m_app->cloudSync();
    m_backend.reply(FakeBackend::favoritesUpsert, {500, {}, {}, 0, false});
    playAndWait(m_queue.first());
    if (cloud.isFavorite(songA)) {
        m_app->favoriteToggle()->toggle(m_queue.first());
        SETTLE_VERIFY(!cloud.isFavorite(songA));
    }
    QQuickItem *mini = nullptr;
    SETTLE_VERIFY((mini = m_window->findChild<QQuickItem *>(QStringLiteral("MiniPlayer"))) && mini->isVisible());
    const auto check = [&](QQuickItem *player, const QString &picture, bool dark) {
        QQuickItem *toast = named(player, QStringLiteral("favoriteToast")).value(0);
        QVERIFY(toast);
        QVERIFY(!toast->isVisible());
        const int before = m_backend.count(FakeBackend::favoritesUpsert);
        click(named(player, QStringLiteral("favoriteButton")).value(0));
        SETTLE_VERIFY(toast->isVisible());
        QCOMPARE(m_backend.count(FakeBackend::favoritesUpsert), before + 1);
        QVERIFY(!cloud.isFavorite(songA));
        QQuickItem *text = named(toast, QStringLiteral("toastText")).value(0);
        QCOMPARE(text->property("text").toString(), message);
        QVERIFY(!text->property("truncated").toBool());
        QCOMPARE(QColor::fromRgba(text->property("color").value<QColor>().rgba()), themeColour("primary"));
        QQuickItem *capsule = named(toast, QStringLiteral("toastCapsule")).value(0);
        QCOMPARE(QColor::fromRgba(capsule->property("color").value<QColor>().rgba()), themeColour("card"));
        // Whole inside the window, and readable on its capsule.
        const QRectF area = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QVERIFY2(QRectF(0, 0, 390, 844).contains(area), qPrintable(QStringLiteral("%1,%2").arg(area.left()).arg(area.top())));
        QVERIFY(ScreenFixture::strongestContrast(m_window->grabWindow(), text) >= 4.5);
        ScreenFixture::save(m_window, picture + ScreenFixture::schemeSuffix(dark));
        SETTLE_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
    };
    for (const bool dark : {true, false}) {
        setDark(dark);
        check(mini, QStringLiteral("MiniPlayer-favoriteRefused"), dark);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *screen = openPlayer();
        QVERIFY(screen);
        // The mini player's notice is the mini player's alone.
        QVERIFY(!named(screen, QStringLiteral("favoriteToast")).value(0)->isVisible());
        check(screen, QStringLiteral("FullPlayer-favoriteRefused"), dark);
        if (QTest::currentTestFailed())
            return;
        cleanup();
    }
    m_backend.reply(FakeBackend::favoritesUpsert, {204, {}, {}, 0, false});
}

ZZ_WEBENGINE_TEST_MAIN(tst_FullPlayerScreen)
#include "tst_FullPlayerScreen.moc"
