#include "app/ZeduZizuzApp.h"
#include "catalog/TrackListModel.h"
#include "platform/Defaults.h"
#include "playback/MusicPlayer.h"
#include "ui/viewmodels/BackupRestoreController.h"
#include "ui/viewmodels/SearchController.h"

#include "LunaCatalog.h"
#include "FastAnimations.h"
#include "ManualClock.h"
#include "ScreenFixture.h"
#include "Settle.h"
#include "WebEngineTestMain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

const QStringList &videoIDs = LunaCatalog::videoIDs;

constexpr auto named = &ScreenFixture::named;

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether `next` comes after `previous` as a page is read: further right on the same line, else lower down.
bool readsAfter(const QRectF &previous, const QRectF &next)
{
    const qreal overlap = std::min(previous.bottom(), next.bottom()) - std::max(previous.top(), next.top());
    if (overlap > 0.5 * std::min(previous.height(), next.height()))
        return next.left() >= previous.left() - 1;
    return next.center().y() > previous.center().y();
}

QString describe(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    const QRectF at = sceneRect(item);
    return QStringLiteral("%1 \"%2\" at %3,%4 %5×%6")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height());
}

} // namespace

// The whole window driven from the keyboard alone: where Tab goes and how it shows, what Space, Enter,
// Escape and Alt+Left do on every screen, sheet and dialog.
class tst_KeyboardUse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void tabFollowsReadingOrder_data();
    void tabFollowsReadingOrder();
    void keysPressTheFocusedControl_data();
    void keysPressTheFocusedControl();
    void backKeysLeaveEveryPushedPage_data();
    void backKeysLeaveEveryPushedPage();
    void escapeClosesPopupsBeforePages_data();
    void escapeClosesPopupsBeforePages();
    void aDialogOpensInItsField();
    void searchAndPlayWithoutAMouse();
    void clearingTheSearchKeepsTyping();
    void focusedListRowsScrollIntoSight();
    void focusClearsTheFloatingButton();
    void focusRingPictures_data();
    void focusRingPictures();

private:
    QQuickItem *focused() const { return m_window->activeFocusItem(); }
    QQuickItem *screen(const QString &name) const;
    // Tabs forward until the focused item has that name (and, when given, that text); false after a lap.
    bool tabTo(const QString &name, const QString &text = {});
    // The visible focus rings and whether the one that shows sits on the focused control.
    QString ringProblem() const;
    // Tabs once round the whole window from its start, checking at each stop that the ring shows, the control
    // lies inside the window and comes after the previous one in reading order; the stops' names.
    QStringList tabRound();
    void openSettingsPage(int route);
    void searchLuna();
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(m_window, key, modifiers);
    }

    LunaCatalog m_luna;
    ScreenFixture m_screens;
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
    QObject *m_root = nullptr;
};

void tst_KeyboardUse::initTestCase()
{
    FastAnimations::install();
    QVERIFY(m_luna.install());

    m_app = &m_screens.start();
    m_app->defaults().remove(QStringLiteral("searchSource"));
    QVERIFY(m_window = m_screens.loadMain());
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);
}

void tst_KeyboardUse::cleanupTestCase()
{
    m_screens.stop();
}

void tst_KeyboardUse::init()
{
    m_app->defaults().remove(QStringLiteral("theme"));
    m_root->setProperty("showPlayer", false);
    m_root->setProperty("showRecognition", false);
    // Leaving a tab destroys its screen: each test starts on a fresh one.
    m_root->setProperty("tab", 0);
    m_root->setProperty("tab", 3);
    m_root->setProperty("tab", 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window->contentItem()->forceActiveFocus();
}

QQuickItem *tst_KeyboardUse::screen(const QString &name) const
{
    return named(m_window->contentItem(), name).value(0);
}

bool tst_KeyboardUse::tabTo(const QString &name, const QString &text)
{
    for (int i = 0; i < 200; ++i) {
        press(Qt::Key_Tab);
        QQuickItem *now = focused();
        if (!now || now->objectName() != name)
            continue;
        // A settings row shows its title in its content.
        const auto *content = now->property("contentItem").value<QQuickItem *>();
        if (text.isEmpty() || now->property("text").toString() == text
            || (content && content->property("title").toString() == text))
            return true;
    }
    return false;
}

QString tst_KeyboardUse::ringProblem() const
{
    QList<QQuickItem *> shown;
    for (QQuickItem *ring : named(m_window->contentItem(), QStringLiteral("focusRing"))) {
        if (ring->isVisible())
            shown.append(ring);
    }
    if (shown.size() != 1)
        return QStringLiteral("%1 rings show for %2").arg(shown.size()).arg(describe(focused()));
    if (shown.first()->property("control").value<QQuickItem *>() != focused())
        return QStringLiteral("the ring of %1 shows for %2")
            .arg(describe(shown.first()->property("control").value<QQuickItem *>()), describe(focused()));
    const QRectF ring = sceneRect(shown.first());
    const QRectF control = sceneRect(focused());
    if (!ring.contains(control.adjusted(2, 2, -2, -2)))
        return QStringLiteral("the ring does not go round %1").arg(describe(focused()));
    return {};
}

QStringList tst_KeyboardUse::tabRound()
{
    QStringList names;
    QList<QPointer<QQuickItem>> stops;
    const QRectF window(0, 0, m_window->width(), m_window->height());
    for (int i = 0; i < 200; ++i) {
        press(Qt::Key_Tab);
        QQuickItem *now = focused();
        if (!now || (!stops.isEmpty() && now == stops.first()))
            break;
        names.append(now->objectName());
        const QString ring = ringProblem();
        if (!ring.isEmpty()) {
            QTest::qFail(qPrintable(ring), __FILE__, __LINE__);
            return names;
        }
        if (!window.contains(sceneRect(now).adjusted(1, 1, -1, -1))) {
            QTest::qFail(qPrintable(QStringLiteral("out of sight: ") + describe(now)), __FILE__, __LINE__);
            return names;
        }
        // Both measured now: a list may have scrolled between the two stops.
        QQuickItem *previous = stops.isEmpty() ? nullptr : stops.last().data();
        if (previous && !readsAfter(sceneRect(previous), sceneRect(now))) {
            QTest::qFail(qPrintable(QStringLiteral("%1 comes after %2").arg(describe(now), describe(previous))),
                         __FILE__, __LINE__);
            return names;
        }
        stops.append(now);
    }
    return names;
}

void tst_KeyboardUse::openSettingsPage(int route)
{
    m_root->setProperty("tab", 3);
    QQuickItem *stack = nullptr;
    SETTLE_VERIFY(stack = screen(QStringLiteral("SettingsScreen")));
    ScreenFixture::withoutTransitions(stack);
    QQuickItem *list = named(stack, QStringLiteral("SettingsRoot")).value(0);
    QVERIFY(list);
    QMetaObject::invokeMethod(list, "open", Q_ARG(int, route));
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    SETTLE_VERIFY(!stack->property("busy").toBool());
}

// Types the word into the search field as a user does and lets the quiet time pass.
void tst_KeyboardUse::searchLuna()
{
    QQuickItem *field = nullptr;
    SETTLE_VERIFY(field = screen(QStringLiteral("searchField")));
    QVERIFY(tabTo(QStringLiteral("searchField")));
    auto *search = m_window->findChild<SearchController *>(QStringLiteral("searchController"));
    QVERIFY(search);
    const auto clock = std::make_shared<ManualClock>();
    search->setClock(clock);
    ScreenFixture::typeText(m_window, QStringLiteral("luna"));
    QCOMPARE(search->query(), QStringLiteral("luna"));
    clock->advance(SearchController::quietTime);
    SETTLE_COMPARE_WITH_TIMEOUT(search->contentState(), SearchController::ContentState::Results, 10000);
    SETTLE_COMPARE(named(m_window->contentItem(), QStringLiteral("trackRow")).size(), 3);
    SETTLE_VERIFY(screen(QStringLiteral("searchArtist")));
}

void tst_KeyboardUse::tabFollowsReadingOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("route");
    QTest::addColumn<QStringList>("expected");

    const QStringList navigation{QStringLiteral("tab-Inicio"), QStringLiteral("tab-Buscar"),
                                 QStringLiteral("tab-Biblioteca"), QStringLiteral("tab-Ajustes"),
                                 QStringLiteral("homeActionsButton")};
    QTest::newRow("home") << 0 << -1 << QStringList{QStringLiteral("profileAvatarSlot")} + navigation;
    QTest::newRow("search") << 1 << -1 << QStringList{QStringLiteral("profileAvatarSlot"), QStringLiteral("searchField"), QStringLiteral("searchSource")};
    QTest::newRow("library") << 2 << -1
                             << QStringList{QStringLiteral("profileAvatarSlot"), QStringLiteral("newPlaylistCard"),
                                            QStringLiteral("importCard"), QStringLiteral("favoritesCard"),
                                            QStringLiteral("historyCard")};
    QTest::newRow("settings") << 3 << -1 << QStringList{QStringLiteral("actionButton"), QStringLiteral("settingsRow")};
    QTest::newRow("audio page") << 3 << 1
                                << QStringList{QStringLiteral("backButton"), QStringLiteral("pickerMenu"),
                                               QStringLiteral("wifiOnlySwitch"), QStringLiteral("normalizationSwitch"),
                                               QStringLiteral("crossfadeSlider")};
    QTest::newRow("privacy page") << 3 << 5
                                  << QStringList{QStringLiteral("backButton"), QStringLiteral("pauseListenSwitch"),
                                                 QStringLiteral("clearListenButton")};
}

// Tab visits the screen from top to bottom, each line from left to right, then the bottom bar; the ring
// shows on every stop, and a stop below the list's fold is scrolled into sight.
void tst_KeyboardUse::tabFollowsReadingOrder()
{
    QFETCH(int, tab);
    QFETCH(int, route);
    QFETCH(QStringList, expected);

    m_root->setProperty("tab", tab);
    if (route >= 0)
        openSettingsPage(route);
    // The screen's first content has come.
    QTest::qWait(200);
    m_window->contentItem()->forceActiveFocus();
    const QStringList stops = tabRound();
    if (QTest::currentTestFailed())
        return;
    qsizetype from = 0;
    for (const QString &name : expected) {
        const qsizetype at = stops.indexOf(name, from);
        QVERIFY2(at >= 0, qPrintable(name + QStringLiteral(" missing or out of order in ") + stops.join(u' ')));
        from = at + 1;
    }
    // The bar last: its home actions on the home tab alone.
    QVERIFY2(stops.endsWith(tab == 0 ? QStringLiteral("homeActionsButton") : QStringLiteral("tab-Ajustes")), qPrintable(stops.join(u' ')));
}

void tst_KeyboardUse::keysPressTheFocusedControl_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
}

// Space, Return and Enter each open the focused settings row's page and turn the focused switch.
void tst_KeyboardUse::keysPressTheFocusedControl()
{
    QFETCH(int, key);

    m_root->setProperty("tab", 3);
    QQuickItem *stack = nullptr;
    SETTLE_VERIFY(stack = screen(QStringLiteral("SettingsScreen")));
    ScreenFixture::withoutTransitions(stack);
    QVERIFY(tabTo(QStringLiteral("settingsRow"), QStringLiteral("Audio")));
    QTest::keyClick(m_window, Qt::Key(key));
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    QCOMPARE(stack->property("currentItem").value<QQuickItem *>()->objectName(), QStringLiteral("AudioPage"));

    QVERIFY(tabTo(QStringLiteral("wifiOnlySwitch")));
    const bool before = focused()->property("checked").toBool();
    QTest::keyClick(m_window, Qt::Key(key));
    QCOMPARE(focused()->property("checked").toBool(), !before);
    QCOMPARE(m_app->defaults().boolValue(QStringLiteral("maximumQualityWiFiOnly"), true), !before);
    QTest::keyClick(m_window, Qt::Key(key));
    QCOMPARE(focused()->property("checked").toBool(), before);
    QCOMPARE(ringProblem(), QString());
    // A click turns it as well, and takes the ring away: the ring is the keyboard's alone.
    QQuickItem *toggle = focused();
    ScreenFixture::click(m_window, toggle);
    QCOMPARE(toggle->property("checked").toBool(), !before);
    QVERIFY(toggle->hasActiveFocus());
    QCOMPARE(ringProblem(), QStringLiteral("0 rings show for ") + describe(toggle));
}

void tst_KeyboardUse::backKeysLeaveEveryPushedPage_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // When named, the page is left by tabbing to its own back button and pressing Space instead.
    QTest::addColumn<QString>("backButton");

    QTest::newRow("escape from an artist") << QStringLiteral("searchArtist") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("alt+left from an artist") << QStringLiteral("searchArtist") << int(Qt::Key_Left) << int(Qt::AltModifier) << QString();
    QTest::newRow("an artist's back button") << QStringLiteral("searchArtist") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("detailBack");
    QTest::newRow("escape from an album") << QStringLiteral("searchAlbum") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("escape from a settings page") << QStringLiteral("settingsRow") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("alt+left from a settings page") << QStringLiteral("settingsRow") << int(Qt::Key_Left) << int(Qt::AltModifier) << QString();
    QTest::newRow("a settings page's back button") << QStringLiteral("settingsRow") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("backButton");
    QTest::newRow("escape from a library page") << QStringLiteral("favoritesCard") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("a library page's back button") << QStringLiteral("favoritesCard") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("collectionBack");
}

// Whatever tab a page was opened in, and with the focus on it or not, the keys go back one page, and the
// focus is back on what opened the page, its ring showing; on the tab's first page the keys do nothing.
void tst_KeyboardUse::backKeysLeaveEveryPushedPage()
{
    QFETCH(QString, opener);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, backButton);

    const bool search = opener.startsWith(QStringLiteral("search"));
    const bool library = opener == QStringLiteral("favoritesCard");
    m_root->setProperty("tab", search ? 1 : library ? 2 : 3);
    const QString stackName = search ? QStringLiteral("SearchScreen") : library ? QStringLiteral("LibraryScreen") : QStringLiteral("SettingsScreen");
    QQuickItem *stack = nullptr;
    SETTLE_VERIFY(stack = screen(stackName));
    ScreenFixture::withoutTransitions(stack);
    if (search)
        searchLuna();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(tabTo(opener));
    const QPointer<QQuickItem> openedBy = focused();
    press(Qt::Key_Space);
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    QPointer<QQuickItem> page = stack->property("currentItem").value<QQuickItem *>();
    QVERIFY(page);

    if (backButton.isEmpty()) {
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
        QVERIFY(tabTo(backButton));
        press(Qt::Key_Space);
    }
    SETTLE_COMPARE(stack->property("depth").toInt(), 1);
    SETTLE_VERIFY(!page);
    QVERIFY(openedBy);
    SETTLE_COMPARE(focused(), openedBy.data());
    QCOMPARE(ringProblem(), QString());
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(stack->property("depth").toInt(), 1);
    QCOMPARE(m_root->property("tab").toInt(), search ? 1 : library ? 2 : 3);
}

void tst_KeyboardUse::escapeClosesPopupsBeforePages_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("popup");

    QTest::newRow("home actions") << 0 << QStringLiteral("homeActionsButton") << QStringLiteral("homeActionsPopover");
    QTest::newRow("avatar picker") << 1 << QStringLiteral("profileAvatarSlot") << QStringLiteral("avatarPickerSheet");
    QTest::newRow("create playlist") << 2 << QStringLiteral("addPlaylistButton") << QStringLiteral("createPlaylistAlert");
    QTest::newRow("settings picker") << 3 << QStringLiteral("pickerMenu") << QString();
}

// Escape closes the sheet, popover, menu or alert the keyboard opened, and only that: a page under it stays.
void tst_KeyboardUse::escapeClosesPopupsBeforePages()
{
    QFETCH(int, tab);
    QFETCH(QString, opener);
    QFETCH(QString, popup);

    if (opener == QStringLiteral("pickerMenu"))
        openSettingsPage(1);
    else
        m_root->setProperty("tab", tab);
    QTest::qWait(100);
    m_window->contentItem()->forceActiveFocus();
    QVERIFY(tabTo(opener));
    QQuickItem *stack = named(m_window->contentItem(), QStringLiteral("SettingsScreen")).value(0);
    const int depth = stack ? stack->property("depth").toInt() : 0;
    press(Qt::Key_Space);
    // A combo box's list has no name of its own.
    QObject *shown = nullptr;
    SETTLE_VERIFY(shown = popup.isEmpty() ? focused()->property("popup").value<QObject *>() : m_window->findChild<QObject *>(popup));
    SETTLE_VERIFY(shown->property("opened").toBool());
    press(Qt::Key_Escape);
    SETTLE_VERIFY(!shown->property("visible").toBool());
    if (stack)
        QCOMPARE(stack->property("depth").toInt(), depth);
}

// The backup's own file dialog opens with the cursor in the name field, so that Enter saves at once; the
// question that follows opens on its default button.
void tst_KeyboardUse::aDialogOpensInItsField()
{
    m_root->setProperty("tab", 2);
    QQuickItem *stack = nullptr;
    SETTLE_VERIFY(stack = screen(QStringLiteral("LibraryScreen")));
    ScreenFixture::withoutTransitions(stack);
    QVERIFY(tabTo(QStringLiteral("importCard")));
    press(Qt::Key_Space);
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    QVERIFY(tabTo(QStringLiteral("backupButton")));
    auto *backup = stack->findChild<BackupRestoreController *>(QStringLiteral("backupController"));
    QVERIFY(backup);
    QSignalSpy finished(backup, &BackupRestoreController::finished);
    const QString file = QDir::home().filePath(QStringLiteral("ZeduZizuz-playlists.json"));
    QFile::remove(file);

    press(Qt::Key_Space);
    auto *dialog = stack->findChild<QObject *>(QStringLiteral("backupPickerDialog"));
    QVERIFY(dialog);
    SETTLE_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(focused()->objectName(), QStringLiteral("pickerName"));
    QCOMPARE(focused()->property("text").toString(), QStringLiteral("ZeduZizuz-playlists.json"));
    press(Qt::Key_Return);
    SETTLE_VERIFY(!dialog->property("visible").toBool());
    SETTLE_COMPARE(finished.count(), 1);
    QVERIFY(QFile::exists(file));

    // The same name again: the question whether to replace the file opens on its default button, which
    // Enter presses.
    QVERIFY(tabTo(QStringLiteral("backupButton")));
    press(Qt::Key_Space);
    SETTLE_VERIFY(dialog->property("opened").toBool());
    press(Qt::Key_Return);
    auto *replace = stack->findChild<QObject *>(QStringLiteral("replaceAlert"));
    QVERIFY(replace);
    SETTLE_VERIFY(replace->property("opened").toBool());
    QCOMPARE(focused()->objectName(), QStringLiteral("alertButton1"));
    QCOMPARE(focused()->property("text").toString(), QStringLiteral("Reemplazar"));
    press(Qt::Key_Return);
    SETTLE_COMPARE(finished.count(), 2);
    QVERIFY(!replace->property("visible").toBool());

    // Escape in the dialog cancels it and leaves the page where it was.
    QVERIFY(tabTo(QStringLiteral("backupButton")));
    press(Qt::Key_Space);
    SETTLE_VERIFY(dialog->property("opened").toBool());
    press(Qt::Key_Escape);
    SETTLE_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(stack->property("depth").toInt(), 2);
}

// A song found, played, its player opened and gone through, its menu opened and closed, and the player
// over an artist's page closed without leaving the page: all from the keyboard.
void tst_KeyboardUse::searchAndPlayWithoutAMouse()
{
    QVERIFY(tabTo(QStringLiteral("tab-Buscar")));
    press(Qt::Key_Return);
    SETTLE_COMPARE(m_root->property("tab").toInt(), 1);
    QQuickItem *stack = nullptr;
    SETTLE_VERIFY(stack = screen(QStringLiteral("SearchScreen")));
    ScreenFixture::withoutTransitions(stack);
    searchLuna();
    if (QTest::currentTestFailed())
        return;

    QVERIFY(tabTo(QStringLiteral("trackRow")));
    press(Qt::Key_Return);
    MusicPlayer &player = *m_app->player();
    SETTLE_VERIFY_WITH_TIMEOUT(player.isPlaying(), 20000);
    QCOMPARE(player.trackOrEmpty().cloudIDOrEmpty(), videoIDs[0]);

    // The song's menu from the menu key, closed by Escape.
    QVERIFY(tabTo(QStringLiteral("trackRow")));
    QObject *menu = focused()->findChild<QObject *>(QStringLiteral("trackRowMenu"));
    QVERIFY(menu);
    press(Qt::Key_Menu);
    SETTLE_VERIFY(menu->property("opened").toBool());
    press(Qt::Key_Escape);
    SETTLE_VERIFY(!menu->property("visible").toBool());

    QVERIFY(tabTo(QStringLiteral("openPlayerButton")));
    press(Qt::Key_Return);
    SETTLE_VERIFY(m_root->property("showPlayer").toBool());
    QObject *sheet = m_window->findChild<QObject *>(QStringLiteral("fullPlayerSheet"));
    SETTLE_VERIFY(sheet->property("opened").toBool());
    SETTLE_VERIFY(screen(QStringLiteral("playPauseButton")));
    // Inside the sheet Tab goes round the player alone, in reading order.
    QStringList stops;
    for (int i = 0; i < 40; ++i) {
        press(Qt::Key_Tab);
        if (stops.contains(focused()->objectName()))
            break;
        QCOMPARE(ringProblem(), QString());
        stops.append(focused()->objectName());
    }
    for (const QString &name : {QStringLiteral("closePlayerButton"), QStringLiteral("seekBar"), QStringLiteral("previousButton"),
                                QStringLiteral("playPauseButton"), QStringLiteral("nextButton"), QStringLiteral("lyricsButton")})
        QVERIFY2(stops.contains(name), qPrintable(stops.join(u' ')));
    QVERIFY2(stops.indexOf(QStringLiteral("previousButton")) < stops.indexOf(QStringLiteral("playPauseButton"))
                 && stops.indexOf(QStringLiteral("playPauseButton")) < stops.indexOf(QStringLiteral("nextButton")),
             qPrintable(stops.join(u' ')));
    QVERIFY(!stops.contains(QStringLiteral("tab-Inicio")));
    // Space pauses from the focused play button.
    QVERIFY(tabTo(QStringLiteral("playPauseButton")));
    QCOMPARE(ringProblem(), QString());
    ScreenFixture::save(m_window, QStringLiteral("FocusRing-fullPlayer-dark"));
    press(Qt::Key_Space);
    SETTLE_VERIFY(!player.isPlaying());
    // Each of the player's own sheets shows the ring on every stop inside it, and Escape closes that sheet
    // alone; so does the song's popover, which two of them open from.
    for (const QString &name : {QStringLiteral("queue"), QStringLiteral("lyrics"), QStringLiteral("trackInfo"), QStringLiteral("equalizer")}) {
        const bool fromMenu = name == QStringLiteral("trackInfo") || name == QStringLiteral("equalizer");
        QVERIFY2(tabTo(fromMenu ? QStringLiteral("trackMenuButton") : name + QStringLiteral("Button")), qPrintable(name));
        press(Qt::Key_Return);
        if (fromMenu) {
            QObject *popover = m_window->findChild<QObject *>(QStringLiteral("trackMenu"));
            SETTLE_VERIFY(popover->property("opened").toBool());
            if (name == QStringLiteral("trackInfo")) {
                press(Qt::Key_Escape);
                SETTLE_VERIFY(!popover->property("visible").toBool());
                QVERIFY(sheet->property("visible").toBool());
                press(Qt::Key_Return);
                SETTLE_VERIFY(popover->property("opened").toBool());
            }
            QVERIFY(tabTo(name + QStringLiteral("Entry")));
            QCOMPARE(ringProblem(), QString());
            press(Qt::Key_Return);
        }
        QObject *inner = m_window->findChild<QObject *>(name + QStringLiteral("Sheet"));
        QVERIFY2(inner, qPrintable(name));
        SETTLE_VERIFY(inner->property("opened").toBool());
        for (int i = 0; i < 8; ++i) {
            press(Qt::Key_Tab);
            QVERIFY2(ringProblem().isEmpty(), qPrintable(name + QStringLiteral(": ") + ringProblem()));
        }
        press(Qt::Key_Escape);
        SETTLE_VERIFY(!inner->property("visible").toBool());
        QVERIFY(sheet->property("visible").toBool());
    }
    press(Qt::Key_Escape);
    SETTLE_VERIFY(!m_root->property("showPlayer").toBool());

    // Over an artist's page, Escape closes the player first, then leaves the page.
    QVERIFY(tabTo(QStringLiteral("searchArtist")));
    press(Qt::Key_Return);
    SETTLE_COMPARE(stack->property("depth").toInt(), 2);
    QVERIFY(tabTo(QStringLiteral("openPlayerButton")));
    press(Qt::Key_Return);
    SETTLE_VERIFY(sheet->property("opened").toBool());
    press(Qt::Key_Escape);
    SETTLE_VERIFY(!sheet->property("visible").toBool());
    QCOMPARE(stack->property("depth").toInt(), 2);
    press(Qt::Key_Escape);
    SETTLE_COMPARE(stack->property("depth").toInt(), 1);
}

// The clear button goes away with the text it clears; the focus goes to the field, where the next word is
// typed at once.
void tst_KeyboardUse::clearingTheSearchKeepsTyping()
{
    m_root->setProperty("tab", 1);
    searchLuna();
    if (QTest::currentTestFailed())
        return;
    auto *search = m_window->findChild<SearchController *>(QStringLiteral("searchController"));
    QVERIFY(tabTo(QStringLiteral("searchClear")));
    press(Qt::Key_Space);
    SETTLE_COMPARE(search->query(), QString());
    QVERIFY(focused());
    QCOMPARE(focused()->objectName(), QStringLiteral("searchField"));
    QCOMPARE(ringProblem(), QString());
    ScreenFixture::typeText(m_window, QStringLiteral("sol"));
    QCOMPARE(search->query(), QStringLiteral("sol"));
}

// A control that takes focus below or above a scrolled list's edge is brought whole into sight, in both
// directions and across nested lists, and no further than needed.
void tst_KeyboardUse::focusedListRowsScrollIntoSight()
{
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 300
    height: 300
    visible: true

    KeyboardNavigation {}

    Flickable {
        objectName: "outer"
        anchors.fill: parent
        contentHeight: 600
        ListView {
            objectName: "list"
            y: 200
            width: 300
            height: 200
            model: 30
            delegate: Button {
                required property int index
                objectName: "row" + index
                width: 300
                height: 40
                text: index
            }
        }
    }
}
)";
    auto window = m_screens.open(qml);
    QVERIFY(window);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QRectF shown(0, 0, window->width(), window->height());
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QQuickItem *now = window->activeFocusItem();
        QCOMPARE(now->objectName(), QStringLiteral("row%1").arg(i));
        QVERIFY2(shown.contains(sceneRect(now)), qPrintable(describe(now)));
    }
    // Back up the list: the rows above come into sight again, the list no further than the row.
    auto *list = named(window->contentItem(), QStringLiteral("list")).value(0);
    const qreal bottom = list->property("contentY").toReal();
    QVERIFY(bottom > 0);
    for (int i = 10; i >= 0; --i) {
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QQuickItem *now = window->activeFocusItem();
        QCOMPARE(now->objectName(), QStringLiteral("row%1").arg(i));
        QVERIFY2(shown.contains(sceneRect(now)), qPrintable(describe(now)));
    }
    QCOMPARE(list->property("contentY").toReal(), 0.0);
    // A click changes no scroll position.
    auto *outer = named(window->contentItem(), QStringLiteral("outer")).value(0);
    const qreal outerY = outer->property("contentY").toReal();
    ScreenFixture::click(window.get(), named(window->contentItem(), QStringLiteral("row1")).value(0));
    QCOMPARE(outer->property("contentY").toReal(), outerY);
}

// In a window short enough for the library to scroll, a card Tab reaches is scrolled clear of the floating
// "+" button as well as into the list.
void tst_KeyboardUse::focusClearsTheFloatingButton()
{
    const QSize designed = m_window->size();
    const auto restore = qScopeGuard([this, designed] { m_window->resize(designed); });
    m_window->resize(designed.width(), 640);
    m_root->setProperty("tab", 2);
    QQuickItem *scroll = nullptr;
    SETTLE_VERIFY(scroll = screen(QStringLiteral("libraryScroll")));
    SETTLE_COMPARE(m_window->contentItem()->height(), 640.0);
    QVERIFY(scroll->property("contentHeight").toReal() > scroll->height());
    QQuickItem *add = screen(QStringLiteral("addPlaylistButton"));
    QVERIFY(add);

    for (const QString &card : {QStringLiteral("downloadsCard"), QStringLiteral("topCard")}) {
        QVERIFY(tabTo(card));
        const QRectF shown = sceneRect(focused());
        QVERIFY2(sceneRect(scroll).contains(shown), qPrintable(describe(focused())));
        QVERIFY2(!shown.intersects(sceneRect(add)), qPrintable(describe(focused())));
    }
}

void tst_KeyboardUse::focusRingPictures_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");

    for (const bool dark : {true, false}) {
        const QString suffix = ScreenFixture::schemeSuffix(dark);
        QTest::newRow(qPrintable(QStringLiteral("settings row") + suffix)) << dark << 3 << QString() << QStringLiteral("settingsRow") << QStringLiteral("FocusRing-settingsRow") + suffix;
        QTest::newRow(qPrintable(QStringLiteral("tab button") + suffix)) << dark << 0 << QString() << QStringLiteral("tab-Biblioteca") << QStringLiteral("FocusRing-tabButton") + suffix;
        QTest::newRow(qPrintable(QStringLiteral("search field") + suffix)) << dark << 1 << QString() << QStringLiteral("searchField") << QStringLiteral("FocusRing-searchField") + suffix;
        QTest::newRow(qPrintable(QStringLiteral("library card") + suffix)) << dark << 2 << QString() << QStringLiteral("historyCard") << QStringLiteral("FocusRing-libraryCard") + suffix;
        // An orange button inside an alert: the ring lies a gap outside it.
        QTest::newRow(qPrintable(QStringLiteral("alert button") + suffix)) << dark << 2 << QStringLiteral("addPlaylistButton") << QStringLiteral("alertButton0") << QStringLiteral("FocusRing-alertButton") + suffix;
    }
}

// Pictures of the ring on a row, a round button, a field and a card, in both schemes, for review; the ring
// is drawn in the theme's orange.
void tst_KeyboardUse::focusRingPictures()
{
    QFETCH(bool, dark);
    QFETCH(int, tab);
    QFETCH(QString, opener);
    QFETCH(QString, target);
    QFETCH(QString, name);

    m_screens.setScheme(dark);
    m_root->setProperty("tab", tab);
    QTest::qWait(200);
    m_window->contentItem()->forceActiveFocus();
    if (!opener.isEmpty()) {
        QVERIFY(tabTo(opener));
        press(Qt::Key_Return);
        QTest::qWait(300);
    }
    QVERIFY(tabTo(target));
    QCOMPARE(ringProblem(), QString());
    QQuickItem *ring = nullptr;
    for (QQuickItem *candidate : named(m_window->contentItem(), QStringLiteral("focusRing"))) {
        if (candidate->isVisible())
            ring = candidate;
    }
    QVERIFY(ring);
    QCOMPARE(ring->property("border").value<QObject *>()->property("color").value<QColor>().rgb(),
             ScreenFixture::themeColour(ring, "orange").rgb());
    QCOMPARE(ring->property("border").value<QObject *>()->property("width").toInt(), 2);
    ScreenFixture::save(m_window, name);
}

ZZ_WEBENGINE_TEST_MAIN(tst_KeyboardUse)
#include "tst_KeyboardUse.moc"
