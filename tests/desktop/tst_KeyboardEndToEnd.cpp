#include "CatalogReplies.h"
#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

namespace {

const QStringList videoIDs{QStringLiteral("aB3_dE5-gH7"), QStringLiteral("bB3_dE5-gH7")};
const QStringList titles{QStringLiteral("Luna"), QStringLiteral("Luna de Xelajú")};

// The part of the pixels that differ between two pictures of the same size (1 when the sizes differ).
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return double(differing) / (qint64(a.width()) * a.height());
}

} // namespace

// The real program under a window manager, used from the keyboard alone as the desktop delivers keys to the
// focused window: a song searched for and played, the full player opened and left, a settings page opened
// and left.
class tst_KeyboardEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchPlayAndSettingsFromTheKeyboard();

private:
    QString playerctl(const QStringList &arguments) const { return m_desktop.playerctl(arguments); }
    // Each key pressed and let go in turn (xdotool's names: "Tab", "shift+Tab", "Return", "Escape").
    static void keys(const QStringList &names);
    static void press(const QString &name, int times) { keys(QStringList(times, name)); }
    // The keys, and the window's picture changed by at least `share` of its pixels and settled.
    static bool keysRedraw(const QString &window, const QStringList &names, double share);

    QProcess m_windowManager;
    DesktopSession m_desktop;
};

void tst_KeyboardEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");
    // A window manager gives the window the keyboard, as a desktop does.
    const QString windowManagerFailure = DesktopSession::startWindowManager(m_windowManager);
    QVERIFY2(windowManagerFailure.isEmpty(), qPrintable(windowManagerFailure));

    using namespace CatalogReplies;
    const auto row = [](int i) {
        return listItem(songRow(videoIDs[i], titles[i], songSubtitle(QStringLiteral("Zoé"), QStringLiteral("UCzoe")), {}));
    };
    m_desktop.catalog().route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(answerWithRows(QJsonArray{row(0), row(1)})));
    for (const QString &id : videoIDs)
        m_desktop.ytdlp().setStream(id, m_desktop.toneUrl(), 30.0, {});
    QVERIFY(m_desktop.start());
}

void tst_KeyboardEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
    m_windowManager.terminate();
    m_windowManager.waitForFinished();
}

void tst_KeyboardEndToEnd::keys(const QStringList &names)
{
    DesktopSession::run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

bool tst_KeyboardEndToEnd::keysRedraw(const QString &window, const QStringList &names, double share)
{
    const QByteArray before = DesktopSession::picture(window);
    keys(names);
    return DesktopSession::waitForRedraw(window, before, 10000, share);
}

void tst_KeyboardEndToEnd::searchPlayAndSettingsFromTheKeyboard()
{
    const QString window = DesktopSession::findWindow();
    QVERIFY2(!window.isEmpty(), "no window");
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    // Up and still: the home feed asked its three searches and drew what they found.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).size(), 3, 30000);
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QVERIFY(DesktopSession::waitForStill(window));

    // Backwards from the start of the focus chain: the bar's actions button, then its tabs from the right.
    // "Buscar" opens the search tab, whose field the keyboard then reaches past the rest of the bar (no
    // actions button there) and the avatar.
    press(QStringLiteral("shift+Tab"), 4);
    QVERIFY2(keysRedraw(window, {QStringLiteral("Return")}, 0.1), "the search tab did not open");
    press(QStringLiteral("Tab"), 4);
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("luna")});
    ZZ_TRY_VERIFY_WITH_TIMEOUT(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).size() > 3, 10000);
    QVERIFY(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).last().body.contains("\"luna\""));
    QVERIFY(DesktopSession::waitForStill(window));

    // Past the clear button, the source switch, the one artist and the one album found, the first song
    // plays from Enter.
    press(QStringLiteral("Tab"), 5);
    QVERIFY(DesktopSession::waitForStill(window));
    DesktopSession::capture(window, QStringLiteral("EndToEnd-keyboardSongFocused-dark"));
    keys({QStringLiteral("Return")});
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}), titles[0]);

    // The mini player, past the other songs, opens the full player; Escape closes it and the song plays on.
    press(QStringLiteral("Tab"), 2);
    QVERIFY2(keysRedraw(window, {QStringLiteral("Return")}, 0.25), "the full player did not open");
    DesktopSession::capture(window, QStringLiteral("EndToEnd-keyboardFullPlayer-dark"));
    QVERIFY2(keysRedraw(window, {QStringLiteral("Escape")}, 0.25), "the full player did not close");
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));

    // Past the mini player's five buttons, "Ajustes" in the bar; past the list's search button, its first row
    // ("Cuenta") opens its page, and Escape goes back to the list.
    press(QStringLiteral("Tab"), 9);
    QVERIFY2(keysRedraw(window, {QStringLiteral("Return")}, 0.1), "the settings tab did not open");
    press(QStringLiteral("Tab"), 2);
    const QImage list = DesktopSession::image(window);
    QVERIFY2(keysRedraw(window, {QStringLiteral("Return")}, 0.2), "the settings page did not open");
    DesktopSession::capture(window, QStringLiteral("EndToEnd-keyboardSettingsPage-dark"));
    QVERIFY2(keysRedraw(window, {QStringLiteral("Escape")}, 0.2), "the settings page did not close");
    QVERIFY(DesktopSession::waitForStill(window));
    // The list again, as it was when left: only the mini player's progress and the focus ring may differ.
    const double changed = differingShare(list, DesktopSession::image(window));
    QVERIFY2(changed < 0.02, qPrintable(QString::number(changed)));
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"));
}

ZZ_TEST_MAIN(tst_KeyboardEndToEnd)
#include "tst_KeyboardEndToEnd.moc"
