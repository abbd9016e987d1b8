/*
 * Drives the real application's settings tab offscreen: inline QML pages are loaded through
 * ScreenFixture, items are looked up by objectName, and clicks and keys go into the window through
 * QTest. initTestCase speeds up animations and starts the application against FakeBackend through
 * environment variables; init clears the stored theme and any session, so each test begins signed
 * out. Most tests run once per colour scheme and save a screenshot of each state, and
 * cleanupTestCase fails if the fake backend recorded any violation. The guest test restarts the
 * application without those variables, and m_withBackend records which mode is running.
 */
#include "account/AccountStore.h"
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "ui/viewmodels/SettingsListController.h"

#include "AwaitTask.h"
#include "CutLabel.h"
#include "FakeBackend.h"
#include "FastAnimations.h"
#include "Settle.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

// Imports the static QML plugin so that "import ZeduZizuz" in the inline pages resolves.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// A phone-sized window holding only SettingsScreen, themed from FennTheme like the application.
const QByteArray settingsPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    SettingsScreen {
        anchors.fill: parent
    }
}
)";

// The components' edge cases side by side.
const QByteArray componentsPage = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import ZeduZizuz

ApplicationWindow {
    id: window
    property int actions: 0
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    ColumnLayout {
        width: parent.width
        spacing: 0

        FennSettingsHeader {
            objectName: "backWins"
            Layout.fillWidth: true
            title: "Atrás gana"
            back: true
            actionIcon: "magnifyingglass"
            action: () => window.actions++
        }
        FennSettingsHeader {
            objectName: "iconOnly"
            Layout.fillWidth: true
            title: "Solo símbolo"
            actionIcon: "magnifyingglass"
        }
        FennSettingsHeader {
            objectName: "actionOnly"
            Layout.fillWidth: true
            title: "Solo acción"
            action: () => window.actions++
        }
        FennSettingsHeader {
            objectName: "withAction"
            Layout.fillWidth: true
            title: "Con acción"
            actionIcon: "magnifyingglass"
            action: () => window.actions++
        }
        SettingsCardGroup {
            title: "FILAS"
            SettingsRow {
                objectName: "longRow"
                icon: "info.circle.fill"
                title: "Un título largo que no cabe en una sola línea y sigue todavía un poco más allá"
                detail: "Un detalle muy largo que necesita más de dos líneas para mostrarse entero, así que se corta al final de la segunda línea sin remedio alguno"
            }
            SettingsDivider {}
            SettingsRow {
                icon: "music.note"
                title: "Audio"
                detail: "Calidad, normalización y descargas"
            }
        }
        SettingsCardGroup {
            objectName: "emptyGroup"
            Layout.topMargin: 16
            title: "VACÍO"
        }
    }
}
)";

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

QQuickItem *one(QQuickItem *root, const QString &name)
{
    // The first match, or nullptr when no item has that name, because QList::value returns a
    // default value past the end.
    return named(root, name).value(0);
}

// The visible items of that name, in tree order.
QList<QQuickItem *> shown(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> visible;
    // isVisible is the effective visibility, so items under a hidden parent are left out as well.
    for (QQuickItem *item : named(root, name)) {
        if (item->isVisible())
            visible.append(item);
    }
    return visible;
}

QStringList texts(const QList<QQuickItem *> &items, const char *property)
{
    QStringList values;
    // A missing property yields an invalid QVariant and so an empty string, which keeps the list
    // the same length as the items.
    for (QQuickItem *item : items)
        values.append(item->property(property).toString());
    return values;
}

// Scrolls the view around the item until the whole item is in sight.
void reveal(QQuickItem *item)
{
    // Walks up from the item to the nearest ancestor with a contentY property and adjusts only
    // that one, then stops.
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (view->metaObject()->indexOfProperty("contentY") < 0)
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        // The item's top edge in the content's coordinates, the same space contentY is measured
        // in.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal contentY = view->property("contentY").toReal();
        if (top < contentY || top + item->height() > contentY + view->height())
            view->setProperty("contentY", std::max(0.0, top + item->height() - view->height()));
        return;
    }
}

void click(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    // Clicks the item's centre, mapped into scene coordinates because QTest clicks at window
    // positions.
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Key by key into the focused item.
void type(QQuickWindow *window, const char *text)
{
    // One keyClick per character, each going to whichever item holds focus.
    for (const char *key = text; *key; ++key)
        QTest::keyClick(window, *key);
}

} // namespace

// The settings tab offscreen with the real application: its components, the list and its search, the pages
// the rows open, and the account page in each of its forms, against a fake backend on 127.0.0.1.
class tst_SettingsScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // schemes supplies the "dark" column the scheme-dependent tests fetch.
    void components_data() { ScreenFixture::schemes(); }
    void components();
    void list_data() { ScreenFixture::schemes(); }
    void list();
    void rowsPushTheirPages_data();
    void rowsPushTheirPages();
    void keysGoBackOnePage_data();
    void keysGoBackOnePage();
    void escapeClosesASheetBeforeThePage();
    void accountPage_data() { ScreenFixture::schemes(); }
    void accountPage();
    // Last: it starts the application again without a backend.
    void accountPageOfAGuest_data() { ScreenFixture::schemes(); }
    void accountPageOfAGuest();

private:
    // Restarts the application with or without the fake backend's environment and updates m_app
    // and m_withBackend.
    void start(bool backend);
    std::unique_ptr<QQuickWindow> open(const QByteArray &page);
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }
    // Opens the row titled `title` and waits for its page.
    QQuickItem *push(QQuickWindow *window, const QString &title);
    void signIn(const QString &email);

    FakeBackend m_backend;
    ScreenFixture m_screens;
    // Points at the application held by m_screens; every call to start replaces it.
    ZeduZizuzApp *m_app = nullptr;
    bool m_withBackend = false;
};

void tst_SettingsScreens::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    start(true);
}

void tst_SettingsScreens::cleanupTestCase()
{
    m_screens.stop();
    // Checked after stopping, so requests made while shutting down are included.
    QCOMPARE(m_backend.violations(), QStringList());
}

void tst_SettingsScreens::start(bool backend)
{
    // The running application is stopped before the environment changes, so the new one reads the
    // new values.
    m_screens.stop();
    if (backend) {
        qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend.origin().toUtf8());
        qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());
    } else {
        qunsetenv("ZEDUZIZUZ_BACKEND_URL");
        qunsetenv("ZEDUZIZUZ_BACKEND_KEY");
    }
    m_app = &m_screens.start();
    // Confirms the new application saw the variables, or saw them removed.
    QCOMPARE(m_app->backendConfigured(), backend);
    m_withBackend = backend;
}

void tst_SettingsScreens::init()
{
    // A theme stored by an earlier test would override the scheme chosen through setScheme.
    m_app->defaults().remove(QStringLiteral("theme"));
    // Account tests leave a session behind; each test starts signed out.
    if (m_app->account()->hasSession())
        m_app->account()->signOut();
}

std::unique_ptr<QQuickWindow> tst_SettingsScreens::open(const QByteArray &page)
{
    std::unique_ptr<QQuickWindow> window = m_screens.open(page);
    // An empty pointer on any failure, so the caller's QVERIFY(window) fails instead of a later
    // dereference.
    if (!window)
        return {};
    window->requestActivate();
    // Keys from QTest reach only the active window, so the tests wait for activation.
    if (!QTest::qWaitForWindowActive(window.get()))
        return {};
    return window;
}

QQuickItem *tst_SettingsScreens::push(QQuickWindow *window, const QString &title)
{
    QQuickItem *stack = one(window->contentItem(), QStringLiteral("SettingsScreen"));
    QQuickItem *row = nullptr;
    // Among visible rows, the last one whose title label reads exactly the title wins; hidden rows
    // are never pushed.
    for (QQuickItem *candidate : shown(window->contentItem(), QStringLiteral("settingsRow"))) {
        for (QQuickItem *label : named(candidate, QStringLiteral("rowTitle"))) {
            if (label->property("text").toString() == title)
                row = candidate;
        }
    }
    // nullptr when either is missing, so the caller's QVERIFY catches it.
    if (!row || !stack)
        return nullptr;
    // Transitions are turned off before the click, so the push finishes without an animation to
    // wait for.
    ScreenFixture::withoutTransitions(stack);
    // Scrolling comes before the click so the click lands on the row, not on whatever covers that
    // point.
    reveal(row);
    click(window, row);
    // The page counts as shown when the stack holds two items and is no longer busy; a timeout
    // gives nullptr.
    if (!settle([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }, 5000))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

void tst_SettingsScreens::signIn(const QString &email)
{
    // Both replies are queued before signIn starts, because its requests go out at once.
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-1"), QStringLiteral("ref-1"), QUuid::createUuid(), email));
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(QStringLiteral("preset:2"), true));
    // Waits for the sign-in task's result, and the session must exist afterwards.
    QVERIFY(awaitTask(m_app->account()->signIn(email, QStringLiteral("secreto-1"))));
    QVERIFY(m_app->account()->hasSession());
}

void tst_SettingsScreens::components()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(componentsPage);
    QVERIFY(window);
    QQuickItem *content = window->contentItem();

    // The trailing button: back wins; an action needs both its symbol and its handler.
    const auto trailing = [&](const QString &header) {
        // The result is "back", "action" or empty, depending on which trailing button is visible.
        QQuickItem *item = one(content, header);
        return QStringList{one(item, QStringLiteral("backButton"))->isVisible() ? QStringLiteral("back") : QString(),
                           one(item, QStringLiteral("actionButton"))->isVisible() ? QStringLiteral("action") : QString()}
            .join(QString());
    };
    QCOMPARE(trailing(QStringLiteral("backWins")), QStringLiteral("back"));
    // A symbol without a handler shows no action button, and neither does a handler without a
    // symbol.
    QCOMPARE(trailing(QStringLiteral("iconOnly")), QString());
    QCOMPARE(trailing(QStringLiteral("actionOnly")), QString());
    QCOMPARE(trailing(QStringLiteral("withAction")), QStringLiteral("action"));
    // Exactly one click reaches the handler, which counts it on the window.
    click(window.get(), one(one(content, QStringLiteral("withAction")), QStringLiteral("actionButton")));
    QCOMPARE(window->property("actions").toInt(), 1);
    // Without a trailing button the brand still starts at the leading inset.
    QQuickItem *caption = one(one(content, QStringLiteral("iconOnly")), QStringLiteral("versionCaption"));
    QVERIFY(caption);
    QCOMPARE(caption->mapToScene(QPointF(0, 0)).x(), 20.0 + 42 + 11);

    // The caption is the running version, the one the update store compares against.
    for (QQuickItem *each : named(content, QStringLiteral("versionCaption")))
        QCOMPARE(each->property("text").toString(), QStringLiteral("v") + ZeduZizuzApp::appVersion());
    // Rules out the captions matching trivially as a bare "v".
    QVERIFY(!ZeduZizuzApp::appVersion().isEmpty());

    // A long detail is cut to two lines; the title wraps as far as it needs.
    QQuickItem *row = one(content, QStringLiteral("longRow"));
    QQuickItem *detail = one(row, QStringLiteral("rowDetail"));
    QQuickItem *title = one(row, QStringLiteral("rowTitle"));
    QCOMPARE(detail->property("lineCount").toInt(), 2);
    // The flag says whether the label is expected to be cut; an empty result means the label
    // behaves as expected.
    const QString cutDetail = CutLabel::problem(detail, true);
    QVERIFY2(cutDetail.isEmpty(), qPrintable(cutDetail));
    QVERIFY(title->property("lineCount").toInt() > 1);
    QVERIFY(!title->property("truncated").toBool());

    // An empty group still shows its title over a card.
    QQuickItem *empty = one(content, QStringLiteral("emptyGroup"));
    QVERIFY(empty->height() > 32);
    save(window.get(), QStringLiteral("SettingsComponents-edges") + ScreenFixture::schemeSuffix(dark));
}

void tst_SettingsScreens::list()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *content = window->contentItem();
    // The controller is a QObject child of the window found by objectName, not an item in the
    // visual tree.
    auto *list = window->findChild<SettingsListController *>(QStringLiteral("settingsList"));
    QVERIFY(list);
    QQuickItem *header = one(content, QStringLiteral("settingsHeader"));
    QQuickItem *bar = one(content, QStringLiteral("settingsSearchBar"));
    QQuickItem *field = one(content, QStringLiteral("settingsSearchField"));
    QQuickItem *clear = one(content, QStringLiteral("settingsSearchClear"));
    QVERIFY(header && bar && field && clear);
    // Only visible labels count, so rows and groups the filter hides drop out of both lists.
    const auto groups = [&] { return texts(shown(content, QStringLiteral("groupTitle")), "text"); };
    const auto rows = [&] { return texts(shown(content, QStringLiteral("rowTitle")), "text"); };
    const QStringList allGroups = {QStringLiteral("CUENTA"),         QStringLiteral("REPRODUCCIÓN"),
                                   QStringLiteral("PERSONALIZACIÓN"), QStringLiteral("NOTIFICACIONES Y PRIVACIDAD"),
                                   QStringLiteral("ALMACENAMIENTO"),  QStringLiteral("INFORMACIÓN")};

    // Plain: the header with its search action and no back button, every group, dividers inside the pairs.
    QVERIFY(header->isVisible());
    QVERIFY(!bar->isVisible());
    QCOMPARE(one(header, QStringLiteral("headerTitle"))->property("text").toString(), QStringLiteral("Ajustes"));
    QVERIFY(!one(header, QStringLiteral("backButton"))->isVisible());
    QVERIFY(one(header, QStringLiteral("actionButton"))->isVisible());
    SETTLE_COMPARE(groups(), allGroups);
    // Nine rows and three dividers, the same counts as everything in the model test.
    QCOMPARE(rows().size(), 9);
    QCOMPARE(shown(content, QStringLiteral("settingsDivider")).size(), 3);
    save(window.get(), QStringLiteral("SettingsScreen-plain") + ScreenFixture::schemeSuffix(dark));

    // Scrolled to its end, the last row, "Acerca de", shows whole above the list's bottom edge.
    {
        QQuickItem *scroll = one(content, QStringLiteral("settingsScroll"));
        QVERIFY(scroll);
        auto *flickable = scroll->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        // The largest scroll position, contentHeight minus height, clamped at 0 for content
        // shorter than the view.
        flickable->setProperty("contentY", std::max(0.0, flickable->property("contentHeight").toReal() - flickable->property("height").toReal()));
        const QList<QQuickItem *> titles = shown(content, QStringLiteral("rowTitle"));
        QQuickItem *about = nullptr;
        for (QQuickItem *title : titles)
            if (title->property("text").toString() == QStringLiteral("Acerca de"))
                about = title;
        QVERIFY(about);
        const qreal listBottom = scroll->mapToScene(QPointF(0, scroll->height())).y();
        QVERIFY2(about->mapToScene(QPointF(0, about->height())).y() <= listBottom,
                 qPrintable(QString::number(about->mapToScene(QPointF(0, about->height())).y())));
        save(window.get(), QStringLiteral("SettingsScreen-bottom") + ScreenFixture::schemeSuffix(dark));
        // Back to the top, so the header's action button below is in place for the click.
        flickable->setProperty("contentY", 0);
    }

    // The magnifying glass opens the bar with one space, the cursor in the field, every group still there.
    click(window.get(), one(header, QStringLiteral("actionButton")));
    // The click puts in the opening space at once; the bar becomes visible only after the header
    // hides.
    QCOMPARE(list->search(), QStringLiteral(" "));
    SETTLE_VERIFY(bar->isVisible());
    QVERIFY(!header->isVisible());
    SETTLE_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QStringLiteral(" "));
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Buscar en ajustes"));
    QVERIFY(!clear->isVisible());
    QCOMPARE(groups(), allGroups);
    save(window.get(), QStringLiteral("SettingsScreen-searchOpen") + ScreenFixture::schemeSuffix(dark));

    // Typing goes after the opening space; the query matches two rows of two groups, without dividers.
    type(window.get(), "cion");
    // Typed characters follow the space that opening the bar put in.
    QCOMPARE(list->search(), QStringLiteral(" cion"));
    SETTLE_COMPARE(groups(), (QStringList{QStringLiteral("NOTIFICACIONES Y PRIVACIDAD"), QStringLiteral("INFORMACIÓN")}));
    QCOMPARE(rows(), (QStringList{QStringLiteral("Notificaciones"), QStringLiteral("Actualizaciones")}));
    // The two remaining rows sit in different groups, so no divider is left between them.
    QCOMPARE(shown(content, QStringLiteral("settingsDivider")).size(), 0);
    QVERIFY(clear->isVisible());
    save(window.get(), QStringLiteral("SettingsScreen-filtered") + ScreenFixture::schemeSuffix(dark));

    // The clear button: one space again, the bar stays, every group returns.
    click(window.get(), clear);
    QCOMPARE(list->search(), QStringLiteral(" "));
    SETTLE_COMPARE(groups(), allGroups);
    QVERIFY(bar->isVisible());
    QVERIFY(!clear->isVisible());

    // Erasing the opening space closes the bar.
    SETTLE_VERIFY(field->hasActiveFocus());
    // End first, so Backspace deletes the opening space even if the cursor is elsewhere in the
    // field.
    QTest::keyClick(window.get(), Qt::Key_End);
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    QCOMPARE(list->search(), QString());
    SETTLE_VERIFY(header->isVisible());
    QVERIFY(!bar->isVisible());

    // A query that matches nothing leaves only the empty list; the back arrow brings the header back.
    click(window.get(), one(header, QStringLiteral("actionButton")));
    SETTLE_VERIFY(field->hasActiveFocus());
    // The bar was closed and opened again, so the text starts over as a single space before "zzz".
    type(window.get(), "zzz");
    QCOMPARE(list->search(), QStringLiteral(" zzz"));
    SETTLE_COMPARE(groups(), QStringList());
    QCOMPARE(rows(), QStringList());
    save(window.get(), QStringLiteral("SettingsScreen-noMatches") + ScreenFixture::schemeSuffix(dark));
    // The bar's back arrow closes the search and empties the text entirely.
    click(window.get(), one(content, QStringLiteral("settingsSearchClose")));
    QCOMPARE(list->search(), QString());
    SETTLE_VERIFY(header->isVisible());
    QCOMPARE(groups(), allGroups);
}

void tst_SettingsScreens::rowsPushTheirPages_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");

    // Each row gives the row title to click, the objectName of the page it must push, and that
    // page's header title, which for audio differs from the row's.
    QTest::newRow("account") << QStringLiteral("Cuenta") << QStringLiteral("AccountPage") << QStringLiteral("Cuenta");
    QTest::newRow("audio") << QStringLiteral("Audio") << QStringLiteral("AudioPage") << QStringLiteral("Reproductor y audio");
    QTest::newRow("together") << QStringLiteral("Vedoz Azozuver") << QStringLiteral("VedozAzozuverPage") << QStringLiteral("Vedoz Azozuver");
    QTest::newRow("appearance") << QStringLiteral("Apariencia") << QStringLiteral("AppearancePage") << QStringLiteral("Apariencia");
    QTest::newRow("notifications") << QStringLiteral("Notificaciones") << QStringLiteral("NotificationsPage") << QStringLiteral("Notificaciones");
    QTest::newRow("privacy") << QStringLiteral("Privacidad") << QStringLiteral("PrivacyPage") << QStringLiteral("Privacidad");
    QTest::newRow("storage") << QStringLiteral("Almacenamiento") << QStringLiteral("StoragePage") << QStringLiteral("Almacenamiento");
    QTest::newRow("update") << QStringLiteral("Actualizaciones") << QStringLiteral("UpdatePage") << QStringLiteral("Actualizaciones");
    QTest::newRow("about") << QStringLiteral("Acerca de") << QStringLiteral("AboutPage") << QStringLiteral("Acerca de");
}

void tst_SettingsScreens::rowsPushTheirPages()
{
    QFETCH(QString, row);
    QFETCH(QString, page);
    QFETCH(QString, title);

    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *stack = one(window->contentItem(), QStringLiteral("SettingsScreen"));
    auto *list = window->findChild<SettingsListController *>(QStringLiteral("settingsList"));
    // A search in progress stays under the pages.
    list->setSearch(QStringLiteral(" "));

    // A QPointer becomes null when the page is deleted, which lets the test watch it go.
    QPointer<QQuickItem> first = push(window.get(), row);
    QVERIFY(first);
    QCOMPARE(first->objectName(), page);
    QCOMPARE(one(first, QStringLiteral("headerTitle"))->property("text").toString(), title);
    QQuickItem *back = one(first, QStringLiteral("backButton"));
    QVERIFY(back);
    click(window.get(), back);
    // Depth 1 means only the list is left on the stack.
    SETTLE_COMPARE(stack->property("depth").toInt(), 1);
    SETTLE_VERIFY(!stack->property("busy").toBool());
    // The page goes with its dismissal; the list is as it was.
    SETTLE_VERIFY(!first);
    QCOMPARE(list->search(), QStringLiteral(" "));

    // Opening it again builds a new page.
    QPointer<QQuickItem> second = push(window.get(), row);
    QVERIFY(second);
    QCOMPARE(second->objectName(), page);
}

void tst_SettingsScreens::keysGoBackOnePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("goesBack");

    // Escape and Alt+Left go back; Left alone and Alt+Right do not.
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
    QTest::newRow("left alone") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
    QTest::newRow("alt+right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
}

// From a page the keyboard goes back one page, as the back button does; on the list it does nothing.
void tst_SettingsScreens::keysGoBackOnePage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, goesBack);

    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *stack = one(window->contentItem(), QStringLiteral("SettingsScreen"));
    QPointer<QQuickItem> page = push(window.get(), QStringLiteral("Privacidad"));
    QVERIFY(page);
    // The key goes to the window while the privacy page is on top.
    QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (goesBack) {
        SETTLE_COMPARE(stack->property("depth").toInt(), 1);
        SETTLE_VERIFY(!page);
    } else {
        // A frame drawn after the key still has the page.
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        // Asking for a frame proves the key was fully handled before depth is read.
        window->update();
        SETTLE_VERIFY(!drawn.isEmpty());
        QCOMPARE(stack->property("depth").toInt(), 2);
        QVERIFY(page);
        return;
    }
    // On the list itself the key leaves everything as it is.
    SETTLE_VERIFY(!stack->property("busy").toBool());
    QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
    // The same key again, this time with only the list on the stack.
    QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    window->update();
    SETTLE_VERIFY(!drawn.isEmpty());
    QCOMPARE(stack->property("depth").toInt(), 1);
    // The list's root item is still showing after the key.
    QVERIFY(one(window->contentItem(), QStringLiteral("SettingsRoot"))->isVisible());
}

// Escape over a sheet closes the sheet and keeps its page; the next one leaves the page.
void tst_SettingsScreens::escapeClosesASheetBeforeThePage()
{
    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *stack = one(window->contentItem(), QStringLiteral("SettingsScreen"));
    QQuickItem *page = push(window.get(), QStringLiteral("Cuenta"));
    QVERIFY(page);
    auto *authSheet = page->findChild<QObject *>(QStringLiteral("accountAuthSheet"));
    QVERIFY(authSheet);
    // init signed out and a backend is configured, so the sign-in button is there to open the
    // sheet.
    click(window.get(), one(page, QStringLiteral("accountSignIn")));
    SETTLE_VERIFY(authSheet->property("opened").toBool());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The first Escape closes only the sheet; the stack keeps the page.
    SETTLE_VERIFY(!authSheet->property("visible").toBool());
    QCOMPARE(stack->property("depth").toInt(), 2);
    // The page's own flag for the sheet resets, so the sheet will not reopen by itself.
    SETTLE_VERIFY(!page->property("showAuth").toBool());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    SETTLE_COMPARE(stack->property("depth").toInt(), 1);
}

void tst_SettingsScreens::accountPage()
{
    QFETCH(bool, dark);
    m_screens.setScheme(dark);
    // A long address checks how the name and address labels cut their text.
    signIn(QStringLiteral("ana.lucia.fernandez.de.la.torre@correo-muy-largo.example.mx"));
    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *page = push(window.get(), QStringLiteral("Cuenta"));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("AccountPage"));
    const auto text = [&](const QString &name) { return one(page, name)->property("text").toString(); };
    const auto wholeText = [&](const QString &name) {
        QQuickItem *label = one(page, name);
        // Reads Accessible.name through a QQmlExpression in the label's context, which gives the
        // whole text even when what is shown is elided.
        return QQmlExpression(qmlContext(label), label, QStringLiteral("Accessible.name")).evaluate().toString();
    };
    QQuickItem *signInButton = one(page, QStringLiteral("accountSignIn"));
    QQuickItem *signOutButton = one(page, QStringLiteral("accountSignOut"));

    // Signed in: the name before the "@", the address, "Cerrar sesión"; long lines stay on one line.
    QCOMPARE(text(QStringLiteral("headerTitle")), QStringLiteral("Cuenta"));
    // The title is the part of the address before the "@".
    QCOMPARE(wholeText(QStringLiteral("accountTitle")), QStringLiteral("ana.lucia.fernandez.de.la.torre"));
    QCOMPARE(wholeText(QStringLiteral("accountSubtitle")),
             QStringLiteral("ana.lucia.fernandez.de.la.torre@correo-muy-largo.example.mx"));
    QCOMPARE(one(page, QStringLiteral("accountSubtitle"))->property("lineCount").toInt(), 1);
    const QString cutAddress = CutLabel::problem(one(page, QStringLiteral("accountSubtitle")), true);
    QVERIFY2(cutAddress.isEmpty(), qPrintable(cutAddress));
    // The name is cut only when it does not fit whole.
    QQuickItem *nameLabel = one(page, QStringLiteral("accountTitle"));
    // Whether the name should be cut depends on the label's font and width, so the expectation is
    // measured here rather than fixed.
    const bool nameTooLong = QFontMetricsF(nameLabel->property("font").value<QFont>())
                                 .horizontalAdvance(QStringLiteral("ana.lucia.fernandez.de.la.torre"))
                             > nameLabel->width();
    const QString cutName = CutLabel::problem(nameLabel, nameTooLong);
    QVERIFY2(cutName.isEmpty(), qPrintable(cutName));
    QVERIFY(signOutButton->isVisible());
    QVERIFY(!signInButton->isVisible());
    QCOMPARE(signOutButton->property("text").toString(), QStringLiteral("Cerrar sesión"));
    SETTLE_VERIFY(one(page, QStringLiteral("avatarPreset"))->isVisible());
    save(window.get(), QStringLiteral("AccountPage-signedIn") + ScreenFixture::schemeSuffix(dark));

    // "Cerrar sesión" signs out at once; the page turns into its signed-out form.
    click(window.get(), signOutButton);
    // Checked straight after the click with no wait, so signing out is synchronous.
    QVERIFY(!m_app->account()->hasSession());
    SETTLE_COMPARE(text(QStringLiteral("accountTitle")), QStringLiteral("ZeduZizuz"));
    QCOMPARE(text(QStringLiteral("accountSubtitle")), QStringLiteral("No has iniciado sesión"));
    QVERIFY(!signOutButton->isVisible());
    QVERIFY(signInButton->isVisible());
    QCOMPARE(signInButton->property("text").toString(), QStringLiteral("Iniciar sesión"));
    save(window.get(), QStringLiteral("AccountPage-signedOut") + ScreenFixture::schemeSuffix(dark));

    // "Iniciar sesión" shows the sign-in screen as a sheet; a session ends it and the page follows.
    auto *authSheet = page->findChild<QObject *>(QStringLiteral("accountAuthSheet"));
    QVERIFY(authSheet);
    click(window.get(), signInButton);
    SETTLE_VERIFY(authSheet->property("opened").toBool());
    QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("AuthScreen")));
    save(window.get(), QStringLiteral("AccountPage-signInSheet") + ScreenFixture::schemeSuffix(dark));
    // Signing in while the sheet is open must close it and update the page.
    signIn(QStringLiteral("ana@x.mx"));
    SETTLE_VERIFY(!authSheet->property("visible").toBool());
    QVERIFY(!page->property("showAuth").toBool());
    QCOMPARE(text(QStringLiteral("accountTitle")), QStringLiteral("ana"));

    // The avatar opens the picker; its "Cancelar" closes it.
    auto *picker = page->findChild<QObject *>(QStringLiteral("accountAvatarPicker"));
    QVERIFY(picker);
    click(window.get(), one(page, QStringLiteral("accountAvatarButton")));
    SETTLE_VERIFY(picker->property("opened").toBool());
    QQuickItem *cancel = nullptr;
    // The cancel button is searched for until it exists, because the picker's content may appear
    // only after it opens.
    SETTLE_VERIFY((cancel = window->findChild<QQuickItem *>(QStringLiteral("avatarPickerCancel"))));
    click(window.get(), cancel);
    SETTLE_VERIFY(!picker->property("visible").toBool());
    QVERIFY(!page->property("showAvatarPicker").toBool());
}

void tst_SettingsScreens::accountPageOfAGuest()
{
    QFETCH(bool, dark);
    // Restarts only once; the other scheme's row reuses the application without a backend.
    if (m_withBackend) {
        start(false);
        // init cleared the theme on the old application, so the new one needs it cleared as well.
        m_app->defaults().remove(QStringLiteral("theme"));
    }
    m_screens.setScheme(dark);
    auto window = open(settingsPage);
    QVERIFY(window);
    QQuickItem *page = push(window.get(), QStringLiteral("Cuenta"));
    QVERIFY(page);
    // Nothing to sign in to: neither account button; the avatar still opens the picker.
    QCOMPARE(one(page, QStringLiteral("accountTitle"))->property("text").toString(), QStringLiteral("ZeduZizuz"));
    QCOMPARE(one(page, QStringLiteral("accountSubtitle"))->property("text").toString(),
             QStringLiteral("No has iniciado sesión"));
    // Without a backend neither account button shows, whatever the session state.
    QVERIFY(!one(page, QStringLiteral("accountSignIn"))->isVisible());
    QVERIFY(!one(page, QStringLiteral("accountSignOut"))->isVisible());
    save(window.get(), QStringLiteral("AccountPage-guest") + ScreenFixture::schemeSuffix(dark));
    auto *picker = page->findChild<QObject *>(QStringLiteral("accountAvatarPicker"));
    click(window.get(), one(page, QStringLiteral("accountAvatarButton")));
    // The avatar picker opens without a backend too.
    SETTLE_VERIFY(picker->property("opened").toBool());
}

ZZ_WEBENGINE_TEST_MAIN(tst_SettingsScreens)
#include "tst_SettingsScreens.moc"
