/*
 * Drives the application's settings pages as a user would and checks both what they draw and what
 * they store. A fake HTTP server stands in for remote services, a private D-Bus carries a fake
 * desktop settings portal, and a ScreenFixture starts the application once for all tests. init
 * wipes the stored keys, the history and the library before every test, so each test sets only the
 * state it needs. Each test then opens one page in a small window, waits for the page stack to
 * finish its push, clicks and reads items by objectName, and compares texts, colours, switch
 * states and stored defaults.
 */
#include "library/HistoryStore.h"
#include "platform/SettingKeys.h"
#include "ui/ArtworkCache.h"
#include "ui/ArtworkService.h"
#include "app/ZeduZizuzApp.h"
#include "catalog/MusicLibrary.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/CaptureGuard.h"
#include "platform/Settings.h"
#include "ui/WindowPrivacyShield.h"
#include "ui/viewmodels/PrivacySettingsController.h"

#include "AwaitTask.h"
#include "EnvironmentOverride.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "PrivateSessionBus.h"
#include "ScreenFixture.h"
#include "SettingsPortalProcess.h"
#include "WebEngineTestMain.h"
#include "PromptTry.h"
#include "Settle.h"

#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

// Links the statically built QML plugin so that the `import ZeduZizuz` in pageWindow resolves.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// One settings page pushed on a page stack, in a window of the application's size.
const QByteArray pageWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import ZeduZizuz

ApplicationWindow {
    id: window
    property url page
    width: 390
    height: 844
    visible: true
    color: FennTheme.background
    font: FennTheme.fennBody

    StackView {
        objectName: "stack"
        id: stack
        anchors.fill: parent
        initialItem: Item {}
        Component.onCompleted: stack.push(window.page, {}, StackView.Immediate)
    }
}
)";

// The stored keys that init removes before each test, so a page always starts from its built-in
// defaults unless a test writes one.
const QStringList settingKeys{"theme", "audioQuality", "maximumQualityWiFiOnly", "audioNormalization",
                              "audioCrossfadeSeconds", "downloadOnlyWiFi", "updateNotifications",
                              "playbackNotifications", "pauseListenHistory", "pauseSearchHistory",
                              "disableScreenshots", "searchHistory"};

// Every item drawn under `root`, by the visual tree: a popup's rows have no object parent to be found by.
QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    // Depth-first and in order: each child is followed by all of its own descendants before its
    // next sibling.
    QList<QQuickItem *> items;
    for (QQuickItem *child : root->childItems())
        items += QList<QQuickItem *>{child} + itemsUnder(child);
    return items;
}

// The first item of that name under `root`, repeated items included.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    // Built on itemsUnder, so popups placed in the overlay are only reached when `root` is the
    // scene's top item; returns null when no item has the name.
    const QList<QQuickItem *> items = itemsUnder(root);
    const auto found = std::find_if(items.begin(), items.end(), [&name](QQuickItem *item) { return item->objectName() == name; });
    return found == items.end() ? nullptr : *found;
}

// Counts regular files in `folder` and all of its subfolders; a missing or empty folder gives 0.
int filesUnder(const QString &folder)
{
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    return files;
}

// A desktop that can keep a window out of capture, and what it was asked.
class AbleGuard : public CaptureGuard
{
public:
    // Always reports that exclusion from capture is available, which is what enables the capture
    // switch on the privacy page.
    bool supported() const override { return true; }
    // Records each request instead of acting on it and reports success, so a test can count the
    // calls and check which window and which value they carried.
    bool apply(QWindow *window, bool excluded) override
    {
        requests.append({window, excluded});
        return true;
    }

    // One entry per apply call, in call order: the window and whether it was to be excluded.
    QList<std::pair<QWindow *, bool>> requests;
};

} // namespace

// The audio, appearance, notification, privacy and storage pages in the real application, with every service
// on 127.0.0.1 and the desktop's settings portal (a fake of its own process) on a private bus.
class tst_PreferencePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pages_data();
    void pages();
    void openingTheAudioPageWritesNothing_data();
    void openingTheAudioPageWritesNothing();
    void audioControlsStoreTheUsersChange();
    void themeRowsSwitchTheWindowAtOnce();
    void captureSwitchUnavailableOnLinux();
    void privacyButtonsClear();
    void systemSettingsButton_data();
    void systemSettingsButton();
    void freeingTheArtworkCache();

private:
    // The window is owned here; page is a plain pointer into that window's item tree and is valid
    // only while the window lives.
    struct Shown
    {
        std::unique_ptr<QQuickWindow> window;
        QQuickItem *page = nullptr;
        // Searches only under the page, not the whole window, so it cannot find the rows of an
        // open popup.
        QQuickItem *item(const char *name) const { return itemNamed(page, QLatin1String(name)); }
    };

    // Opens the QML file of that name from the settings folder; page stays null if the window
    // could not be opened or holds no item of that objectName.
    std::unique_ptr<Shown> show(const QString &page);
    static void click(QQuickWindow *window, QQuickItem *item) { ScreenFixture::click(window, item); }
    static QColor themeColour(QObject *context, const char *name) { return ScreenFixture::themeColour(context, name); }
    // The texts the page shows below its title (the title included), top to bottom, without symbols.
    static QStringList texts(QQuickItem *page);
    // Counts the visible divider items under the page, matched by the QML type's class name
    // prefix.
    static int dividers(QQuickItem *page);
    static void save(QQuickWindow *window, const QString &name) { ScreenFixture::save(window, name); }

    // The desktop's preference, as "Sistema" follows it.
    void setDesktopDark(bool dark);

    // Serves the artwork picture in freeingTheArtworkCache.
    FakeHttpServer m_service;
    // Holds the empty audio files that the "songs" rows of pages bookmark.
    QTemporaryDir m_folder;
    // The private bus that the portal process and the application's desktop connection share.
    PrivateSessionBus m_bus;
    std::unique_ptr<SettingsPortalProcess> m_portal;
    ScreenFixture m_screens;
    // Set from the reference that m_screens.start returns, and used by every test to reach
    // defaults, settings, history and library.
    ZeduZizuzApp *m_app = nullptr;
};

// The order matters: the bus must exist before the portal joins it, and the portal must already be
// answering before the application starts and reads the desktop preference.
void tst_PreferencePages::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    // Called before the application starts.
    ScreenFixture::closeServices();

    QVERIFY2(!m_bus.address().isEmpty(), "dbus-daemon did not start");
    // The portal starts with "2", the value setDesktopDark(false) sends, so the desktop begins by
    // preferring light.
    m_portal = std::make_unique<SettingsPortalProcess>(m_bus.address(), QStringLiteral("2"));
    QVERIFY(m_portal->isRunning());
    ZeduZizuzApp::Platform platform;
    // The connection is named "desktop" so cleanupTestCase can close it by that name.
    platform.desktopBus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("desktop"));
    QVERIFY(platform.desktopBus->isConnected());
    m_app = &m_screens.start(std::move(platform));
    // Waits up to 10 seconds for the application's first read of the desktop preference, so no
    // test runs before the startup read has completed.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_portal->reads(), 1, 10000);
}

// Stops the application before closing its bus connection and ending the portal it still talks to.
void tst_PreferencePages::cleanupTestCase()
{
    m_screens.stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    m_portal.reset();
}

void tst_PreferencePages::setDesktopDark(bool dark)
{
    // "1" makes the portal report a dark desktop and "2" a light one; fails the calling test if
    // the portal does not take the change.
    QVERIFY(m_portal->change(dark ? QStringLiteral("1") : QStringLiteral("2")));
}

// Runs before every test function and every data row, so no stored setting, history or bookmark
// carries over from one row to the next.
void tst_PreferencePages::init()
{
    for (const QString &key : settingKeys)
        m_app->defaults().remove(key);
    m_app->history()->clear();
    // With the bookmarks gone, restore leaves the library with no tracks, which the "empty"
    // storage row shows as "0".
    m_app->defaults().remove(SettingKeys::localBookmarks.name);
    m_app->library()->restore();
}

std::unique_ptr<tst_PreferencePages::Shown> tst_PreferencePages::show(const QString &page)
{
    auto shown = std::make_unique<Shown>();
    // For example, "AudioPage" becomes qrc:/qt/qml/ZeduZizuz/settings/AudioPage.qml, passed in as
    // the window's `page` property.
    const QUrl url(QStringLiteral("qrc:/qt/qml/ZeduZizuz/settings/") + page + QStringLiteral(".qml"));
    shown->window = m_screens.open(pageWindow, {{QStringLiteral("page"), url}}, QStringLiteral("PreferencePage.qml"));
    if (shown->window)
        shown->page = shown->window->findChild<QQuickItem *>(page);
    return shown;
}

// Takes only Text items that are visible, not fully transparent, visible through every ancestor up
// to the page, not empty and not drawn in the icon font.
QStringList tst_PreferencePages::texts(QQuickItem *page)
{
    struct Placed
    {
        QPointF at;
        QString text;
    };
    QList<Placed> placed;
    const QList<QQuickItem *> items = itemsUnder(page);
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickText") || !item->isVisible() || item->opacity() == 0)
            continue;
        // Hidden with an ancestor, or drawn by the icon font.
        bool shown = true;
        for (QQuickItem *up = item; up && up != page; up = up->parentItem())
            shown = shown && up->isVisible();
        const QString text = item->property("text").toString();
        if (!shown || text.isEmpty() || item->property("font").value<QFont>().family() == QLatin1String("Material Icons"))
            continue;
        // Each text is placed by the scene position of its left edge at half its height, so texts
        // on one row compare by x.
        placed.append({item->mapToScene(QPointF(0, item->height() / 2)), text});
    }
    // Positions whose y values differ by less than 4 pixels count as one row and sort left to
    // right; otherwise the upper one comes first. For example, y 100 and 102.5 share a row, while
    // y 100 and 105 do not.
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return qFuzzyCompare(a.at.y(), b.at.y()) || std::abs(a.at.y() - b.at.y()) < 4 ? a.at.x() < b.at.x()
                                                                                   : a.at.y() < b.at.y();
    });
    QStringList list;
    for (const Placed &entry : placed)
        list.append(entry.text);
    // Everything sorted above the page's header title is cut off, so the list starts at the title.
    const QString title = itemNamed(page, QStringLiteral("headerTitle"))->property("text").toString();
    return list.mid(list.indexOf(title));
}

int tst_PreferencePages::dividers(QQuickItem *page)
{
    const QList<QQuickItem *> items = itemsUnder(page);
    return int(std::count_if(items.begin(), items.end(), [](QQuickItem *item) {
        // A QML type's class name carries a generated suffix, so only its prefix is compared.
        return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("SettingsDivider"))
               && item->isVisible();
    }));
}

// One row per page and state, with `dark` as the scheme the application is expected to be in,
// `shown` as the texts returned by texts(), and the number of visible dividers.
void tst_PreferencePages::pages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("dividerCount");

    const QString audioTitle = QStringLiteral("Reproductor y audio");
    const QString wifi = QStringLiteral("Máxima calidad solo con Wi\u2011Fi");
    const QString download = QStringLiteral("Descargar solo con Wi\u2011Fi");
    const QStringList privacy{"Privacidad",
                              "HISTORIAL",
                              "Pausar historial de reproducción",
                              "Borrar historial de reproducción",
                              "Pausar historial de búsqueda",
                              "Borrar historial de búsqueda",
                              "OTROS",
                              "Impedir capturas de la ventana",
                              "No disponible en este escritorio"};
    // Each page except the appearance page is checked once in each scheme.
    for (const bool dark : {true, false}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("audio default %s", scheme)
            << "AudioPage" << "default" << dark
            << QStringList{audioTitle, "CALIDAD DE AUDIO", "Calidad", "Automática · Recomendada", wifi,
                           "Normalización de audio", "Fundido cruzado", "Desactivado", download}
            << 4;
        QTest::addRow("audio stored %s", scheme)
            << "AudioPage" << "stored" << dark
            << QStringList{audioTitle, "CALIDAD DE AUDIO", "Calidad", "Alta · 320 kbps", wifi,
                           "Normalización de audio", "Fundido cruzado", "20 s", download}
            << 4;
        // The slider's far end.
        QTest::addRow("audio crossfade at its end %s", scheme)
            << "AudioPage" << "crossfadeEnd" << dark
            << QStringList{audioTitle, "CALIDAD DE AUDIO", "Calidad", "Automática · Recomendada", wifi,
                           "Normalización de audio", "Fundido cruzado", "12 s", download}
            << 4;
        // With a stored quality the page does not know, no quality label is drawn under "Calidad",
        // and the stored 7 seconds shows as "7 s".
        QTest::addRow("audio unknown quality %s", scheme)
            << "AudioPage" << "unknownQuality" << dark
            << QStringList{audioTitle, "CALIDAD DE AUDIO", "Calidad", wifi, "Normalización de audio",
                           "Fundido cruzado", "7 s", download}
            << 4;
        // The menu is opened, the "Normal" row is clicked, and the closed page then shows the new
        // choice.
        QTest::addRow("audio menu open %s", scheme)
            << "AudioPage" << "menu" << dark
            << QStringList{audioTitle, "CALIDAD DE AUDIO", "Calidad", "Normal · 160 kbps", wifi,
                           "Normalización de audio", "Fundido cruzado", "Desactivado", download}
            << 4;
        QTest::addRow("notifications with the settings program %s", scheme)
            << "NotificationsPage" << "withSystemSettings" << dark
            << QStringList{"Notificaciones", "ZEDUZIZUZ", "Controles de reproducción",
                           "Avisar cuando exista una actualización", "Abrir ajustes del sistema"}
            << 2;
        // With no settings program on PATH, the button and one of the two dividers are gone.
        QTest::addRow("notifications without it %s", scheme)
            << "NotificationsPage" << "withoutSystemSettings" << dark
            << QStringList{"Notificaciones", "ZEDUZIZUZ", "Controles de reproducción",
                           "Avisar cuando exista una actualización"}
            << 1;
        QTest::addRow("privacy default %s", scheme) << "PrivacyPage" << "default" << dark << privacy << 3;
        QTest::addRow("privacy paused %s", scheme) << "PrivacyPage" << "paused" << dark << privacy << 3;
        // On a desktop that can keep the window out of capture, switched on.
        QTest::addRow("privacy capture blocked %s", scheme)
            << "PrivacyPage" << "captureBlocked" << dark << privacy.mid(0, privacy.size() - 1) << 3;
        QTest::addRow("storage empty %s", scheme)
            << "StoragePage" << "empty" << dark
            << QStringList{"Almacenamiento", "ESPACIO USADO", "Canciones locales", "0", "Liberar caché de portadas"}
            << 1;
        QTest::addRow("storage with songs %s", scheme)
            << "StoragePage" << "songs" << dark
            << QStringList{"Almacenamiento", "ESPACIO USADO", "Canciones locales", "3", "Liberar caché de portadas"}
            << 1;
    }
    // Here `dark` is the scheme the theme should give, not a row choice: an unknown stored theme
    // is expected to give a dark window.
    const QStringList appearance{"Apariencia", "TEMA", "Claro", "Oscuro", "Sistema"};
    QTest::addRow("appearance Oscuro") << "AppearancePage" << "Oscuro" << true << appearance << 2;
    QTest::addRow("appearance Claro") << "AppearancePage" << "Claro" << false << appearance << 2;
    QTest::addRow("appearance unknown") << "AppearancePage" << "unknown" << true << appearance << 2;
    // The desktop's preference is the scheme's.
    QTest::addRow("appearance Sistema, desktop dark") << "AppearancePage" << "Sistema" << true << appearance << 2;
    QTest::addRow("appearance Sistema, desktop light") << "AppearancePage" << "Sistema" << false << appearance << 2;
}

void tst_PreferencePages::pages()
{
    QFETCH(QString, page);
    QFETCH(QString, state);
    QFETCH(bool, dark);
    QFETCH(QStringList, shown);
    QFETCH(int, dividerCount);

    // Must be followed in this order: desktop preference, then theme, then the scheme check, then
    // the page-specific state, and only then the page itself, so the page opens on the final
    // state.
    Defaults &defaults = m_app->defaults();
    const bool followsDesktop = state == QLatin1String("Sistema");
    if (followsDesktop)
        setDesktopDark(dark);
    // The "unknown" row stores a theme name that is not one of the page's three choices.
    if (page == QLatin1String("AppearancePage")) {
        if (state != QLatin1String("unknown"))
            defaults.setString(QStringLiteral("theme"), state);
        else
            defaults.setString(QStringLiteral("theme"), QStringLiteral("Azul"));
    } else if (!dark) {
        defaults.setString(QStringLiteral("theme"), QStringLiteral("Claro"));
    }
    // A theme of the user's own applies at once; the desktop's change comes over the bus.
    if (followsDesktop)
        SETTLE_COMPARE_WITH_TIMEOUT(m_app->isDark(), dark, 10000);
    else
        QCOMPARE(m_app->isDark(), dark);

    // A settings program that exits at once, reachable only when its folder is put on PATH.
    QTemporaryDir bin;
    QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexit 0\n");
    program.close();
    QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
    // Only the "withSystemSettings" row can find the program; every other row gets a PATH with no
    // programs, so the page hides its system settings button.
    const EnvironmentOverride path("PATH", state == QLatin1String("withSystemSettings") ? bin.path().toUtf8()
                                                                                          : QByteArray("/nonexistent"));

    // "stored" saves a crossfade of 20, above the slider's end of 12, so the label shows "20 s"
    // while the slider sits at its end.
    if (state == QLatin1String("stored")) {
        defaults.setString(QStringLiteral("audioQuality"), QStringLiteral("Alta"));
        defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), 20);
        defaults.setBool(QStringLiteral("maximumQualityWiFiOnly"), false);
        defaults.setBool(QStringLiteral("downloadOnlyWiFi"), true);
    } else if (state == QLatin1String("crossfadeEnd")) {
        defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), 12);
    } else if (state == QLatin1String("unknownQuality")) {
        defaults.setString(QStringLiteral("audioQuality"), QStringLiteral("X"));
        defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), 7);
    } else if (state == QLatin1String("paused")) {
        defaults.setBool(QStringLiteral("pauseListenHistory"), true);
        defaults.setBool(QStringLiteral("pauseSearchHistory"), true);
        // An earlier "on" from another desktop: shown off, since nothing here honours it.
        defaults.setBool(QStringLiteral("disableScreenshots"), true);
    } else if (state == QLatin1String("songs")) {
        QList<QByteArray> bookmarks;
        // Empty files are enough: the library is expected to count all three bookmarks as tracks.
        for (const char *name : {"uno.mp3", "dos.flac", "tres.m4a"}) {
            const QString file = m_folder.filePath(QLatin1String(name));
            QFile audio(file);
            QVERIFY(audio.open(QIODevice::WriteOnly));
            // Bookmarks are stored as the UTF-8 bytes of each file's path.
            bookmarks.append(file.toUtf8());
        }
        defaults.setBytesList(SettingKeys::localBookmarks.name, bookmarks);
        m_app->library()->restore();
        QCOMPARE(m_app->library()->tracks().size(), 3);
    }

    // Outlives the page that is handed it.
    AbleGuard ableGuard;
    // Declared before the window, so it is destroyed after the page that is handed a pointer to
    // it.
    WindowPrivacyShield ableShield(defaults, ableGuard);
    const auto window = show(page);
    QVERIFY(window->window);
    QVERIFY(window->page);
    QVERIFY(QTest::qWaitForWindowExposed(window->window.get()));
    // Waits until the StackView's push has ended, so items are at their final positions before
    // texts or clicks read them.
    SETTLE_VERIFY(!window->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());

    // The page's own controller is handed the shield that wraps AbleGuard, which enables the
    // switch.
    if (state == QLatin1String("captureBlocked")) {
        auto *privacy = window->page->findChild<PrivacySettingsController *>();
        QVERIFY(privacy);
        ableShield.setWindow(window->window.get());
        privacy->setShield(&ableShield);
        QQuickItem *capture = window->item("captureSwitch");
        // The switch may enable only after the shield is attached, so this waits rather than
        // reading once.
        SETTLE_VERIFY(capture->isEnabled());
        QVERIFY(!capture->property("checked").toBool());
        click(window->window.get(), capture);
        QCOMPARE(defaults.boolValue(QStringLiteral("disableScreenshots")), std::optional(true));
        QVERIFY(capture->property("checked").toBool());
        // The window itself is kept out of capture, once.
        SETTLE_COMPARE(ableGuard.requests.size(), 1);
        QCOMPARE(ableGuard.requests.first(), std::make_pair(static_cast<QWindow *>(window->window.get()), true));
        // On, the switch is drawn in full and its track in the theme's orange.
        QCOMPARE(capture->opacity(), 1.0);
        QQuickItem *track = capture->property("indicator").value<QQuickItem *>();
        QCOMPARE(track->property("color").value<QColor>().rgba(), themeColour(window->window.get(), "orange").rgba());
        QVERIFY(!itemNamed(capture, QStringLiteral("switchDetail"))->isVisible());
    }

    // The menu's rows are only reachable from the scene's top item, so the walk climbs past the
    // content item before searching.
    if (state == QLatin1String("menu")) {
        QQuickItem *menu = window->item("pickerMenu");
        click(window->window.get(), menu);
        SETTLE_VERIFY(menu->property("popup").value<QObject *>()->property("opened").toBool());
        // The menu's rows are drawn in the window's overlay, beside the page.
        QQuickItem *root = window->window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        // Four slots in menu order; the count must match the number of entries the menu draws.
        QStringList rows(4);
        QList<bool> checked(4);
        for (QQuickItem *item : itemsUnder(root)) {
            if (item->objectName().startsWith(QLatin1String("pickerEntry"))) {
                // The index is the part of the name after the 11 letters of "pickerEntry"; for
                // example "pickerEntry1" gives row 1.
                const int row = item->objectName().mid(11).toInt();
                rows[row] = item->property("text").toString();
                // The check mark is kept in the layout and hidden by opacity, so opacity is what
                // is read.
                checked[row] = itemNamed(item, QStringLiteral("pickerCheck"))->opacity() > 0;
            }
        }
        // The stored choice (none: "Automática") carries the check mark.
        QCOMPARE(checked, (QList<bool>{false, false, false, true}));
        QQuickItem *normal = itemNamed(root, QStringLiteral("pickerEntry1"));
        QCOMPARE(rows, (QStringList{"Ahorro de datos · 96 kbps", "Normal · 160 kbps", "Alta · 320 kbps",
                                    "Automática · Recomendada"}));
        // Saved while the menu is open so the picture shows its rows; other states are saved below
        // instead.
        save(window->window.get(), QStringLiteral("%1-%2-%3").arg(page, state, dark ? "dark" : "light"));
        click(window->window.get(), normal);
        // Clicking "Normal" must store its key, not its label, and then close the popup.
        SETTLE_COMPARE(m_app->settings()->audioQuality(), QStringLiteral("Normal"));
        SETTLE_VERIFY(!menu->property("popup").value<QObject *>()->property("visible").toBool());
    }

    if (state != QLatin1String("menu"))
        save(window->window.get(), QStringLiteral("%1-%2-%3").arg(page, state, dark ? "dark" : "light"));
    // Compared after the saves, so a failing row still leaves its picture behind.
    QCOMPARE(texts(window->page), shown);
    QCOMPARE(dividers(window->page), dividerCount);

    // Colours from the theme: orange section titles, the muted crossfade value, orange and red buttons.
    QList<QQuickItem *> items = itemsUnder(window->page);
    // Keeps only the section titles; at least one must exist, or the colour loop below would check
    // nothing.
    items.removeIf([](QQuickItem *item) { return item->objectName() != QLatin1String("groupTitle"); });
    QVERIFY(!items.isEmpty());
    for (QQuickItem *title : items)
        QCOMPARE(title->property("color").value<QColor>().rgba(), themeColour(window->window.get(), "orange").rgba());
    if (page == QLatin1String("AudioPage")) {
        QCOMPARE(window->item("crossfadeValue")->property("color").value<QColor>().rgba(), themeColour(window->window.get(), "muted").rgba());
        QQuickItem *slider = window->item("crossfadeSlider");
        const double stored = m_app->settings()->audioCrossfadeSeconds();
        // The slider shows the stored value clamped to 0..12: for example, 20 shows at 12, 7 shows
        // at 7 and the default 0 shows at 0.
        QCOMPARE(slider->property("value").toDouble(), std::clamp(stored, 0.0, 12.0));
        if (state == QLatin1String("crossfadeEnd")) {
            // The handle at the track's far end.
            QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
            // At the far end, the handle's right edge meets the slider's width minus its right
            // padding.
            QCOMPARE(handle->x() + handle->width(), slider->width() - slider->property("rightPadding").toReal());
        }
    }
    if (page == QLatin1String("PrivacyPage")) {
        QCOMPARE(window->item("clearListenButton")->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>().rgba(),
                 themeColour(window->window.get(), "red").rgba());
        // Both pause switches follow what is stored and are checked only in the "paused" row.
        QCOMPARE(window->item("pauseListenSwitch")->property("checked").toBool(), state == QLatin1String("paused"));
        QCOMPARE(window->item("pauseSearchSwitch")->property("checked").toBool(), state == QLatin1String("paused"));
        // Even with disableScreenshots stored on in the "paused" row, the switch is checked only
        // where a working shield is attached.
        QCOMPARE(window->item("captureSwitch")->property("checked").toBool(), state == QLatin1String("captureBlocked"));
    }
    if (page == QLatin1String("NotificationsPage")) {
        // With nothing stored, both notification switches start on.
        QVERIFY(window->item("playbackNotificationsSwitch")->property("checked").toBool());
        QVERIFY(window->item("updateNotificationsSwitch")->property("checked").toBool());
        if (state == QLatin1String("withSystemSettings"))
            QCOMPARE(window->item("systemSettingsButton")->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>().rgba(),
                     themeColour(window->window.get(), "orange").rgba());
    }
    if (page == QLatin1String("AppearancePage")) {
        for (const QString &choice : {QStringLiteral("Claro"), QStringLiteral("Oscuro"), QStringLiteral("Sistema")}) {
            QQuickItem *row = itemNamed(window->page, QStringLiteral("themeRow") + choice);
            QVERIFY(row);
            const QString mark = itemNamed(row, QStringLiteral("themeMark"))->property("name").toString();
            // Only the stored choice shows a filled mark; the "unknown" row matches no choice, so
            // every row shows the empty circle.
            QCOMPARE(mark, choice == state ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"));
        }
    }
}

// Each row stores a quality and crossfade the page cannot show as they are, and gives the label
// the page should draw for them.
void tst_PreferencePages::openingTheAudioPageWritesNothing_data()
{
    QTest::addColumn<QString>("quality");
    QTest::addColumn<double>("crossfade");
    QTest::addColumn<QString>("label");
    QTest::newRow("Alta, 20") << "Alta" << 20.0 << "20 s";
    QTest::newRow("X, 20") << "X" << 20.0 << "20 s";
    QTest::newRow("Alta, -3") << "Alta" << -3.0 << "-3 s";
    // The label shows whole seconds, so 2.5 is shown as "2 s"; a negative value such as -3 is
    // shown as "-3 s" while the slider sits at 0.
    QTest::newRow("X, 2.5") << "X" << 2.5 << "2 s";
}

void tst_PreferencePages::openingTheAudioPageWritesNothing()
{
    QFETCH(QString, quality);
    QFETCH(double, crossfade);
    QFETCH(QString, label);
    Defaults &defaults = m_app->defaults();
    defaults.setString(QStringLiteral("audioQuality"), quality);
    defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), crossfade);
    // Started after the values are written, so it counts only writes made while the page opens.
    QSignalSpy writes(&defaults, &Defaults::changed);

    const auto shown = show(QStringLiteral("AudioPage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    // The slider shows the nearest value it can; the stored one stays, and the label tells it.
    QCOMPARE(shown->item("crossfadeSlider")->property("value").toDouble(), std::clamp(crossfade, 0.0, 12.0));
    QCOMPARE(shown->item("crossfadeValue")->property("text").toString(), label);
    // "Alta" is the third entry of the menu, index 2; "X" matches no entry, giving -1.
    QCOMPARE(shown->item("pickerMenu")->property("currentIndex").toInt(), quality == QLatin1String("Alta") ? 2 : -1);
    // Lets queued events run first, so a deferred write would be counted before the check.
    QTest::qWait(0);
    QCOMPARE(writes.size(), 0);
    QCOMPARE(defaults.stringValue(QStringLiteral("audioQuality")), std::optional(quality));
    QCOMPARE(defaults.doubleValue(QStringLiteral("audioCrossfadeSeconds")), std::optional(crossfade));
    // Opening the page must not store the defaults it shows for keys that are still absent.
    QVERIFY(!defaults.contains(QStringLiteral("maximumQualityWiFiOnly")));
    QVERIFY(!defaults.contains(QStringLiteral("audioNormalization")));
    QVERIFY(!defaults.contains(QStringLiteral("downloadOnlyWiFi")));
}

// Each control is clicked once from its default, and the test then checks that the stored value
// changed and the control shows it.
void tst_PreferencePages::audioControlsStoreTheUsersChange()
{
    const auto shown = show(QStringLiteral("AudioPage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    Settings &settings = *m_app->settings();

    // Defaults shown: both Wi-Fi rules, normalization on, downloads anywhere.
    QVERIFY(shown->item("wifiOnlySwitch")->property("checked").toBool());
    QVERIFY(shown->item("normalizationSwitch")->property("checked").toBool());
    QVERIFY(!shown->item("downloadWiFiSwitch")->property("checked").toBool());
    // Each switch click stores the opposite of the default it was showing.
    click(shown->window.get(), shown->item("wifiOnlySwitch"));
    QCOMPARE(m_app->defaults().boolValue(QStringLiteral("maximumQualityWiFiOnly")), std::optional(false));
    click(shown->window.get(), shown->item("normalizationSwitch"));
    QCOMPARE(m_app->defaults().boolValue(QStringLiteral("audioNormalization")), std::optional(false));
    click(shown->window.get(), shown->item("downloadWiFiSwitch"));
    QVERIFY(settings.downloadOnlyWiFi());
    QVERIFY(shown->item("downloadWiFiSwitch")->property("checked").toBool());

    // The slider's far end stores 12, a whole number, and the label follows.
    QQuickItem *slider = shown->item("crossfadeSlider");
    // One pixel inside the right edge, so the click still lands on the slider.
    const QPoint end = slider->mapToScene(QPointF(slider->width() - 1, slider->height() / 2)).toPoint();
    QTest::mouseClick(shown->window.get(), Qt::LeftButton, {}, end);
    QCOMPARE(m_app->defaults().doubleValue(QStringLiteral("audioCrossfadeSeconds")), std::optional(12.0));
    QCOMPARE(shown->item("crossfadeValue")->property("text").toString(), QStringLiteral("12 s"));
    // A point a third of the way in stores a whole step, never a fraction.
    const QPoint third = slider->mapToScene(QPointF(slider->width() * 0.37, slider->height() / 2)).toPoint();
    QTest::mouseClick(shown->window.get(), Qt::LeftButton, {}, third);
    const double stored = settings.audioCrossfadeSeconds();
    // The slider moves in whole steps, so any stored value must equal its own rounding.
    QCOMPARE(stored, std::round(stored));
    QVERIFY(stored > 0 && stored < 12);
    // The label shows whole seconds as an integer followed by " s".
    QCOMPARE(shown->item("crossfadeValue")->property("text").toString(), QString::number(int(stored)) + QStringLiteral(" s"));
    // The far start stores 0: "Desactivado".
    const QPoint start = slider->mapToScene(QPointF(0, slider->height() / 2)).toPoint();
    QTest::mouseClick(shown->window.get(), Qt::LeftButton, {}, start);
    QCOMPARE(settings.audioCrossfadeSeconds(), 0.0);
    QCOMPARE(shown->item("crossfadeValue")->property("text").toString(), QStringLiteral("Desactivado"));
}

// The desktop is set to light first, so the application's dark state on opening must come from the
// theme default, not from the desktop.
void tst_PreferencePages::themeRowsSwitchTheWindowAtOnce()
{
    setDesktopDark(false);
    const auto shown = show(QStringLiteral("AppearancePage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    QVERIFY(m_app->isDark());
    // Created after the page opens, so only the three row clicks below are counted.
    QSignalSpy writes(&m_app->defaults(), &Defaults::changed);
    QCOMPARE(writes.size(), 0);

    click(shown->window.get(), shown->item("themeRowClaro"));
    QCOMPARE(m_app->settings()->theme(), QStringLiteral("Claro"));
    QVERIFY(!m_app->isDark());
    QCOMPARE(shown->window->property("color").value<QColor>().rgba(), themeColour(shown->window.get(), "background").rgba());
    // Pixel (2, 2) lies on the window's background; the macro retries until a rendered frame shows
    // the new colour.
    ZZ_TRY_COMPARE(shown->window->grabWindow().pixelColor(2, 2), themeColour(shown->window.get(), "background").rgba());

    click(shown->window.get(), shown->item("themeRowOscuro"));
    QCOMPARE(m_app->settings()->theme(), QStringLiteral("Oscuro"));
    QVERIFY(m_app->isDark());

    // The desktop prefers light.
    click(shown->window.get(), shown->item("themeRowSistema"));
    QCOMPARE(m_app->settings()->theme(), QStringLiteral("Sistema"));
    // The desktop's scheme arrives over the bus, so this waits up to 10 seconds.
    SETTLE_VERIFY_WITH_TIMEOUT(!m_app->isDark(), 10000);
    ZZ_TRY_COMPARE(shown->window->grabWindow().pixelColor(2, 2), themeColour(shown->window.get(), "background").rgba());
    QCOMPARE(itemNamed(shown->item("themeRowSistema"), QStringLiteral("themeMark"))->property("name").toString(),
             QStringLiteral("largecircle.fill.circle"));
    // One write per clicked row: Claro, Oscuro and Sistema.
    QCOMPARE(writes.size(), 3);
}

// Uses the application's own shield, which does not report capture exclusion here, so the switch
// stays disabled.
void tst_PreferencePages::captureSwitchUnavailableOnLinux()
{
    const auto shown = show(QStringLiteral("PrivacyPage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    QQuickItem *capture = shown->item("captureSwitch");
    QVERIFY(!capture->isEnabled());
    QSignalSpy writes(&m_app->defaults(), &Defaults::changed);
    // Both a click and the space key are tried, so neither mouse nor keyboard can toggle the
    // disabled switch.
    click(shown->window.get(), capture);
    QTest::keyClick(shown->window.get(), Qt::Key_Space);
    QCOMPARE(writes.size(), 0);
    // Not even a false value may be stored.
    QVERIFY(!m_app->defaults().contains(QStringLiteral("disableScreenshots")));
    QVERIFY(!capture->property("checked").toBool());
}

void tst_PreferencePages::privacyButtonsClear()
{
    Track song{.id = QUuid::createUuid(),
               .url = QUrl(QStringLiteral("https://previews.invalid/1.m4a")),
               .title = QStringLiteral("Canción"),
               .artist = QStringLiteral("Artista"),
               .album = QStringLiteral("Álbum")};
    // Recording must add exactly one entry, so the clear below has something to remove.
    m_app->history()->record(song);
    QCOMPARE(m_app->history()->tracks().size(), 1);
    // Search history is stored as a JSON array of strings under its own key.
    m_app->defaults().setString(SettingKeys::searchHistory, QStringLiteral("[\"rock\"]"));

    const auto shown = show(QStringLiteral("PrivacyPage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());

    click(shown->window.get(), shown->item("clearSearchButton"));
    QVERIFY(!m_app->defaults().contains(SettingKeys::searchHistory));
    // Clearing the search history must leave the listening history alone.
    QCOMPARE(m_app->history()->tracks().size(), 1);
    // Again with nothing stored: nothing happens.
    click(shown->window.get(), shown->item("clearSearchButton"));
    QVERIFY(!m_app->defaults().contains(SettingKeys::searchHistory));

    click(shown->window.get(), shown->item("clearListenButton"));
    QVERIFY(m_app->history()->tracks().isEmpty());

    click(shown->window.get(), shown->item("pauseListenSwitch"));
    QVERIFY(m_app->settings()->pauseListenHistory());
    click(shown->window.get(), shown->item("pauseSearchSwitch"));
    QVERIFY(m_app->settings()->pauseSearchHistory());
}

// The button shows only when the settings program is found on PATH.
void tst_PreferencePages::systemSettingsButton_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed") << true;
    QTest::newRow("not installed") << false;
}

void tst_PreferencePages::systemSettingsButton()
{
    QFETCH(bool, installed);
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("arguments.txt"));
    if (installed) {
        QFile program(bin.filePath(QStringLiteral("gnome-control-center")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        // The script writes its arguments to a ".part" file and then renames it, so the file the
        // test waits for only appears with its full content.
        program.write("#!/bin/sh\necho \"$@\" > '" + record.toUtf8() + ".part'\nmv '" + record.toUtf8() + ".part' '"
                      + record.toUtf8() + "'\n");
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
    }
    // The system folders stay on PATH so the script can find mv; the temporary folder comes first
    // so its program is the one found.
    const EnvironmentOverride path("PATH", (bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());

    const auto shown = show(QStringLiteral("NotificationsPage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    QQuickItem *button = shown->item("systemSettingsButton");
    QCOMPARE(button->isVisible(), installed);
    if (!installed)
        return;
    click(shown->window.get(), button);
    // The program runs as a separate process, so this waits up to 10 seconds for its record.
    SETTLE_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The page starts the program with the single argument "notifications".
    QCOMPARE(written.readAll(), QByteArray("notifications\n"));
}

// The picture is fetched through the artwork service so that it lands both in the disk cache and
// in the in-memory cache.
void tst_PreferencePages::freeingTheArtworkCache()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    m_service.route(QStringLiteral("/art/600x600bb.png"),
                    {200, {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"}}, bytes, 0, false});
    const QUrl address(m_service.origin() + QStringLiteral("/art/600x600bb.png"));
    QVERIFY(awaitTask(m_screens.views().artwork()->load(address)));
    const QString folder = Paths::cacheFolder(QStringLiteral("artwork"));
    // The disk cache must hold at least one file before the clear, or the check after it would
    // prove nothing.
    QVERIFY(filesUnder(folder) > 0);

    const auto shown = show(QStringLiteral("StoragePage"));
    QVERIFY(QTest::qWaitForWindowExposed(shown->window.get()));
    SETTLE_VERIFY(!shown->window->findChild<QObject *>(QStringLiteral("stack"))->property("busy").toBool());
    // The count row opens nothing: no chevron.
    QQuickItem *chevron = shown->item("localSongsRow")->findChild<QQuickItem *>(QStringLiteral("rowChevron"));
    QVERIFY(chevron);
    QVERIFY(!chevron->isVisible());
    click(shown->window.get(), shown->item("clearArtworkButton"));
    // Every file under the artwork cache folder is removed, including those in its subfolders.
    QCOMPARE(filesUnder(folder), 0);
    // Pictures already decoded stay shown.
    QVERIFY(m_screens.views().artworkCache().find(address));
}

// Starts a test application set up for the web engine and runs the test functions; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
ZZ_WEBENGINE_TEST_MAIN(tst_PreferencePages)
#include "tst_PreferencePages.moc"
