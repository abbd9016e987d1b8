/*
 * Drives the real application window against a fake backend and a fake catalog HTTP server,
 * checking the sign-in form, the artist onboarding grid, the avatar picker, image avatars and the
 * favourites page, and saving screenshots in both schemes. initTestCase puts both origins and the
 * backend key into the environment before the application starts, routes the artist pictures and
 * the search answer, and waits for the sign-in overlay. The servers can hold a request and release
 * it later, which lets the loading and saving states be checked and pictured. Tests that sign in
 * through the store end with signOut, so the next test again finds the sign-in overlay and a
 * backend without queued replies.
 */
#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "session/AccountOverlay.h"
#include "session/RootTasks.h"
#include "app/ZeduZizuzApp.h"
#include "platform/Defaults.h"
#include "platform/SettingKeys.h"
#include "ui/WindowPrivacyShield.h"
#include "ui/SymbolTable.h"

#include "CatalogReplies.h"
#include "FakeBackend.h"
#include "FakeHttpServer.h"
#include "FastAnimations.h"
#include "ScreenFixture.h"
#include "WebEngineTestMain.h"
#include "Settle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <QCoro/QCoroQml>

// Imports the statically linked QML plugin, so the window's QML types can be created without
// loading a plugin at run time.
Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

namespace {

// The one path the fake catalog answers searches on. Onboarding and the home feed both send their
// queries here, and the tests tell them apart by the request body.
const QString catalogPath = QStringLiteral("/youtubei/v1/search");

// Encodes a 120×120 PNG filled with the colour, with a white 60×60 square in the middle. Each
// artist gets a distinct picture with a visible edge.
QByteArray png(QColor colour)
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(30, 30, 60, 60), Qt::white);
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, so the encoded PNG is what gets returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One catalog artist. id goes into the song subtitle as the artist's channel, and name is the text
// the onboarding card must show.
struct Artist
{
    const char *id;
    const char *name;
    const char *picture; // a path on the fake catalog, or none
};

// Nine artists, one row each, a long name among them and two without a picture.
const Artist artists[] = {
    {"UCmarea00000000000000001", "Marea Alta", "/art/1.png"},
    {"UCcardenal0000000000002", "Los Cardenales del Norte de Sinaloa", "/art/2.png"},
    {"UCzoe0000000000000000003", "Zoé Ríos", nullptr},
    {"UCpaco000000000000000004", "Paco Músico", "/art/4.png"},
    {"UCbrisa00000000000000005", "Banda La Brisa", "/art/5.png"},
    {"UCximena0000000000000006", "Ximena Luz", nullptr},
    {"UCtrio00000000000000007", "Trío Azul", "/art/7.png"},
    {"UCserrano000000000000008", "Corazón Serrano", "/art/8.png"},
    {"UCsol000000000000000009", "Sol de Mayo", "/art/9.png"},
};

// Builds the catalog's search answer with one song row per artist, in array order. For n = 1 the
// video ID is "song0000001", padded to seven digits, and the title is "Canción 1". A picture path
// is prefixed with origin so the application fetches it from the fake catalog. A null picture
// gives an empty thumbnail list, and the card falls back to its placeholder.
QByteArray artistAnswer(const QString &origin)
{
    using namespace CatalogReplies;
    QJsonArray rows;
    int n = 0;
    for (const Artist &artist : artists) {
        const QString video = QStringLiteral("song%1").arg(++n, 7, 10, QLatin1Char('0'));
        rows.append(listItem(songRow(video, QStringLiteral("Canción %1").arg(n),
                                     songSubtitle(QString::fromUtf8(artist.name), QString::fromLatin1(artist.id)),
                                     artist.picture ? QStringList{origin + QLatin1String(artist.picture)}
                                                    : QStringList{})));
    }
    return answerWithRows(rows);
}

// Wraps the answer as a JSON reply. It is rebuilt whenever a test sets the search route again,
// because the picture URLs depend on the catalog's origin.
FakeReply catalogReply(const QString &origin)
{
    return FakeReply::json(artistAnswer(origin));
}

// Items by name through the visual tree.
constexpr auto named = &ScreenFixture::named;

// Alias used on cards and on the avatar to wait until a loaded picture is actually on screen.
constexpr auto pictureShown = &ScreenFixture::pictureShown;

} // namespace

// The sign-in and onboarding overlays of the real window, against a fake backend and catalog on 127.0.0.1:
// pictures for review, and the ways in from a keyboard and a mouse.
class tst_AccountScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void signInScreen_data();
    void signInScreen();
    void overlayKeepsTheTabsOut();
    void windowWhileShielded_data() { ScreenFixture::schemes(); }
    void windowWhileShielded();
    void onboardingScreen_data();
    void onboardingScreen();
    void onboardingSearchFails_data() { ScreenFixture::schemes(); }
    void onboardingSearchFails();
    void newAccountSignsUpOnboardsAndLandsHome();
    void avatarPickerSaving_data();
    void avatarPickerSaving();
    void avatarFromAnAddress_data();
    void avatarFromAnAddress();
    void favouritesFilled_data() { ScreenFixture::schemes(); }
    void favouritesFilled();

private:
    // The first item with that object name anywhere under the window's content, or null when there
    // is none (value(0) on an empty list).
    QQuickItem *item(const QString &name) const { return named(m_window->contentItem(), name).value(0); }
    // The named item's text property, or an empty string when the item is not in the tree.
    QString text(const QString &name) const;
    void click(QQuickItem *item) const { ScreenFixture::click(m_window, item); }
    void type(const QString &text) const { ScreenFixture::typeText(m_window, text); }
    void save(const QString &name) const { ScreenFixture::save(m_window, name); }
    void setDark(bool dark) const { m_screens.setScheme(dark); }
    // Signed in through the store with a profile that is not onboarded, so the onboarding shows anew.
    void signInNotOnboarded();
    // Signs out and waits for the sign-in overlay and for the onboarding screen to be destroyed,
    // then resets the fake backend.
    void signOut();

    // The fake auth and database server. reply queues a canned answer per endpoint, count and
    // requests record the calls, and reset clears both.
    FakeBackend m_backend;
    // The fake catalog. It serves the search answer, the artist pictures and the avatar images,
    // and it can hold a path's requests.
    FakeHttpServer m_catalog;
    // Starts and stops the application, loads the main window, switches the colour scheme and
    // saves screenshots.
    ScreenFixture m_screens;
    // Set from m_screens.start() in initTestCase and used by every test after it.
    ZeduZizuzApp *m_app = nullptr;
    QQuickWindow *m_window = nullptr;
    // The QML object named "rootView". The tests read and set its overlay and tab properties
    // directly.
    QObject *m_root = nullptr;
};

// Runs once for the whole class. The routes and environment are set before start(), so they are in
// place when the application is built.
void tst_AccountScreens::initTestCase()
{
    // The tests wait for where slides and fades end, not for how long they take.
    FastAnimations::install();
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());
    // Hue advances by 40 only for artists with a picture: the seven pictured artists get hues 40,
    // 80, 120, 160, 200, 240 and 280.
    int shade = 0;
    for (const Artist &artist : artists) {
        if (artist.picture)
            m_catalog.route(QLatin1String(artist.picture),
                            {200, {{"Content-Type", "image/png"}}, png(QColor::fromHsv(shade += 40, 160, 150)), 0, false});
    }
    // Routed after the pictures, with the origin known, so the answer points at the picture routes
    // above.
    m_catalog.route(catalogPath, catalogReply(m_catalog.origin()));

    // An empty keychain in memory: the window starts signed out.
    m_app = &m_screens.start();
    // Checks that the backend URL and key took effect. Without a configured backend the sign-in
    // offer that later tests rely on would not show.
    QVERIFY(m_app->backendConfigured());

    QVERIFY(m_window = m_screens.loadMain());
    // Activated so that key clicks and Tab presses reach this window's focused items.
    m_window->requestActivate();
    m_root = m_window->findChild<QObject *>(QStringLiteral("rootView"));
    QVERIFY(m_root);
    // The keychain is empty, so the first overlay must be the sign-in form.
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::SignIn));
}

void tst_AccountScreens::cleanupTestCase()
{
    m_screens.stop();
}

void tst_AccountScreens::init()
{
    // Every test starts in the dark scheme. Data-driven tests then switch to their row's scheme.
    setDark(true);
}

QString tst_AccountScreens::text(const QString &name) const
{
    QQuickItem *found = item(name);
    return found ? found->property("text").toString() : QString();
}

// Queues a session for the password grant and a profile row with no avatar and onboarded false,
// then signs in through the store and waits for it. It returns only once the onboarding layer is
// fully faded in, so callers find the onboarding screen in place.
void tst_AccountScreens::signInNotOnboarded()
{
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-A"), QStringLiteral("ref-A"), QUuid::createUuid(),
                                         QStringLiteral("ana@x.mx")));
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, false));
    QVERIFY(QCoro::waitFor(m_app->account()->signIn(QStringLiteral("ana@x.mx"), QStringLiteral("secreto"))));
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::Onboarding));
    SETTLE_COMPARE(item(QStringLiteral("onboardingLayer"))->opacity(), 1.0);
}

void tst_AccountScreens::signOut()
{
    // Waiting for the SignIn overlay first ensures the window has reacted before the backend's
    // state is dropped.
    m_app->account()->signOut();
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::SignIn));
    // Gone, so that the next onboarding is a new presentation.
    SETTLE_VERIFY(!item(QStringLiteral("ArtistOnboardingScreen")));
    // Reset after signing out, so the next test's request counts start from zero.
    m_backend.reset();
}

void tst_AccountScreens::signInScreen_data()
{
    ScreenFixture::schemes();
}

void tst_AccountScreens::signInScreen()
{
    QFETCH(bool, dark);
    setDark(dark);
    // Clears earlier replies and counts, so the one-request checks below count only this test's
    // calls.
    m_backend.reset();
    // Each presentation starts from an empty form.
    m_root->setProperty("overlay", int(AccountOverlay::None));
    SETTLE_VERIFY(!item(QStringLiteral("AuthScreen")));
    // Showing the overlay again creates a fresh AuthScreen with empty fields.
    m_root->setProperty("overlay", int(AccountOverlay::SignIn));
    SETTLE_COMPARE(item(QStringLiteral("signInLayer"))->opacity(), 1.0);
    QQuickItem *screen = item(QStringLiteral("AuthScreen"));
    QVERIFY(screen);
    QCOMPARE(screen->size(), QSizeF(390, 560));
    // The column is 338 of the screen's 390 px wide, leaving 52 px outside it.
    QCOMPARE(item(QStringLiteral("authColumn"))->width(), 338.0);

    QCOMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Iniciar sesión"));
    QCOMPARE(text(QStringLiteral("authSubtitle")), QStringLiteral("Tu música continúa contigo"));
    QCOMPARE(item(QStringLiteral("emailField"))->property("placeholderText").toString(),
             QStringLiteral("Correo electrónico"));
    QCOMPARE(item(QStringLiteral("passwordField"))->property("placeholderText").toString(),
             QStringLiteral("Contraseña"));
    QCOMPARE(item(QStringLiteral("submitButton"))->property("text").toString(), QStringLiteral("Entrar"));
    QCOMPARE(item(QStringLiteral("modeSwitch"))->property("text").toString(), QStringLiteral("Crear cuenta nueva"));
    // With both fields empty, the submit button starts disabled.
    QVERIFY(!item(QStringLiteral("submitButton"))->isEnabled());
    QVERIFY(!item(QStringLiteral("authMessage"))->isVisible());
    save(QStringLiteral("AuthScreen-signIn") + ScreenFixture::schemeSuffix(dark));
    // Disabled, "Entrar" still reads: a faded orange was 1.66:1 in the dark.
    {
        // Takes the highest contrast found within the button in a grab of the whole window, and
        // requires at least 3:1.
        const double disabled = ScreenFixture::strongestContrast(m_window->grabWindow(), item(QStringLiteral("submitButton")));
        QVERIFY2(disabled >= 3, qPrintable(QString::number(disabled)));
    }

    // Typed from the keyboard into each field.
    QQuickItem *email = item(QStringLiteral("emailField"));
    QQuickItem *password = item(QStringLiteral("passwordField"));
    // A click gives the field focus, and typing then goes through the window's key events.
    click(email);
    SETTLE_VERIFY(email->hasActiveFocus());
    type(QStringLiteral("ana@x.mx"));
    click(password);
    SETTLE_VERIFY(password->hasActiveFocus());
    type(QStringLiteral("secreto1"));
    QCOMPARE(email->property("text").toString(), QStringLiteral("ana@x.mx"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));
    // Both fields are filled, which enables the submit button.
    QVERIFY(item(QStringLiteral("submitButton"))->isEnabled());

    // Masked, the text is hidden; whatever it shows, input methods may neither learn nor predict it.
    QVERIFY(password->property("displayText").toString() != QStringLiteral("secreto1"));
    // Re-queries the field's input method hints on each call, so the checks after the toggle see
    // the new state.
    const auto hints = [password] { return Qt::InputMethodHints(password->inputMethodQuery(Qt::ImHints).toInt()); };
    for (const Qt::InputMethodHint hint : {Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase,
                                           Qt::ImhHiddenText})
        QVERIFY2(hints().testFlag(hint), qPrintable(QString::number(hint, 16)));
    QCOMPARE(item(QStringLiteral("eyeSymbol"))->property("text").toString(), SymbolTable::lookup(QStringLiteral("eye.fill")));
    // The eye button reveals the password without changing its text, and swaps the symbol to the
    // slashed eye.
    click(item(QStringLiteral("eyeButton")));
    SETTLE_COMPARE(password->property("displayText").toString(), QStringLiteral("secreto1"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));
    QCOMPARE(item(QStringLiteral("eyeSymbol"))->property("text").toString(),
             SymbolTable::lookup(QStringLiteral("eye.slash.fill")));
    // While the password shows, ImhHiddenText is left out of the check, but the other three hints
    // must stay.
    for (const Qt::InputMethodHint hint : {Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase})
        QVERIFY2(hints().testFlag(hint), qPrintable(QString::number(hint, 16)));
    save(QStringLiteral("AuthScreen-passwordShown") + ScreenFixture::schemeSuffix(dark));
    click(item(QStringLiteral("eyeButton")));
    // A second press masks the password again.
    SETTLE_VERIFY(password->property("displayText").toString() != QStringLiteral("secreto1"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));

    // Return in either field starts nothing; the button's press is the first request the backend sees.
    for (QQuickItem *field : {email, password}) {
        click(field);
        SETTLE_VERIFY(field->hasActiveFocus());
        // Both the main Return key and the keypad Enter are pressed in each field.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::keyClick(m_window, Qt::Key_Enter);
    }
    // The refusal is queued before the press. Holding its path keeps the request unanswered, so
    // the loading state can be checked and pictured.
    m_backend.reply(FakeBackend::passwordGrant, FakeBackend::error(400, QStringLiteral("error_description"),
                                                                   QStringLiteral("Invalid login credentials")));
    m_backend.server().hold(FakeBackend::passwordGrant.path);
    click(item(QStringLiteral("submitButton")));
    SETTLE_VERIFY(m_app->account()->loading());
    // Only the submit button turns off while loading.
    SETTLE_VERIFY(!item(QStringLiteral("submitButton"))->isEnabled());
    // The rest of the form stays usable while the call runs.
    QVERIFY(email->isEnabled() && password->isEnabled() && item(QStringLiteral("modeSwitch"))->isEnabled());
    save(QStringLiteral("AuthScreen-loading") + ScreenFixture::schemeSuffix(dark));
    // Releasing lets the held 400 reply through, and the form then shows the matching message.
    m_backend.server().release(FakeBackend::passwordGrant.path);
    SETTLE_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authMessage"))->isVisible(), 10000);
    QCOMPARE(text(QStringLiteral("authMessage")), QStringLiteral("Correo o contraseña incorrectos."));
    // Exactly one request so far, which proves the Return and Enter presses sent nothing.
    QCOMPARE(m_backend.requests().size(), 1);
    QCOMPARE(m_backend.count(FakeBackend::passwordGrant), 1);
    QVERIFY(item(QStringLiteral("submitButton"))->isEnabled());
    QCOMPARE(email->property("text").toString(), QStringLiteral("ana@x.mx"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));
    save(QStringLiteral("AuthScreen-error") + ScreenFixture::schemeSuffix(dark));

    // The switch changes the words and clears the message; the fields stay.
    click(item(QStringLiteral("modeSwitch")));
    SETTLE_COMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Crear cuenta"));
    QCOMPARE(item(QStringLiteral("submitButton"))->property("text").toString(), QStringLiteral("Crear cuenta"));
    QCOMPARE(item(QStringLiteral("modeSwitch"))->property("text").toString(), QStringLiteral("Ya tengo una cuenta"));
    QVERIFY(!item(QStringLiteral("authMessage"))->isVisible());
    QCOMPARE(email->property("text").toString(), QStringLiteral("ana@x.mx"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));
    save(QStringLiteral("AuthScreen-signUp") + ScreenFixture::schemeSuffix(dark));
    click(item(QStringLiteral("modeSwitch")));
    SETTLE_COMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Iniciar sesión"));
    // Switching mode twice sent no further requests.
    QCOMPARE(m_backend.requests().size(), 1);

    // A refused sign-up keeps the mode and the fields, and shows the store's text between the password and
    // the button.
    m_backend.reply(FakeBackend::signUp, FakeBackend::error(422, QStringLiteral("message"), QStringLiteral("User already registered")));
    click(item(QStringLiteral("modeSwitch")));
    SETTLE_COMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Crear cuenta"));
    click(item(QStringLiteral("submitButton")));
    SETTLE_VERIFY_WITH_TIMEOUT(item(QStringLiteral("authMessage"))->isVisible(), 10000);
    QCOMPARE(text(QStringLiteral("authMessage")), QStringLiteral("Este correo ya tiene una cuenta."));
    // One sign-up and still the single earlier password grant: this press went to the sign-up
    // endpoint only.
    QCOMPARE(m_backend.count(FakeBackend::signUp), 1);
    QCOMPARE(m_backend.count(FakeBackend::passwordGrant), 1);
    QCOMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Crear cuenta"));
    QCOMPARE(item(QStringLiteral("submitButton"))->property("text").toString(), QStringLiteral("Crear cuenta"));
    SETTLE_VERIFY(item(QStringLiteral("submitButton"))->isEnabled());
    QCOMPARE(email->property("text").toString(), QStringLiteral("ana@x.mx"));
    QCOMPARE(password->property("text").toString(), QStringLiteral("secreto1"));
    // A refused sign-up leaves the sign-in overlay in place.
    QCOMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::SignIn));
    // The scene y of an item's top edge, used to check the column's vertical order.
    const auto top = [](QQuickItem *found) { return found->mapToScene(QPointF(0, 0)).y(); };
    QQuickItem *message = item(QStringLiteral("authMessage"));
    // Once the column has laid the message out.
    SETTLE_VERIFY(top(item(QStringLiteral("submitButton"))) >= top(message) + message->height());
    // The message sits below the password field and, as checked just above, above the submit
    // button.
    QVERIFY(top(message) > top(password) + password->height());
    // The message's colour must be the theme's red exactly, compared as RGBA.
    QCOMPARE(message->property("color").value<QColor>().rgba(), ScreenFixture::themeColour(message, "red").rgba());
    // The desktop's red, as every warning and "Eliminar" has it: 3.3:1 on the light background.
    {
        const double contrast = ScreenFixture::strongestContrast(m_window->grabWindow(), message);
        QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
    }
    save(QStringLiteral("AuthScreen-signUpError") + ScreenFixture::schemeSuffix(dark));
    // Leaving sign-up mode hides the message again, so the next test finds the plain sign-in form.
    click(item(QStringLiteral("modeSwitch")));
    SETTLE_VERIFY(!item(QStringLiteral("authMessage"))->isVisible());
    QCOMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Iniciar sesión"));
}

// Relies on the sign-in overlay left showing by the previous test.
void tst_AccountScreens::overlayKeepsTheTabsOut()
{
    SETTLE_COMPARE(item(QStringLiteral("signInLayer"))->opacity(), 1.0);
    // Tab 0 is the home tab; it must still be current after the clicks through the overlay.
    QCOMPARE(m_root->property("tab").toInt(), 0);
    // Every tab button of the navigation behind, and the recognition button, pressed through the overlay.
    QList<QQuickItem *> behind;
    // Collects every item of those names inside the bottom navigation, so all copies get clicked.
    for (const QString &name : {QStringLiteral("tab-Buscar"), QStringLiteral("homeActionsButton")})
        behind += named(item(QStringLiteral("bottomNavigation")), name);
    // Guards against a vacuous loop if the names stop matching.
    QVERIFY(!behind.isEmpty());
    for (QQuickItem *target : behind)
        click(target);
    QCOMPARE(m_root->property("tab").toInt(), 0);
    QVERIFY(!m_root->property("showRecognition").toBool());
    // The popover must either not exist yet or be hidden.
    QVERIFY(!item(QStringLiteral("homeActionsPopover")) || !item(QStringLiteral("homeActionsPopover"))->isVisible());

    // Tab goes round the form and never lands behind it.
    QQuickItem *layer = item(QStringLiteral("signInLayer"));
    click(item(QStringLiteral("emailField")));
    QSet<QQuickItem *> reached;
    // Twelve presses, more than the form's controls, so focus must wrap around at least once.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        QQuickItem *focused = m_window->activeFocusItem();
        QVERIFY(focused);
        // On failure, the class of the item that took focus outside the layer is printed.
        QVERIFY2(layer->isAncestorOf(focused), focused->metaObject()->className());
        reached.insert(focused);
    }
    QVERIFY(reached.contains(item(QStringLiteral("passwordField"))));

    // Without the overlay the same press reaches the tab: the presses above were really taken.
    m_root->setProperty("overlay", int(AccountOverlay::None));
    // The layer hides once the overlay is gone.
    SETTLE_VERIFY(!layer->isVisible());
    click(named(item(QStringLiteral("bottomNavigation")), QStringLiteral("tab-Buscar")).value(0));
    // Tab 1 is the "Buscar" tab.
    SETTLE_COMPARE(m_root->property("tab").toInt(), 1);
    // Puts back the home tab and the sign-in overlay for the tests that follow.
    m_root->setProperty("tab", 0);
    m_root->setProperty("overlay", int(AccountOverlay::SignIn));
    SETTLE_COMPARE(layer->opacity(), 1.0);
}

// Asked to keep out of capture, the window draws all it drew before: this desktop offers no way to hide it
// from other programs, and the shield neither covers nor blanks it in its place.
void tst_AccountScreens::windowWhileShielded()
{
    QFETCH(bool, dark);
    setDark(dark);
    SETTLE_COMPARE(item(QStringLiteral("signInLayer"))->opacity(), 1.0);
    // No caret blinking in a field between the two pictures.
    m_window->contentItem()->forceActiveFocus();
    WindowPrivacyShield *shield = m_screens.views().privacyShield();
    // The shield is bound to the main window.
    QCOMPARE(shield->window(), m_window);
    // Capture protection reports unsupported on this platform.
    QVERIFY(!shield->supported());
    QQuickItem *shieldItem = m_window->findChild<QQuickItem *>(QStringLiteral("privacyShield"));
    QVERIFY(shieldItem);
    // The shield item has zero size, so it cannot cover anything.
    QCOMPARE(shieldItem->size(), QSizeF(0, 0));

    QQuickItem *screen = item(QStringLiteral("AuthScreen"));
    // The form's scene rectangle, rounded out to whole pixels, so both grabs are cut to the same
    // area.
    const QRect form = screen->mapRectToScene(QRectF(0, 0, screen->width(), screen->height())).toAlignedRect();
    const QImage open = m_window->grabWindow().copy(form);
    m_app->defaults().setBool(SettingKeys::disableScreenshots.name, true);
    // The shield applies the setting a turn of the event loop later; a drawn frame comes after it.
    QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
    m_window->update();
    SETTLE_VERIFY(!drawn.isEmpty());
    // The form's pixels are identical to those grabbed before the setting.
    QCOMPARE(m_window->grabWindow().copy(form), open);
    QCOMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Iniciar sesión"));
    QVERIFY(item(QStringLiteral("AuthScreen"))->isVisible());
    save(QStringLiteral("FennRootView-shielded") + ScreenFixture::schemeSuffix(dark));
    // Removing the setting leaves later tests with normal capture.
    m_app->defaults().remove(SettingKeys::disableScreenshots.name);
}

void tst_AccountScreens::onboardingScreen_data()
{
    ScreenFixture::schemes();
}

void tst_AccountScreens::onboardingScreen()
{
    QFETCH(bool, dark);
    setDark(dark);
    // The first search waits: the screen starts searching.
    m_catalog.route(catalogPath, catalogReply(m_catalog.origin()));
    m_catalog.hold(catalogPath);
    m_catalog.clearRequests();
    signInNotOnboarded();
    QQuickItem *screen = item(QStringLiteral("ArtistOnboardingScreen"));
    QVERIFY(screen);
    // The onboarding screen is 390×650.
    QCOMPARE(screen->size(), QSizeF(390, 650));
    // While the search is held, only the spinner shows, and nothing can be continued yet.
    QVERIFY(item(QStringLiteral("artistSearching"))->isVisible());
    QVERIFY(!item(QStringLiteral("artistGrid"))->isVisible());
    QVERIFY(!item(QStringLiteral("continueButton"))->isEnabled());
    QCOMPARE(item(QStringLiteral("continueButton"))->property("text").toString(), QStringLiteral("Continuar"));
    save(QStringLiteral("ArtistOnboardingScreen-loading") + ScreenFixture::schemeSuffix(dark));
    // Disabled, "Continuar" still reads in either scheme: 4.5:1 at least on its grey fill.
    {
        const double text = ScreenFixture::strongestContrast(m_window->grabWindow(), item(QStringLiteral("continueButton")));
        QVERIFY2(text >= 4.5, qPrintable(QString::number(text)));
    }
    // Releasing the search fills the grid.
    m_catalog.release(catalogPath);

    SETTLE_VERIFY_WITH_TIMEOUT(item(QStringLiteral("artistGrid"))->isVisible(), 10000);
    // The home feed behind the overlay searches too; the screen's own search is its start query, once.
    auto searches = m_catalog.requestsTo(catalogPath);
    // Keeps only the requests whose body holds the onboarding query, dropping the home feed's
    // searches.
    searches.removeIf([](const auto &request) { return !request.body.contains("artistas populares"); });
    QCOMPARE(searches.size(), 1);
    QVERIFY(searches.first().body.contains("Música México artistas populares"));
    QList<QQuickItem *> cards;
    // The assignment inside the macro refreshes cards on each retry. Nine cards, one per artist in
    // answer order.
    SETTLE_COMPARE((cards = named(screen, QStringLiteral("artistCard"))).size(), 9);
    // The second artist's long name is shown whole.
    QCOMPARE(named(cards.at(1), QStringLiteral("artistName")).value(0)->property("text").toString(),
             QStringLiteral("Los Cardenales del Norte de Sinaloa"));
    // The names in the scheme's own text colour, so that they read on either background.
    QCOMPARE(named(cards.at(0), QStringLiteral("artistName")).value(0)->property("color").value<QColor>(),
             dark ? QColor(Qt::white) : QColor(Qt::black));
    // The first and last cards show their pictures.
    SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(cards.at(0)) && pictureShown(cards.at(8)), 10000);
    // The third artist has no picture, so its placeholder shows instead.
    QVERIFY(!pictureShown(cards.at(2)));
    QVERIFY(named(cards.at(2), QStringLiteral("artistPlaceholder")).value(0)->isVisible());
    save(QStringLiteral("ArtistOnboardingScreen-results") + ScreenFixture::schemeSuffix(dark));

    // Chooses the first, third and fifth cards.
    for (const int index : {0, 2, 4})
        click(cards.at(index));
    // Only those three cards show the selected badge.
    for (int index = 0; index < cards.size(); ++index)
        SETTLE_COMPARE(named(cards.at(index), QStringLiteral("selectedBadge")).value(0)->isVisible(),
                     index == 0 || index == 2 || index == 4);
    QVERIFY(item(QStringLiteral("continueButton"))->isEnabled());
    save(QStringLiteral("ArtistOnboardingScreen-selected") + ScreenFixture::schemeSuffix(dark));
    // Black on the orange, as the other prominent buttons: white on it was 2.75:1.
    {
        const double text = ScreenFixture::strongestContrast(m_window->grabWindow(), item(QStringLiteral("continueButton")));
        // The enabled button must reach 7:1.
        QVERIFY2(text >= 7, qPrintable(QString::number(text)));
    }

    // While the backend takes its time the button says it is saving and takes no second tap; a refused save
    // then keeps the choice and the button, with the failure under the grid.
    m_backend.reply(FakeBackend::preferredArtistsUpsert,
                    FakeBackend::error(500, QStringLiteral("message"), QStringLiteral("boom")));
    m_backend.server().hold(FakeBackend::preferredArtistsUpsert.path);
    click(item(QStringLiteral("continueButton")));
    // The label changes while the save is held, and the button is disabled.
    SETTLE_COMPARE(item(QStringLiteral("continueButton"))->property("text").toString(), QStringLiteral("Guardando…"));
    QVERIFY(!item(QStringLiteral("continueButton"))->isEnabled());
    QVERIFY(!item(QStringLiteral("onboardingMessage"))->isVisible());
    save(QStringLiteral("ArtistOnboardingScreen-saving") + ScreenFixture::schemeSuffix(dark));
    {
        const double text = ScreenFixture::strongestContrast(m_window->grabWindow(), item(QStringLiteral("continueButton")));
        QVERIFY2(text >= 4.5, qPrintable(QString::number(text)));
    }
    // Releasing lets the held 500 through, which brings the failure message.
    m_backend.server().release(FakeBackend::preferredArtistsUpsert.path);
    SETTLE_VERIFY_WITH_TIMEOUT(item(QStringLiteral("onboardingMessage"))->isVisible(), 10000);
    QCOMPARE(text(QStringLiteral("onboardingMessage")), QStringLiteral("No se pudieron guardar los artistas."));
    SETTLE_VERIFY(item(QStringLiteral("continueButton"))->isEnabled());
    QCOMPARE(item(QStringLiteral("continueButton"))->property("text").toString(), QStringLiteral("Continuar"));
    // The failed save keeps the onboarding overlay and the three choices.
    QCOMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::Onboarding));
    for (const int index : {0, 2, 4})
        QVERIFY(named(cards.at(index), QStringLiteral("selectedBadge")).value(0)->isVisible());
    save(QStringLiteral("ArtistOnboardingScreen-saveFailed") + ScreenFixture::schemeSuffix(dark));

    // Eight at most: a ninth card stays unchosen, and a chosen one still leaves the choice.
    for (const int index : {1, 3, 5})
        click(cards.at(index));
    QQuickItem *grid = item(QStringLiteral("artistGrid"));
    // Scrolls the grid so the last three cards can be clicked.
    QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtEnd"));
    for (const int index : {6, 7, 8})
        click(cards.at(index));
    const auto chosen = [&] {
        QList<int> indexes;
        for (int index = 0; index < cards.size(); ++index)
            if (named(cards.at(index), QStringLiteral("selectedBadge")).value(0)->isVisible())
                indexes.append(index);
        return indexes;
    };
    // Chosen indexes in card order: 0 to 7, and not 8.
    SETTLE_COMPARE(chosen(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    save(QStringLiteral("ArtistOnboardingScreen-eightChosen") + ScreenFixture::schemeSuffix(dark));
    QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtBeginning"));
    // Clicking a chosen card unchooses it, even at the limit, leaving seven.
    click(cards.at(0));
    SETTLE_COMPARE(chosen(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));

    signOut();
    // Sets the search answer again for the tests after this one.
    m_catalog.route(catalogPath, catalogReply(m_catalog.origin()));
}

// The catalog failing the artist search: no spinner, no cards, no message; the button waits for a choice,
// and the next search fills the grid.
void tst_AccountScreens::onboardingSearchFails()
{
    QFETCH(bool, dark);
    setDark(dark);
    // Every search now gets a 500 with a JSON error body.
    m_catalog.route(catalogPath, FakeReply::json(R"({"error":{"code":500,"message":"boom"}})", 500));
    m_catalog.clearRequests();
    signInNotOnboarded();
    QQuickItem *screen = item(QStringLiteral("ArtistOnboardingScreen"));
    QVERIFY(screen);
    // Counts the catalog searches whose body contains the given text.
    const auto searchedFor = [&](const QByteArray &text) {
        auto searches = m_catalog.requestsTo(catalogPath);
        searches.removeIf([&](const auto &request) { return !request.body.contains(text); });
        return searches.size();
    };
    // Waits until the start query has gone out and the spinner is gone.
    SETTLE_VERIFY_WITH_TIMEOUT(searchedFor("artistas populares") >= 1 && !item(QStringLiteral("artistSearching"))->isVisible(), 10000);
    // The grid is shown, but empty.
    QVERIFY(item(QStringLiteral("artistGrid"))->isVisible());
    QCOMPARE(named(screen, QStringLiteral("artistCard")).size(), 0);
    QVERIFY(!item(QStringLiteral("onboardingMessage"))->isVisible());
    // With no artist chosen, the button stays disabled.
    QVERIFY(!item(QStringLiteral("continueButton"))->isEnabled());
    QCOMPARE(item(QStringLiteral("continueButton"))->property("text").toString(), QStringLiteral("Continuar"));
    QCOMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::Onboarding));
    // Nothing but the background where the grid would be.
    const QImage picture = m_window->grabWindow();
    QQuickItem *grid = item(QStringLiteral("artistGrid"));
    const QRect area = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height())).toAlignedRect();
    const QColor background = ScreenFixture::themeColour(screen, "background");
    // Samples every 7 px, 4 px inside the grid's edges. Each sample must equal the theme
    // background exactly, and the failing x,y is printed.
    for (int y = area.top() + 4; y < area.bottom() - 4; y += 7)
        for (int x = area.left() + 4; x < area.right() - 4; x += 7)
            QVERIFY2(picture.pixelColor(x, y).rgba() == background.rgba(), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    save(QStringLiteral("ArtistOnboardingScreen-searchFailed") + ScreenFixture::schemeSuffix(dark));

    // Typing searches again, and this time the catalog answers.
    m_catalog.route(catalogPath, catalogReply(m_catalog.origin()));
    click(item(QStringLiteral("artistSearchField")));
    type(QStringLiteral("banda"));
    // The catalog answers again, so the typed query fills all nine cards.
    SETTLE_COMPARE_WITH_TIMEOUT(named(screen, QStringLiteral("artistCard")).size(), 9, 10000);
    // Exactly one search carries "banda", though five characters were typed.
    QCOMPARE(searchedFor("banda"), 1);
    QVERIFY(!item(QStringLiteral("onboardingMessage"))->isVisible());

    signOut();
}

void tst_AccountScreens::avatarPickerSaving_data()
{
    // Four rows: a saved and a refused save, in each scheme.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        QTest::addRow("saved %s", dark ? "dark" : "light") << true << dark;
        QTest::addRow("refused %s", dark ? "dark" : "light") << false << dark;
    }
}

// A chosen avatar takes the backend's time to save: every cell is disabled meanwhile. The sheet closes once
// the profile took it, and every avatar turns to the new colour; a refused save leaves the sheet open with
// its cells usable again, the avatar as it was and no message.
void tst_AccountScreens::avatarPickerSaving()
{
    QFETCH(bool, accepted);
    QFETCH(bool, dark);
    setDark(dark);
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-V"), QStringLiteral("ref-V"), QUuid::createUuid(),
                                         QStringLiteral("ana@x.mx")));
    // An onboarded profile with no avatar, so sign-in lands with no overlay.
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, true));
    QVERIFY(QCoro::waitFor(m_app->account()->signIn(QStringLiteral("ana@x.mx"), QStringLiteral("secreto"))));
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::None));
    SETTLE_VERIFY(!item(QStringLiteral("signInLayer")) || !item(QStringLiteral("signInLayer"))->isVisible());
    // The home tab, where the header's avatar slot is shown.
    m_root->setProperty("tab", 0);
    QQuickItem *button = nullptr;
    // Assigned inside the condition, so each retry looks the slot up again.
    SETTLE_VERIFY((button = item(QStringLiteral("profileAvatarSlot"))) && button->isVisible());
    click(button);
    QObject *sheet = nullptr;
    // The sheet is looked up by object name among the window's children, and counts once its
    // opened property is true.
    SETTLE_VERIFY((sheet = m_window->findChild<QObject *>(QStringLiteral("avatarPickerSheet"))) && sheet->property("opened").toBool());
    QQuickItem *picker = nullptr;
    SETTLE_VERIFY(picker = item(QStringLiteral("AvatarPickerSheet")));

    // Accepted rows get an empty JSON array with 200; refused rows get a 500. The update is held,
    // so the saving state can be seen.
    m_backend.reply(FakeBackend::profilesUpdate,
                    accepted ? FakeReply::json("[]", 200) : FakeBackend::error(500, QStringLiteral("message"), QStringLiteral("boom")));
    m_backend.server().hold(FakeBackend::profilesUpdate.path);
    // The sheet has settled in the middle of the window.
    SETTLE_COMPARE(picker->mapToScene(QPointF(picker->width() / 2, picker->height() / 2)),
                 QPointF(m_window->width() / 2.0, m_window->height() / 2.0));
    // A point of each circle beside its symbol, in the cell's colour until the saving dims every cell.
    QList<QPoint> circles;
    // Eight cells named avatarCell0 to avatarCell7. Each point is 22 px left of the cell's centre,
    // on the circle beside its symbol.
    for (int index = 0; index < 8; ++index) {
        QQuickItem *cell = named(picker, QStringLiteral("avatarCell%1").arg(index)).value(0);
        circles.append(cell->mapToScene(QPointF(cell->width() / 2 - 22, cell->height() / 2)).toPoint());
    }
    const QImage before = m_window->grabWindow();
    // Cell 3 is the preset that the accepted save stores.
    click(named(picker, QStringLiteral("avatarCell3")).value(0));
    SETTLE_VERIFY(picker->property("saving").toBool());
    // Every cell is disabled while saving.
    for (int index = 0; index < 8; ++index)
        QVERIFY(!named(picker, QStringLiteral("avatarCell%1").arg(index)).value(0)->isEnabled());
    // The first circle still in its colour, by that colour; none once every cell is dimmed.
    const auto undimmed = [&] {
        const QImage during = m_window->grabWindow();
        for (const QPoint &point : circles)
            if (during.pixelColor(point) == before.pixelColor(point))
                return before.pixelColor(point).name();
        return QString();
    };
    SETTLE_COMPARE(undimmed(), QString());
    // The saving picture is saved only from the accepted rows, once per scheme.
    if (accepted)
        save(QStringLiteral("AvatarPickerSheet-saving") + ScreenFixture::schemeSuffix(dark));
    m_backend.server().release(FakeBackend::profilesUpdate.path);

    QQuickItem *avatar = named(button, QStringLiteral("ProfileAvatar")).value(0);
    QVERIFY(avatar);
    if (accepted) {
        SETTLE_VERIFY_WITH_TIMEOUT(!sheet->property("visible").toBool(), 10000);
        // The header's avatar in the fourth colour of the palette, blue, drawn as the sheet closes.
        QCOMPARE(m_app->account()->avatarURLText(), QStringLiteral("preset:3"));
        QQuickItem *preset = named(avatar, QStringLiteral("avatarPreset")).value(0);
        SETTLE_VERIFY(preset->isVisible());
        QVERIFY(!named(avatar, QStringLiteral("avatarPlaceholder")).value(0)->isVisible());
        const QColor blue = ScreenFixture::themeColour(avatar, "blue");
        QCOMPARE(preset->property("color").value<QColor>().rgba(), blue.rgba());
        // A point width/6 from the avatar's left edge at mid-height, for example 8 px in a 48 px
        // avatar. It lies inside the preset's circle.
        const QPoint beside = avatar->mapToScene(QPointF(avatar->width() / 2 - avatar->width() / 3, avatar->height() / 2)).toPoint();
        SETTLE_COMPARE(m_window->grabWindow().pixelColor(beside).rgba(), blue.rgba());
        // The avatar fills its button.
        QCOMPARE(avatar->size(), button->size());
        save(QStringLiteral("ProfileAvatarButton-saved") + ScreenFixture::schemeSuffix(dark));
    } else {
        SETTLE_VERIFY_WITH_TIMEOUT(!picker->property("saving").toBool(), 10000);
        // A refused save leaves the sheet open.
        QVERIFY(sheet->property("opened").toBool());
        // Every circle in its own colour again.
        const QImage after = m_window->grabWindow();
        for (int index = 0; index < 8; ++index) {
            QVERIFY(named(picker, QStringLiteral("avatarCell%1").arg(index)).value(0)->isEnabled());
            QCOMPARE(after.pixelColor(circles.at(index)), before.pixelColor(circles.at(index)));
        }
        // The avatar stays unset, with its placeholder and no account message.
        QVERIFY(m_app->account()->avatarURLText().isEmpty());
        QVERIFY(named(avatar, QStringLiteral("avatarPlaceholder")).value(0)->isVisible());
        QVERIFY(!m_app->account()->hasMessage());
        save(QStringLiteral("AvatarPickerSheet-saveFailed") + ScreenFixture::schemeSuffix(dark));
        // Closes the sheet by hand, since a refused save leaves it open.
        click(named(picker, QStringLiteral("avatarPickerCancel")).value(0));
        SETTLE_VERIFY_WITH_TIMEOUT(!sheet->property("visible").toBool(), 10000);
    }
    // One update, carrying the chosen preset.
    QStringList bodies;
    // Collects every body sent to the profile update endpoint.
    for (const auto &request : m_backend.requests(FakeBackend::profilesUpdate))
        bodies.append(QString::fromUtf8(request.body));
    // Exactly one body mentions avatar_url, and it is exactly the preset:3 update. On failure, all
    // bodies are printed joined by |.
    QVERIFY2(bodies.filter(QStringLiteral("avatar_url")) == QStringList{QStringLiteral(R"({"avatar_url":"preset:3"})")},
             qPrintable(bodies.join(QLatin1Char('|'))));
    signOut();
}

void tst_AccountScreens::avatarFromAnAddress_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false}) {
        QTest::addRow("loaded %s", dark ? "dark" : "light") << true << dark;
        QTest::addRow("not found %s", dark ? "dark" : "light") << false << dark;
    }
}

// A profile whose avatar is an image address: the placeholder while the picture loads, then the picture
// cut to the avatar's circle; an address that serves no picture keeps the placeholder.
void tst_AccountScreens::avatarFromAnAddress()
{
    QFETCH(bool, served);
    QFETCH(bool, dark);
    setDark(dark);
    // A solid colour for the served picture, which is checked inside the circle.
    const QColor picture(0, 128, 96);
    // Each row gets its own path, built from whether it is served and from its scheme. The waiting
    // and request counts then see only this row's fetch.
    const QString path = QStringLiteral("/avatars/ana-%1-%2.png").arg(served ? "si" : "no", dark ? "oscuro" : "claro");
    // Served rows get a PNG of the colour with white; the other rows get a 404 with a plain-text
    // body.
    if (served)
        m_catalog.route(path, {200, {{"Content-Type", "image/png"}}, ScreenFixture::png(picture, Qt::white), 0, false});
    else
        m_catalog.route(path, {404, {{"Content-Type", "text/plain"}}, "no", 0, false});
    m_catalog.hold(path);
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-I"), QStringLiteral("ref-I"), QUuid::createUuid(),
                                         QStringLiteral("ana@x.mx")));
    // The profile's avatar is an address on the fake catalog, and the user is onboarded.
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(m_catalog.origin() + path, true));
    QVERIFY(QCoro::waitFor(m_app->account()->signIn(QStringLiteral("ana@x.mx"), QStringLiteral("secreto"))));
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::None));
    SETTLE_VERIFY(!item(QStringLiteral("signInLayer")) || !item(QStringLiteral("signInLayer"))->isVisible());
    m_root->setProperty("tab", 0);
    QQuickItem *button = nullptr;
    SETTLE_VERIFY((button = item(QStringLiteral("profileAvatarSlot"))) && button->isVisible());
    QQuickItem *avatar = named(button, QStringLiteral("ProfileAvatar")).value(0);
    QVERIFY(avatar);
    QQuickItem *placeholder = named(avatar, QStringLiteral("avatarPlaceholder")).value(0);
    QQuickItem *image = named(avatar, QStringLiteral("avatarImage")).value(0);

    // Asked for, not there yet: the placeholder.
    SETTLE_COMPARE(m_catalog.waiting(path), 1);
    QVERIFY(placeholder->isVisible());
    QVERIFY(!image->isVisible());
    QVERIFY(!named(avatar, QStringLiteral("avatarPreset")).value(0)->isVisible());
    m_catalog.release(path);

    // Inside the circle the picture's own colour; outside it the header's background, not the picture's.
    const QPoint inside = avatar->mapToScene(QPointF(avatar->width() * 0.7, avatar->height() * 0.7)).toPoint();
    const QPoint corner = avatar->mapToScene(QPointF(avatar->width() - 1, avatar->height() - 1)).toPoint();
    if (served) {
        SETTLE_VERIFY_WITH_TIMEOUT(pictureShown(avatar), 10000);
        SETTLE_VERIFY(image->isVisible());
        QVERIFY(!placeholder->isVisible());
        SETTLE_COMPARE(m_window->grabWindow().pixelColor(inside).rgba(), picture.rgba());
        // The corner must not show the picture's colour, because the picture is cut to the circle.
        QVERIFY(m_window->grabWindow().pixelColor(corner) != picture);
        save(QStringLiteral("ProfileAvatar-image") + ScreenFixture::schemeSuffix(dark));
    } else {
        // The 404 was fetched once.
        SETTLE_COMPARE(m_catalog.requestsTo(path).size(), 1);
        // Half a second after the answer, still no picture.
        QVERIFY(!QTest::qWaitFor([&] { return pictureShown(avatar); }, 500));
        QVERIFY(placeholder->isVisible());
        QVERIFY(!image->isVisible());
        // Inside the circle, the placeholder's card colour shows.
        QCOMPARE(m_window->grabWindow().pixelColor(inside).rgba(), ScreenFixture::themeColour(avatar, "card").rgba());
        save(QStringLiteral("ProfileAvatar-imageMissing") + ScreenFixture::schemeSuffix(dark));
    }
    QCOMPARE(avatar->size(), button->size());
    signOut();
}

// A signed-in user's favourites, as the backend lists them, on the library's favourites page: in title order,
// with their pictures.
void tst_AccountScreens::favouritesFilled()
{
    QFETCH(bool, dark);
    setDark(dark);
    m_backend.reply(FakeBackend::passwordGrant,
                    FakeBackend::session(QStringLiteral("acc-F"), QStringLiteral("ref-F"), QUuid::createUuid(),
                                         QStringLiteral("ana@x.mx")));
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, true));
    // Two favourites use the first artist's picture route; the middle one has a null thumbnail.
    const QString art = m_catalog.origin() + QStringLiteral("/art/1.png");
    m_backend.reply(FakeBackend::favoritesRead, FakeReply::json(QStringLiteral(R"([
        {"song_id":"favorita001","title":"Volver a empezar","artists":"Ana Torres","thumbnail_url":"%1"},
        {"song_id":"favorita002","title":"Amanecer","artists":"Los Vientos","thumbnail_url":null},
        {"song_id":"favorita003","title":"Luz de luna","artists":"Carla","thumbnail_url":"%1"}])").arg(art).toUtf8()));
    QVERIFY(QCoro::waitFor(m_app->account()->signIn(QStringLiteral("ana@x.mx"), QStringLiteral("secreto"))));
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::None));
    // Runs the sync explicitly and waits for it, so the three favourites are in before the page
    // opens.
    QCoro::waitFor(m_app->cloudSync()->sync(m_app->account()->session()));
    QCOMPARE(m_app->cloudSync()->favorites().size(), 3);
    SETTLE_VERIFY(!item(QStringLiteral("signInLayer")) || !item(QStringLiteral("signInLayer"))->isVisible());

    click(named(item(QStringLiteral("bottomNavigation")), QStringLiteral("tab-Biblioteca")).value(0));
    // "Biblioteca" is tab 2.
    SETTLE_COMPARE(m_root->property("tab").toInt(), 2);
    QQuickItem *card = nullptr;
    SETTLE_VERIFY((card = item(QStringLiteral("favoritesCard"))) && card->isVisible());
    click(card);
    QQuickItem *page = nullptr;
    SETTLE_VERIFY((page = item(QStringLiteral("TrackCollectionPage"))) && page->isVisible());
    QCOMPARE(named(page, QStringLiteral("collectionTitle")).value(0)->property("text").toString(), QStringLiteral("Favoritos"));
    QVERIFY(!named(page, QStringLiteral("collectionEmpty")).value(0)->isVisible());
    QVERIFY(!named(page, QStringLiteral("collectionDelete")).value(0)->isVisible());
    const auto shownTitles = [page] {
        QStringList titles;
        for (QQuickItem *row : named(page, QStringLiteral("trackRow")))
            if (row->isVisible())
                titles.append(named(row, QStringLiteral("trackRowTitle")).value(0)->property("text").toString());
        return titles;
    };
    // The page sorts by title, against the backend's order of "Volver a empezar", "Amanecer", "Luz
    // de luna".
    SETTLE_COMPARE(shownTitles(), (QStringList{QStringLiteral("Amanecer"), QStringLiteral("Luz de luna"), QStringLiteral("Volver a empezar")}));
    // Row 1, "Luz de luna", has a thumbnail URL, so its picture must appear. Row 0 has none.
    SETTLE_VERIFY_WITH_TIMEOUT(ScreenFixture::pictureShown(named(page, QStringLiteral("trackRow")).value(1)), 10000);
    // The page has slid in.
    SETTLE_VERIFY(!item(QStringLiteral("LibraryScreen"))->property("busy").toBool());
    SETTLE_COMPARE(page->mapToScene(QPointF(0, 0)).x(), 0.0);
    save(QStringLiteral("TrackCollectionPage-favorites") + ScreenFixture::schemeSuffix(dark));

    // Back to home and signed out. A sync with no session empties the favourites for later tests.
    m_root->setProperty("tab", 0);
    signOut();
    QCoro::waitFor(m_app->cloudSync()->sync(std::nullopt));
    QVERIFY(m_app->cloudSync()->favorites().isEmpty());
}

// With the backend configured, a new account signs up from the keyboard and mouse, chooses two artists and
// arrives at the home tab, and the application syncs what it chose.
void tst_AccountScreens::newAccountSignsUpOnboardsAndLandsHome()
{
    // Starts from the sign-in overlay the previous test left.
    SETTLE_COMPARE(m_root->property("overlay").toInt(), int(AccountOverlay::SignIn));
    m_backend.reset();
    m_catalog.route(catalogPath, catalogReply(m_catalog.origin()));
    // The new user's ID, carried by the sign-up session.
    const QUuid user = QUuid::createUuid();
    m_backend.reply(FakeBackend::signUp, FakeBackend::session(QStringLiteral("acc-N"), QStringLiteral("ref-N"), user,
                                                              QStringLiteral("nueva@x.mx")));
    // A new profile: not onboarded until the choice is saved.
    m_backend.reply(FakeBackend::profilesRead, FakeBackend::profileRow(std::nullopt, false));

    // Hiding and showing the overlay again gives a fresh, empty form.
    m_root->setProperty("overlay", int(AccountOverlay::None));
    SETTLE_VERIFY(!item(QStringLiteral("AuthScreen")));
    m_root->setProperty("overlay", int(AccountOverlay::SignIn));
    SETTLE_VERIFY(item(QStringLiteral("AuthScreen")));
    // The window's background work, as the application starts it once the window is up.
    m_app->rootTasks()->start();
    // Switches to sign-up mode and then fills the form from the keyboard.
    click(item(QStringLiteral("modeSwitch")));
    SETTLE_COMPARE(text(QStringLiteral("authTitle")), QStringLiteral("Crear cuenta"));
    click(item(QStringLiteral("emailField")));
    type(QStringLiteral("nueva@x.mx"));
    click(item(QStringLiteral("passwordField")));
    type(QStringLiteral("clave123"));
    click(item(QStringLiteral("submitButton")));

    SETTLE_COMPARE_WITH_TIMEOUT(m_root->property("overlay").toInt(), int(AccountOverlay::Onboarding), 10000);
    QCOMPARE(m_backend.count(FakeBackend::signUp), 1);
    // The sign-up's session is used directly, so no password grant is sent.
    QCOMPARE(m_backend.count(FakeBackend::passwordGrant), 0);
    // The sign-up body carries the typed email and password.
    const QJsonObject signUpBody = QJsonDocument::fromJson(m_backend.requests(FakeBackend::signUp).first().body).object();
    QCOMPARE(signUpBody.value(QStringLiteral("email")).toString(), QStringLiteral("nueva@x.mx"));
    QCOMPARE(signUpBody.value(QStringLiteral("password")).toString(), QStringLiteral("clave123"));

    QQuickItem *screen = nullptr;
    SETTLE_VERIFY(screen = item(QStringLiteral("ArtistOnboardingScreen")));
    QList<QQuickItem *> cards;
    SETTLE_COMPARE_WITH_TIMEOUT((cards = named(screen, QStringLiteral("artistCard"))).size(), 9, 10000);
    // The sign-in's own sync has run; the one after onboarding comes on top of it.
    SETTLE_VERIFY(m_backend.count(FakeBackend::preferredArtistsRead) >= 1 && !m_app->cloudSync()->syncing());
    // The read count before onboarding. The check at the end expects exactly one read more.
    const int readsBefore = m_backend.count(FakeBackend::preferredArtistsRead);
    // Queued for the next read: the two artists that are about to be chosen.
    m_backend.reply(FakeBackend::preferredArtistsRead,
                    FakeReply::json(R"([{"artist_id":"UCpaco000000000000000004","name":"Paco Músico"},)"
                                    R"({"artist_id":"UCmarea00000000000000001","name":"Marea Alta"}])"));

    // Cards 3 and 0, the fourth and first artists, matching the reply queued above.
    click(cards.at(3));
    click(cards.at(0));
    SETTLE_VERIFY(item(QStringLiteral("continueButton"))->isEnabled());
    click(item(QStringLiteral("continueButton")));

    // The saved choice ends onboarding and lands on the home tab with the HomeScreen visible.
    SETTLE_COMPARE_WITH_TIMEOUT(m_root->property("overlay").toInt(), int(AccountOverlay::None), 10000);
    QVERIFY(m_app->account()->onboarded());
    SETTLE_VERIFY(!item(QStringLiteral("onboardingLayer"))->isVisible());
    QCOMPARE(m_root->property("tab").toInt(), 0);
    QVERIFY(item(QStringLiteral("HomeScreen")));
    QVERIFY(item(QStringLiteral("HomeScreen"))->isVisible());

    // One upsert of the two chosen artist IDs. They are sorted because the order is not checked.
    const auto upserts = m_backend.requests(FakeBackend::preferredArtistsUpsert);
    QCOMPARE(upserts.size(), 1);
    const QJsonArray rows = QJsonDocument::fromJson(upserts.first().body).array();
    QStringList chosen;
    for (const QJsonValue &row : rows)
        chosen.append(row.toObject().value(QStringLiteral("artist_id")).toString());
    chosen.sort();
    QCOMPARE(chosen, (QStringList{QStringLiteral("UCmarea00000000000000001"), QStringLiteral("UCpaco000000000000000004")}));
    // One profile update, which marks the account as onboarded.
    QCOMPARE(m_backend.count(FakeBackend::profilesUpdate), 1);
    // The application, not the screen (gone by now), fetched the chosen artists again.
    SETTLE_COMPARE(m_backend.count(FakeBackend::preferredArtistsRead), readsBefore + 1);
    // The application's preferred artists now hold the two from the queued reply.
    SETTLE_COMPARE(m_app->cloudSync()->preferredArtists().size(), 2);
    // The fake backend recorded no violations.
    QCOMPARE(m_backend.violations(), QStringList());
    // Saved with the dark suffix only, because this test has no rows and keeps the dark scheme set
    // by init.
    save(QStringLiteral("FennRootView-afterOnboarding-dark"));
    // Stops the background tasks started above.
    m_app->rootTasks()->stop();
}

ZZ_WEBENGINE_TEST_MAIN(tst_AccountScreens)
#include "tst_AccountScreens.moc"
