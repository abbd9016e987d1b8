/*
 * Qt Test cases for the full player's lyrics, track information and equalizer sheets. Each case
 * builds a small QML page from a template, shows it through ScreenFixture and drives it with
 * clicks, drags, key presses or property changes. It then checks the visible items, their geometry
 * and colours, and the values written to the application's defaults. A FakeHttpServer answers
 * lyrics lookups by song title, so each title leads the lyrics sheet to a known state. init()
 * wipes the theme and equalizer keys and the recorded requests, so each data row starts from
 * nothing stored. Most data sets run every state once in the dark scheme and once in the light
 * scheme, and save a picture of each.
 */
#include "app/ZeduZizuzApp.h"
#include "catalog/Track.h"
#include "platform/Defaults.h"
#include "ui/FennTheme.h"
#include "ui/viewmodels/EqualizerController.h"

#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ScreenFixture.h"
#include "TestTracks.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QFontInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// Pulls in the statically linked QML plugin so that the pages' "import ZeduZizuz" resolves to the
// sheets under test.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// One sheet alone in a window of its own size, as the full player presents it.
const QByteArray sheetPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property track song
    property int dismissals: 0
    width: %2
    height: %3
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    %1 {
        anchors.fill: parent
        %4
        onDismiss: page.dismissals += 1
    }
}
)";

// The equalizer nested in a sheet that stands for the full player, both presented as the application does.
const QByteArray nestedPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: page
    property bool showPlayer: true
    property bool showEqualizer: true
    width: 390
    height: 844
    visible: true
    color: FennTheme.background

    FennSheet {
        objectName: "playerSheet"
        presented: page.showPlayer
        onDismissed: page.showPlayer = false
        content: Rectangle {
            implicitWidth: 390
            implicitHeight: 844
            color: FennTheme.card

            FennSheet {
                objectName: "equalizerSheet"
                presented: page.showEqualizer
                onDismissed: page.showEqualizer = false
                content: EqualizerScreen {
                    width: 390
                    height: 420
                    onDismiss: page.showEqualizer = false
                }
            }
        }
    }
}
)";

// Keys in the application's defaults that the equalizer screen reads and writes; init() removes
// all three before every row, so "not contained" means the screen itself wrote nothing.
const QString enabledKey = QStringLiteral("equalizerEnabled");
const QString presetKey = QStringLiteral("equalizerPreset");
const QString gainsKey = QStringLiteral("equalizerGains");

// Builds a test track whose title is what the fake lyrics service matches on; the album defaults
// to "Disco", and trackInfo passes an empty album to get the "—" row.
Track song(const QString &title, const QString &album = QStringLiteral("Disco"),
           const QUrl &url = QUrl(QStringLiteral("https://media.test/song.m4a")))
{
    // Only URL, title and album are set here; every other field keeps whatever testTrack gives it.
    return testTrack({.url = url, .title = title, .album = album});
}

// Lyrics reply body with both plain and synced text; the synced text is the plain text behind one
// timestamp, e.g. "Una línea sola" becomes "[00:01.00] Una línea sola".
QByteArray lyricsAnswer(const QString &plain)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("plainLyrics"), plain},
                                     {QStringLiteral("syncedLyrics"), QStringLiteral("[00:01.00] ") + plain}})
        .toJson(QJsonDocument::Compact);
}

// Long lyrics: a first line that looks like HTML, then 40 numbered verses, 41 lines in all, which
// is the block count lyrics() expects.
QString longLyrics()
{
    // The tags and ampersand must reach the screen literally; lyrics() checks that they are
    // neither escaped nor turned into bold or italic runs.
    QStringList lines{QStringLiteral("<b>x</b> & <i>y</i>")};
    for (int i = 1; i <= 40; ++i)
        lines.append(QStringLiteral("Verso %1: cantando bajo la luna, sin saber a dónde ir").arg(i));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Fixture for the player sheets. It owns the fake lyrics server and the screen fixture, and it
// holds a non-owning pointer to the application that the screen fixture starts.
class tst_PlayerSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void lyrics_data();
    void lyrics();
    void lyricsFollowTheTrack();
    void trackInfo_data();
    void trackInfo();
    void textsTakeTheBodyFont_data();
    void textsTakeTheBodyFont();
    void equalizer_data();
    void equalizer();
    void sliderMovesStoreTheGains();
    void reloadsOncePerClose_data();
    void reloadsOncePerClose();

private:
    // Opens a page under the file name PlayerSheetsPage.qml with the given initial root
    // properties; the caller owns the returned window.
    std::unique_ptr<QQuickWindow> show(const QByteArray &page, const QVariantMap &properties = {}) const
    {
        return m_screens.open(page, properties, QStringLiteral("PlayerSheetsPage.qml"));
    }
    // Fills the sheetPage template with a sheet type, the fixed width of 390, the given height and
    // extra QML bindings.
    std::unique_ptr<QQuickWindow> showSheet(const char *type, int height, const char *bindings = "",
                                            const QVariantMap &properties = {});
    static void click(QQuickWindow *window, QQuickItem *item) { ScreenFixture::click(window, item); }
    static QColor themeColour(QObject *context, const char *name) { return ScreenFixture::themeColour(context, name); }
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }
    // First item with this objectName in breadth-first order, or null when none has it.
    static QQuickItem *item(QObject *window, const QString &name);
    static QList<QQuickItem *> items(QObject *window, const QString &name);
    void setDark(bool dark) const { m_screens.setScheme(dark); }

    // Stands in for the lyrics service; its origin goes into an environment variable in
    // initTestCase.
    FakeHttpServer m_lyrics;
    ScreenFixture m_screens;
    // Set once by initTestCase from the screen fixture; every case goes through it to the
    // application's defaults and scheme.
    ZeduZizuzApp *m_app = nullptr;
};

// Runs once: fast animations, services closed, the lyrics origin exported and the fake replies
// set, and only then the application started.
void tst_PlayerSheets::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    // Exported before m_screens.start() below, so the origin is already in the environment when
    // the application comes up.
    qputenv("ZEDUZIZUZ_LYRICS_ORIGIN", m_lyrics.origin().toUtf8());

    // The fake lyrics service knows songs by their title.
    m_lyrics.setFallback([](const RecordedRequest &request) {
        QString title;
        for (const auto &[name, value] : request.queryItems) {
            if (name == QLatin1String("track_name"))
                title = value;
        }
        // Searches always find nothing, so only the lookup by title can produce lyrics.
        if (request.path == QLatin1String("/api/search"))
            return FakeReply::json("[]");
        if (title == QLatin1String("Larga"))
            return FakeReply::json(lyricsAnswer(longLyrics()));
        if (title == QLatin1String("Corta"))
            return FakeReply::json(lyricsAnswer(QStringLiteral("Una línea sola")));
        // The reply is held for 30 seconds, much longer than any wait in these tests, so the sheet
        // stays in its loading state for the whole case.
        if (title == QLatin1String("Esperando")) {
            FakeReply held = FakeReply::json(lyricsAnswer(QStringLiteral("tarde")));
            held.delayMs = 30000;
            return held;
        }
        // Any other title, for example "Desconocida", gets a JSON null, which the sheet shows as
        // "not available".
        return FakeReply::json("null");
    });

    // start() returns a reference; its address stays valid until cleanupTestCase stops the
    // fixture.
    m_app = &m_screens.start();
}

void tst_PlayerSheets::cleanupTestCase()
{
    m_screens.stop();
}

// Runs before every row: the scheme, enabled flag, preset and gains are forgotten, and the
// recorded requests are cleared so that the nothing-playing check sees only its own requests.
void tst_PlayerSheets::init()
{
    for (const QString &key : {QStringLiteral("theme"), enabledKey, presetKey, gainsKey})
        m_app->defaults().remove(key);
    m_lyrics.clearRequests();
}

std::unique_ptr<QQuickWindow> tst_PlayerSheets::showSheet(const char *type, int height, const char *bindings,
                                                          const QVariantMap &properties)
{
    // QString::arg replaces the lowest-numbered placeholder left, so the chain fills %1 with the
    // type, %2 with 390, %3 with the height and %4 with the bindings.
    return show(QString::fromUtf8(sheetPage)
                    .arg(QLatin1String(type))
                    .arg(390)
                    .arg(height)
                    .arg(QLatin1String(bindings))
                    .toUtf8(),
                properties);
}

// Repeaters' items are no QObject children of anything: walk the item tree.
QQuickItem *tst_PlayerSheets::item(QObject *window, const QString &name)
{
    // Walks the whole tree and keeps the first match, which is the shallowest one because items()
    // goes breadth first.
    const QList<QQuickItem *> found = items(window, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Breadth-first walk from the window's content item over childItems(), which reaches Repeater-made
// items as well. An empty name matches every item without an objectName. The argument must be a
// QQuickWindow.
QList<QQuickItem *> tst_PlayerSheets::items(QObject *window, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{qobject_cast<QQuickWindow *>(window)->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->objectName() == name)
            found.append(next);
        // Children are queued after all items already pending, so matches come out level by level.
        pending.append(next->childItems());
    }
    return found;
}

// Four sheet states, each in both schemes; the title decides which canned reply the fake server
// gives, and an empty title means no song is handed over.
void tst_PlayerSheets::lyrics_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("title"); // empty: no song playing

    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("loading %s", scheme) << "loading" << dark << "Esperando";
        QTest::addRow("long text %s", scheme) << "longText" << dark << "Larga";
        QTest::addRow("not found %s", scheme) << "notFound" << dark << "Desconocida";
        QTest::addRow("nothing playing %s", scheme) << "nothingPlaying" << dark << "";
    }
}

// Shows the lyrics sheet for one title and scheme. It waits for the state the reply leads to,
// saves a picture, checks the visible texts and, for the long text, checks format, line spacing,
// font, insets and scrolling. It ends by closing the sheet.
void tst_PlayerSheets::lyrics()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(QString, title);

    setDark(dark);
    QCOMPARE(m_app->isDark(), dark);
    // The full player hands the sheet the playing track when it makes it.
    QVariantMap properties;
    // With no title the page's song property keeps its default, which stands for nothing playing.
    if (!title.isEmpty())
        properties.insert(QStringLiteral("song"), QVariant::fromValue(song(title)));
    const auto window = showSheet("LyricsSheet", 650, "track: page.song", properties);
    QVERIFY(window);
    QQuickItem *loading = item(window.get(), QStringLiteral("lyricsLoading"));
    QQuickItem *scroll = item(window.get(), QStringLiteral("lyricsScroll"));
    QQuickItem *notFound = item(window.get(), QStringLiteral("lyricsNotFound"));
    QVERIFY(loading && scroll && notFound);
    // Waiting for the request to reach the server means the loading check below runs while the
    // held reply is still outstanding.
    if (!title.isEmpty())
        SETTLE_VERIFY_WITH_TIMEOUT(!m_lyrics.requests().isEmpty(), 10000);
    if (state == QLatin1String("loading")) {
        QVERIFY(loading->isVisible());
        QVERIFY(!scroll->isVisible());
        QVERIFY(!notFound->isVisible());
    } else if (state == QLatin1String("longText")) {
        SETTLE_VERIFY_WITH_TIMEOUT(scroll->isVisible(), 10000);
        QVERIFY(!loading->isVisible());
    } else {
        SETTLE_VERIFY_WITH_TIMEOUT(notFound->isVisible(), 10000);
        QVERIFY(!loading->isVisible());
        QVERIFY(!scroll->isVisible());
    }
    // With nothing playing the sheet must not ask the service at all.
    if (state == QLatin1String("nothingPlaying"))
        QVERIFY(m_lyrics.requests().isEmpty());
    save(window.get(), QStringLiteral("LyricsSheet-%1-%2").arg(state, dark ? "dark" : "light"));

    // The texts the reader sees.
    QStringList texts;
    // An empty name collects every unnamed item; the visible ones that have a text property are
    // what the reader sees.
    for (QQuickItem *shown : items(window.get(), QString())) {
        if (shown->isVisible() && shown->metaObject()->indexOfProperty("text") >= 0)
            texts.append(shown->property("text").toString());
    }
    QVERIFY(texts.contains(QStringLiteral("Letras")));
    QVERIFY(texts.contains(QStringLiteral("Cerrar")));
    // The spinner's caption appears only while loading, and the not-available text appears for
    // both a null reply and no song.
    QCOMPARE(texts.contains(QStringLiteral("Buscando letra\u2026")), state == QLatin1String("loading"));
    QCOMPARE(texts.contains(QStringLiteral("Letra no disponible")),
             state == QLatin1String("notFound") || state == QLatin1String("nothingPlaying"));

    if (state == QLatin1String("longText")) {
        QQuickItem *text = item(window.get(), QStringLiteral("lyricsText"));
        QVERIFY(text);
        // Markup in the lyrics is shown as it came, never read as rich text.
        QCOMPARE(text->property("text").toString(), longLyrics());
        QCOMPARE(text->property("textFormat").toInt(), 0); // TextEdit.PlainText
        QVERIFY(text->property("readOnly").toBool());
        QVERIFY(text->property("selectByMouse").toBool());
        QTextDocument *document = text->property("textDocument").value<QQuickTextDocument *>()->textDocument();
        QVERIFY(document->toPlainText().startsWith(QStringLiteral("<b>x</b> & <i>y</i>\n")));
        // One block per line: the markup line plus the 40 verses.
        QCOMPARE(document->blockCount(), 41);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // LineDistanceHeight with 8 adds 8 pixels between lines, and every block must carry
            // it, not only the first.
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            QCOMPARE(block.blockFormat().lineHeight(), 8.0);
        }
        // No bold run anywhere: the tags did not become formatting.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                QVERIFY(fragment.fragment().charFormat().fontWeight() != QFont::Bold);
        }
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 20);
        QCOMPARE(text->property("font").value<QFont>().weight(), QFont::DemiBold);
        QCOMPARE(text->x(), 0.0);
        // The text sits at the left edge of its scroll view, and the view starts 22 pixels into
        // the window.
        QCOMPARE(scroll->mapToScene(QPointF(0, 0)).x(), 22.0);

        // The long text scrolls under a header that stays in place.
        QQuickItem *close = item(window.get(), QStringLiteral("lyricsClose"));
        const QPointF headerBefore = close->mapToScene(QPointF(0, 0));
        // The scroll view's contentItem is the flickable whose contentY moves the text.
        auto *view = scroll->property("contentItem").value<QQuickItem *>();
        QVERIFY(view);
        QVERIFY(view->metaObject()->indexOfProperty("contentY") >= 0);
        // Content taller than twice the view leaves room for the 400-pixel move below.
        QVERIFY(view->property("contentHeight").toReal() > scroll->height() * 2);
        const QPointF textBefore = text->mapToScene(QPointF(0, 0));
        // Moving the content by 400 must move the text up by exactly 400 in the scene while the
        // close button, in the header, does not move.
        view->setProperty("contentY", 400);
        SETTLE_COMPARE(text->mapToScene(QPointF(0, 0)).y(), textBefore.y() - 400);
        QCOMPARE(close->mapToScene(QPointF(0, 0)), headerBefore);
        save(window.get(), QStringLiteral("LyricsSheet-longTextScrolled-%1").arg(dark ? "dark" : "light"));
    }

    // The background is the theme's.
    const QImage shot = window->grabWindow();
    // A pixel three in from the bottom-left corner lies outside every card, so it shows the
    // window's background.
    QCOMPARE(shot.pixelColor(3, shot.height() - 3), themeColour(window.get(), "background"));

    // The sheet's dismiss signal raises the page's dismissals counter, so exactly one click gives
    // exactly one dismissal.
    click(window.get(), item(window.get(), QStringLiteral("lyricsClose")));
    QCOMPARE(window->property("dismissals").toInt(), 1);
}

// The sheet starts on a song without lyrics, then the page hands it another song; the sheet must
// go back to loading and then show the new lyrics with the same line spacing.
void tst_PlayerSheets::lyricsFollowTheTrack()
{
    const auto window = showSheet("LyricsSheet", 650, "track: page.song",
                                  {{QStringLiteral("song"), QVariant::fromValue(song(QStringLiteral("Desconocida")))}});
    QVERIFY(window);
    QQuickItem *notFound = item(window.get(), QStringLiteral("lyricsNotFound"));
    SETTLE_VERIFY_WITH_TIMEOUT(notFound->isVisible(), 10000);

    // The full player hands over the next song: the spinner, then its lyrics.
    window->setProperty("song", QVariant::fromValue(song(QStringLiteral("Corta"))));
    // Checked right after the property change, before any event processing, so the switch to
    // loading happens as soon as the track changes.
    QVERIFY(item(window.get(), QStringLiteral("lyricsLoading"))->isVisible());
    QVERIFY(!notFound->isVisible());
    // Fetched before the scroll view shows, so the same text item later holds the new lyrics.
    QQuickItem *text = item(window.get(), QStringLiteral("lyricsText"));
    SETTLE_VERIFY_WITH_TIMEOUT(item(window.get(), QStringLiteral("lyricsScroll"))->isVisible(), 10000);
    QCOMPARE(text->property("text").toString(), QStringLiteral("Una línea sola"));
    QTextDocument *document = text->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    QCOMPARE(document->begin().blockFormat().lineHeight(), 8.0);
}

// Each row gives the expected value texts in order: song, artist, album, origin. The first value
// also serves as the title handed to song(). Local files read "En este equipo" and web URLs or no
// track read "En línea".
void tst_PlayerSheets::trackInfo_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QStringList>("values");

    // Only the scheme of these URLs matters to the origin row: a local file against a web address.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/cancion.m4a"));
    const QUrl catalog(QStringLiteral("https://music.test/watch?v=abcdefghijk"));
    const QString longTitle = QStringLiteral("Una canción con un título tan largo que no cabe en dos líneas de la hoja "
                                             "de información y se corta al final de la segunda");
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("downloaded %s", scheme)
            << "downloaded" << dark << true << file << QStringList{longTitle, "Artista", "—", "En este equipo"};
        QTest::addRow("nothing playing %s", scheme)
            << "nothingPlaying" << dark << false << QUrl() << QStringList{"—", "—", "—", "En línea"};
        QTest::addRow("catalog %s", scheme)
            << "catalogSong" << dark << true << catalog << QStringList{"Cielito lindo", "Artista", "—", "En línea"};
        // An empty title stays an empty line, where the album alone says "—".
        QTest::addRow("empty title %s", scheme)
            << "emptyTitle" << dark << true << file << QStringList{"", "Artista", "—", "En este equipo"};
    }
}

// Shows the information sheet and, when the row has a track, sets the page's song afterwards, so
// the sheet has to follow a change. It then checks labels and values, the two-line title cut, the
// insets, the scrolling rows and the card colour.
void tst_PlayerSheets::trackInfo()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(bool, hasTrack);
    QFETCH(QUrl, url);
    QFETCH(QStringList, values);

    setDark(dark);
    const auto window = showSheet("TrackInfoSheet", 560, "track: page.song");
    QVERIFY(window);
    // An empty album makes the album row show "—".
    if (hasTrack)
        window->setProperty("song", QVariant::fromValue(song(values.first(), QString(), url)));
    save(window.get(), QStringLiteral("TrackInfoSheet-%1-%2").arg(state, dark ? "dark" : "light"));

    QList<QQuickItem *> labels = items(window.get(), QStringLiteral("trackInfoLabel"));
    QList<QQuickItem *> shown = items(window.get(), QStringLiteral("trackInfoValue"));
    // Sorting by scene y puts labels and values in top-to-bottom order whatever their order in the
    // item tree.
    std::sort(labels.begin(), labels.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    std::sort(shown.begin(), shown.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    QStringList labelTexts;
    QStringList valueTexts;
    for (QQuickItem *label : std::as_const(labels))
        labelTexts.append(label->property("text").toString());
    for (QQuickItem *value : std::as_const(shown))
        valueTexts.append(QQmlExpression(qmlContext(value), value, QStringLiteral("Accessible.name")).evaluate().toString());
    QCOMPARE(labelTexts, (QStringList{"CANCIÓN", "ARTISTA", "ÁLBUM", "ORIGEN"}));
    QCOMPARE(valueTexts, values);

    QCOMPARE(labels.first()->property("color").value<QColor>(), themeColour(window.get(), "orange"));
    QCOMPARE(labels.first()->property("font").value<QFont>().pixelSize(), 11);
    // At most two lines: the long title is cut at the end of the second.
    QQuickItem *title = shown.first();
    // Only the long title, well over 60 characters, is cut; for example "Cielito lindo" fits on
    // one line and keeps no ellipsis.
    const bool cut = values.first().size() > 60;
    QCOMPARE(title->property("lineCount").toInt(), cut ? 2 : 1);
    // Cut after its last letter, with nothing left for Text's own cut.
    QCOMPARE(title->property("text").toString().endsWith(QChar(0x2026)), cut);
    QVERIFY(!title->property("text").toString().endsWith(QStringLiteral(" ") + QChar(0x2026)));
    QVERIFY(!title->property("truncated").toBool());

    // The stack keeps its 24-point insets at the top and the bottom; the rows that do not fit under the header
    // and the cover scroll, the last card whole at the end, and the scroll bar stands beside the cards.
    QQuickItem *rowsView = item(window.get(), QStringLiteral("trackInfoRows"));
    QQuickItem *scrollBar = item(window.get(), QStringLiteral("trackInfoScrollBar"));
    QVERIFY(scrollBar);
    QQuickItem *header = item(window.get(), QStringLiteral("trackInfoHeader"));
    QVERIFY(header);
    // With a 560-high window, the header starts at 24 and the rows' view ends at 536, 24 above the
    // bottom.
    QCOMPARE(header->mapToScene({}).y(), 24.0);
    const qreal bottom = rowsView->mapToScene(QPointF(0, rowsView->height())).y();
    QCOMPARE(bottom, 560.0 - 24);
    QVERIFY(rowsView->property("contentHeight").toReal() > rowsView->height());
    QVERIFY(scrollBar->isVisible() && scrollBar->opacity() > 0);
    const QRectF bar = scrollBar->mapRectToScene(QRectF(QPointF(), scrollBar->size()));
    // A card reaches 14 beyond its value text; its right edge at 366 leaves the 24 inset from the
    // 390-wide window, and the scroll bar must start at or right of it.
    const qreal cardRight = shown.first()->mapToScene(QPointF(shown.first()->width() + 14, 0)).x();
    QCOMPARE(cardRight, 390.0 - 24);
    QVERIFY2(bar.left() >= cardRight, qPrintable(QString::number(bar.left())));
    QQuickItem *artwork = item(window.get(), QStringLiteral("trackInfoArtwork"));
    QCOMPARE(artwork->size(), QSizeF(180, 180));
    // Its centre, 90 into the 180-wide artwork, lies at 195, the middle of the window.
    QCOMPARE(artwork->mapToScene(QPointF(90, 0)).x(), 195.0);
    // Bottom of the last card, 14 below its value text; before scrolling it lies below the view,
    // and after scrolling to contentHeight minus height it must meet the view's bottom exactly.
    const auto rowBottom = [&] { return shown.last()->mapToScene(QPointF(0, shown.last()->height() + 14)).y(); };
    QVERIFY(rowBottom() > bottom);
    const QPointF artworkBefore = artwork->mapToScene({});
    rowsView->setProperty("contentY", rowsView->property("contentHeight").toReal() - rowsView->height());
    SETTLE_COMPARE(rowBottom(), bottom);
    // The artwork is outside the scrolling rows, so it stays put.
    QCOMPARE(artwork->mapToScene({}), artworkBefore);
    save(window.get(), QStringLiteral("TrackInfoSheet-%1Scrolled-%2").arg(state, dark ? "dark" : "light"));

    // The row cards are the theme's card colour.
    const QImage shot = window->grabWindow();
    // Seven pixels left of and below the last value falls inside its card's padding, away from the
    // text.
    const QPointF cardCorner = shown.last()->mapToScene(QPointF(-7, shown.last()->height() + 7));
    QCOMPARE(shot.pixelColor(cardCorner.toPoint()), themeColour(window.get(), "card"));

    click(window.get(), item(window.get(), QStringLiteral("trackInfoClose")));
    QCOMPARE(window->property("dismissals").toInt(), 1);
}

// Texts on the three sheets, some found by objectName and the loading caption by its words; the
// equalizer screen gets no extra bindings.
void tst_PlayerSheets::textsTakeTheBodyFont_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bindings");

    const QByteArray track = "track: page.song";
    QTest::addRow("lyrics close") << "LyricsSheet" << 650 << "lyricsClose" << "Cerrar" << track;
    // Listed under the lyrics sheet; the song below is "Esperando", so the caption is still on
    // screen when the font is read.
    QTest::addRow("lyrics loading") << "LyricsSheet" << 650 << QString() << "Buscando letra…" << track;
    QTest::addRow("information close") << "TrackInfoSheet" << 560 << "trackInfoClose" << "Cerrar" << track;
    QTest::addRow("equalizer close") << "EqualizerScreen" << 420 << "equalizerClose" << "Cerrar" << QByteArray();
    QTest::addRow("equalizer switch") << "EqualizerScreen" << 420 << "equalizerToggle" << "Activar ecualizador"
                                      << QByteArray();
    QTest::addRow("preset title") << "EqualizerScreen" << 420 << "equalizerPresetTitle" << "Preajuste" << QByteArray();
}

// Texts that name no font draw in the brand body face at 16, whether plain texts or controls' labels.
void tst_PlayerSheets::textsTakeTheBodyFont()
{
    QFETCH(QString, sheet);
    QFETCH(int, height);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QByteArray, bindings);

    QVariantMap properties;
    properties.insert(QStringLiteral("song"), QVariant::fromValue(song(QStringLiteral("Esperando"))));
    // The page's song is always set, even for the equalizer, where nothing binds it.
    const auto window = showSheet(sheet.toUtf8().constData(), height, bindings.constData(), properties);
    QVERIFY(window);
    // Unnamed texts by what they read.
    QQuickItem *found = nullptr;
    // With a name, the first item of that name wins; with an empty name, items() yields every
    // unnamed item and the first whose text matches wins.
    for (QQuickItem *candidate : items(window.get(), name)) {
        if (!name.isEmpty() || candidate->property("text").toString() == text) {
            found = candidate;
            break;
        }
    }
    QVERIFY(found);
    // A control's words are its content item.
    if (auto *label = found->property("contentItem").value<QQuickItem *>())
        found = label;
    QCOMPARE(found->property("text").toString(), text);
    const QFont drawn = found->property("font").value<QFont>();
    // QFontInfo compares the families actually resolved for drawing, so a fallback face would not
    // pass as the brand face.
    QCOMPARE(QFontInfo(drawn).family(), QFontInfo(FennTheme::fennBody()).family());
    QCOMPARE(drawn.pixelSize(), 16);
}

// States of the equalizer screen in both schemes. checkedSegment indexes the preset list in
// equalizer(), so Rock is 4 and Plano is 0. The labels are the ten band texts expected from left
// to right.
void tst_PlayerSheets::equalizer_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("storedPreset"); // empty: none
    QTest::addColumn<QString>("choice");       // a segment to click; empty: none
    QTest::addColumn<int>("checkedSegment");   // -1: none
    QTest::addColumn<QStringList>("labels");

    // Ten "+0" labels: every band flat.
    const QStringList zeros(10, QStringLiteral("+0"));
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("first opening %s", scheme) << "firstOpening" << dark << "" << "" << 0 << zeros;
        // Switched on and left flat: the band row in use at zero.
        QTest::addRow("on with Plano %s", scheme) << "onPlano" << dark << "" << "" << 0 << zeros;
        // Stored gains near zero and at the ends, rounded for their labels with their sign kept: a small cut
        // reads "-0", not "+0".
        QTest::addRow("gains near zero %s", scheme)
            << "nearZero" << dark << "" << "" << 0
            << QStringList{"+3", "-0", "+0", "-2", "+12", "+0", "-1", "-0", "+0", "-12"};
        // Rock picked by clicking its segment; its expected labels start +5 +4 +2 +0.
        QTest::addRow("Rock %s", scheme) << "rock" << dark << "" << "Rock" << 4
                                         << QStringList{"+5", "+4", "+2", "+0", "-1", "+1", "+3", "+4", "+5", "+4"};
        // A stored preset name that matches no segment leaves all six unchecked and the bands
        // flat.
        QTest::addRow("unknown preset %s", scheme) << "unknownPreset" << dark << "Jazz" << "" << -1 << zeros;
        // Rock, then its 31 Hz band dragged to the top: the gains are the user's own, the picker keeps Rock.
        QTest::addRow("custom gains after a preset %s", scheme)
            << "customAfterPreset" << dark << "" << "Rock" << 4
            << QStringList{"+12", "+4", "+2", "+0", "-1", "+1", "+3", "+4", "+5", "+4"};
    }
}

// Prepares the stored defaults for the row, opens the equalizer screen, and checks that opening
// writes nothing. It then applies the row's clicks or drag and checks what they store. Last it
// checks segments, band sliders and labels, layout, background and colour contrast.
void tst_PlayerSheets::equalizer()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(QString, storedPreset);
    QFETCH(QString, choice);
    QFETCH(int, checkedSegment);
    QFETCH(QStringList, labels);

    setDark(dark);
    if (!storedPreset.isEmpty())
        m_app->defaults().setString(presetKey, storedPreset);
    // Rounded to whole labels these read +3 -0 +0 -2 +12 +0 -1 -0 +0 -12: -0.4 keeps its minus as
    // "-0", 0.49 rounds to "+0", 11.6 becomes "+12".
    const QList<double> nearZero{3, -0.4, 0.4, -2, 11.6, 0, -0.6, -0.2, 0.49, -12};
    if (state == QLatin1String("nearZero")) {
        m_app->defaults().setDoubleList(gainsKey, nearZero);
        m_app->defaults().setBool(enabledKey, true);
    }
    // Choosing a preset, Plano's toggle click and the stored enabled flag turn the bands on; the
    // first opening and the unknown preset leave them off.
    const bool switchedOn = !choice.isEmpty() || state == QLatin1String("onPlano") || state == QLatin1String("nearZero");
    const auto window = showSheet("EqualizerScreen", 420);
    QVERIFY(window);
    // Opening writes nothing.
    if (state == QLatin1String("nearZero")) {
        // For nearZero the stored list must still equal what was stored; elsewhere neither gains
        // nor the enabled flag may appear just by opening.
        QCOMPARE(m_app->defaults().doubleListValue(gainsKey), std::optional(nearZero));
    } else {
        QVERIFY(!m_app->defaults().contains(gainsKey));
        QVERIFY(!m_app->defaults().contains(enabledKey));
    }
    if (state == QLatin1String("onPlano")) {
        click(window.get(), item(window.get(), QStringLiteral("equalizerToggle")));
        QCOMPARE(m_app->defaults().boolValue(enabledKey), std::optional(true));
        // Nothing else is stored: the gains are still the preset's own.
        QVERIFY(!m_app->defaults().contains(gainsKey));
        QVERIFY(!m_app->defaults().contains(presetKey));
    }

    // Clicking a segment stores its name and that preset's gains, before the toggle is touched.
    if (!choice.isEmpty()) {
        click(window.get(), item(window.get(), QStringLiteral("presetSegment_") + choice));
        QCOMPARE(m_app->defaults().stringValue(presetKey), std::optional(choice));
        QCOMPARE(m_app->defaults().doubleListValue(gainsKey), std::optional(EqualizerController::presetGains(choice)));
        // Switched on, so the band row draws as it does in use.
        click(window.get(), item(window.get(), QStringLiteral("equalizerToggle")));
        QCOMPARE(m_app->defaults().boolValue(enabledKey), std::optional(true));
    }
    // Drags band 0's handle from its centre to two pixels below the slider's top in ten moves; the
    // gain stops at the 12 maximum and the preset name stays stored.
    if (state == QLatin1String("customAfterPreset")) {
        QQuickItem *slider = item(window.get(), QStringLiteral("gainSlider0"));
        QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = slider->mapToScene(QPointF(slider->width() / 2, 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Intermediate moves let the slider follow a drag rather than a jump from press to
        // release.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window.get(), from + (to - from) * step / 10);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        QCOMPARE(m_app->defaults().doubleListValue(gainsKey)->value(0), 12.0);
        QCOMPARE(m_app->defaults().stringValue(presetKey), std::optional(choice));
    }
    save(window.get(), QStringLiteral("EqualizerScreen-%1-%2").arg(state, dark ? "dark" : "light"));

    const QStringList presets{"Plano", "Graves", "Agudos", "Voz", "Rock", "Pop"};
    for (int i = 0; i < presets.size(); ++i) {
        QQuickItem *segment = item(window.get(), QStringLiteral("presetSegment_") + presets[i]);
        QVERIFY(segment);
        QCOMPARE(segment->property("text").toString(), presets[i]);
        // Only the segment at checkedSegment is checked; with -1 none is.
        QVERIFY2(segment->property("checked").toBool() == (i == checkedSegment), qPrintable(presets[i]));
    }
    QStringList shownLabels;
    for (int band = 0; band < 10; ++band) {
        shownLabels.append(item(window.get(), QStringLiteral("gainLabel%1").arg(band))->property("text").toString());
        QQuickItem *slider = item(window.get(), QStringLiteral("gainSlider%1").arg(band));
        QCOMPARE(slider->property("from").toReal(), -12.0);
        QCOMPARE(slider->property("to").toReal(), 12.0);
        QCOMPARE(slider->size(), QSizeF(24, 120));
        QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
        // The handle fits inside the slider's 24-wide column at any value.
        QVERIFY(handle->width() <= 24 && handle->height() <= 24);
        QVERIFY(handle->x() >= 0 && handle->x() + handle->width() <= 24);
    }
    QCOMPARE(shownLabels, labels);
    QQuickItem *bands = item(window.get(), QStringLiteral("equalizerBands"));
    QCOMPARE(bands->isEnabled(), switchedOn);
    // When off, the band row is disabled and drawn at 0.45 opacity.
    QCOMPARE(bands->opacity(), switchedOn ? 1.0 : 0.45);
    QCOMPARE(item(window.get(), QStringLiteral("equalizerToggle"))->property("checked").toBool(), switchedOn);
    if (state == QLatin1String("nearZero")) {
        // The sliders stand at the stored values, unrounded; the widest labels stay inside their 27 point column.
        for (int band = 0; band < 10; ++band)
            QCOMPARE(item(window.get(), QStringLiteral("gainSlider%1").arg(band))->property("value").toDouble(), nearZero[band]);
        // Bands 4 and 9 carry "+12" and "-12", the widest labels in this row.
        for (int band : {4, 9}) {
            QQuickItem *label = item(window.get(), QStringLiteral("gainLabel%1").arg(band));
            QVERIFY2(label->implicitWidth() <= 27, qPrintable(QString::number(label->implicitWidth())));
        }
    }
    // Ten columns 27 wide, 4 apart, centred.
    QCOMPARE(bands->width(), 10 * 27 + 9 * 4.0);
    QCOMPARE(bands->mapToScene({}).x(), (390 - bands->width()) / 2);

    if (state == QLatin1String("rock")) {
        // Rock's 31 Hz handle stands above the middle; 250 Hz (0) in it.
        auto handleCentre = [&](int band) {
            QQuickItem *slider = item(window.get(), QStringLiteral("gainSlider%1").arg(band));
            QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
            return handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).y()
                   - slider->mapToScene(QPointF(0, slider->height() / 2)).y();
        };
        // Rock's first band is +5, so its handle sits more than 10 above the middle; band 3 is 0
        // and centred; band 4 is −1 and below.
        QVERIFY(handleCentre(0) < -10);
        QCOMPARE(handleCentre(3), 0.0);
        QVERIFY(handleCentre(4) > 0);
        QCOMPARE(item(window.get(), QStringLiteral("presetSegment_Rock"))->property("checked").toBool(), true);
    }
    const QImage shot = window->grabWindow();
    QCOMPARE(shot.pixelColor(3, shot.height() - 3), themeColour(window.get(), "background"));
    // The chosen preset's name on its orange segment and the check on its orange box stay readable: 4.5:1 for
    // the text, 3:1 for the symbol; so do the gain labels of a switched-on row. The colours themselves are
    // compared: the pictures' small areas hold the rounded corners' other colours as well.
    const QColor orange = themeColour(window.get(), "orange");
    // Rebuilt from the RGBA value so that colours compare by value, not by colour spec.
    const auto colourOf = [](QQuickItem *shown) { return QColor::fromRgba(shown->property("color").value<QColor>().rgba()); };
    if (checkedSegment >= 0) {
        QQuickItem *chosen = item(window.get(), QStringLiteral("presetSegment_") + presets[checkedSegment]);
        // The chosen segment's label must reach 4.5:1 against the orange fill.
        const double name = ScreenFixture::contrast(colourOf(chosen->property("contentItem").value<QQuickItem *>()), orange);
        QVERIFY2(name >= 4.5, qPrintable(QString::number(name)));
    }
    if (switchedOn) {
        // The toggle's check mark needs 3:1 against orange; it is drawn only when switched on.
        const double check = ScreenFixture::contrast(colourOf(item(window.get(), QStringLiteral("equalizerCheckmark"))), orange);
        QVERIFY2(check >= 3, qPrintable(QString::number(check)));
        const QColor muted = themeColour(window.get(), "muted");
        // The muted colour must read at 4.5:1 on the background, and every gain label of a
        // switched-on row must use exactly that colour.
        QVERIFY(ScreenFixture::contrast(muted, themeColour(window.get(), "background")) >= 4.5);
        for (int band = 0; band < 10; ++band)
            QCOMPARE(item(window.get(), QStringLiteral("gainLabel%1").arg(band))->property("color").value<QColor>().rgba(), muted.rgba());
    }
}

// A drag stores all ten gains, unrounded; the preset stays.
void tst_PlayerSheets::sliderMovesStoreTheGains()
{
    // Pop is stored and enabled before opening, so the screen starts switched on with Pop's gains.
    m_app->defaults().setString(presetKey, QStringLiteral("Pop"));
    m_app->defaults().setBool(enabledKey, true);
    const auto window = showSheet("EqualizerScreen", 420);
    QVERIFY(window);
    QQuickItem *slider = item(window.get(), QStringLiteral("gainSlider0"));
    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    // Two pixels below the slider's top, beyond where the handle can go, so the gain ends at the
    // maximum of 12.
    const QPoint to = slider->mapToScene(QPointF(slider->width() / 2, 2)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window.get(), from + (to - from) * step / 10);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);

    const std::optional<QList<double>> stored = m_app->defaults().doubleListValue(gainsKey);
    QVERIFY(stored);
    QCOMPARE(stored->size(), 10);
    QCOMPARE(stored->at(0), 12.0);
    // Only the dragged band changes; bands 1 to 9 keep Pop's values exactly.
    QCOMPARE(stored->mid(1), EqualizerController::presetGains(QStringLiteral("Pop")).mid(1));
    QCOMPARE(item(window.get(), QStringLiteral("gainLabel0"))->property("text").toString(), QStringLiteral("+12"));
    QCOMPARE(m_app->defaults().stringValue(presetKey), QStringLiteral("Pop"));
    QVERIFY(item(window.get(), QStringLiteral("presetSegment_Pop"))->property("checked").toBool());
}

// The three ways the equalizer sheet can go: its Cerrar button, the Escape key, or the full player
// sheet under it being closed.
void tst_PlayerSheets::reloadsOncePerClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cerrar") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("the full player closes under it") << "player";
}

// However the sheet goes, the playing song is handed the settings exactly once, and the nested sheets close
// the topmost first.
void tst_PlayerSheets::reloadsOncePerClose()
{
    QFETCH(QString, how);
    const auto window = show(nestedPage);
    QVERIFY(window);
    QPointer<EqualizerController> model;
    // The controller appears once the nested sheet has built its content; the QPointer later turns
    // null when it is destroyed.
    SETTLE_VERIFY(model = window->findChild<EqualizerController *>(QStringLiteral("equalizerModel")));
    int reloads = 0;
    // Counts equalizerReloaded emissions; the lambda holds a reference to the local counter.
    connect(model.data(), &EqualizerController::equalizerReloaded, this, [&reloads] { ++reloads; });
    click(window.get(), item(window.get(), QStringLiteral("presetSegment_Voz")));
    QCOMPARE(model->gains(), EqualizerController::presetGains(QStringLiteral("Voz")));
    QCOMPARE(reloads, 0);

    if (how == QLatin1String("close")) {
        click(window.get(), item(window.get(), QStringLiteral("equalizerClose")));
        // The button reloads at once, before the sheet has finished going away.
        QCOMPARE(reloads, 1);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
        // Closing the player takes the nested equalizer with it while showEqualizer stays true.
        window->setProperty("showPlayer", false);
    }
    SETTLE_VERIFY(!model);
    QCOMPARE(reloads, 1);
    // Both the button and Escape set showEqualizer to false through the sheet's handlers; only the
    // player route leaves it true.
    QVERIFY(!window->property("showEqualizer").toBool() || how == QLatin1String("player"));
    // Escape took only the topmost sheet; the full player is still there.
    QCOMPARE(window->property("showPlayer").toBool(), how != QLatin1String("player"));
    if (how == QLatin1String("escape")) {
        // A second Escape now reaches the player sheet and closes it, without another reload.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        SETTLE_VERIFY(!window->property("showPlayer").toBool());
    }
    QCOMPARE(reloads, 1);
}

ZZ_WEBENGINE_TEST_MAIN(tst_PlayerSheets)
#include "tst_PlayerSheets.moc"
