#include "DesktopSession.h"
#include "FakeFileChooser.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

// Whether the line under the card, where the page says how a backup or restore went, holds anything: some
// pixel of it differs from the page's background beside it.
bool messageDrawn(const QImage &window)
{
    if (window.isNull())
        return false;
    const QColor background = window.pixelColor(6, 238);
    for (int y = 216; y < 262; ++y) {
        for (int x = 20; x < 370; ++x) {
            if (window.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

} // namespace

// The backup page of the real program on an account as fresh as a new user's: no documents folder, and
// the desktop's file chooser first present (a fake portal on the program's bus), then gone.
class tst_BackupEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void backupThroughTheDesktopsChooserThenThePagesOwn();

private:
    DesktopSession m_desktop;
};

void tst_BackupEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("no X display (run under xvfb-run)");
    // The pages' transitions, which each click waits out, are not what this test looks at.
    m_desktop.setVariable(QStringLiteral("ZEDUZIZUZ_ANIMATION_RATE"), QStringLiteral("8"));
    QVERIFY(m_desktop.start());
}

void tst_BackupEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
}

void tst_BackupEndToEnd::backupThroughTheDesktopsChooserThenThePagesOwn()
{
    const QDir home(m_desktop.home());
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));
    QVERIFY(home.mkpath(QStringLiteral("copias")));
    QDBusConnection portalBus = QDBusConnection::connectToBus(m_desktop.busAddress(), QStringLiteral("portal"));
    QVERIFY(portalBus.isConnected());
    auto portal = std::make_unique<FakeFileChooser>(portalBus);
    QVERIFY(portal->registered());
    const QString chosen = home.filePath(QStringLiteral("copias/elegida.json"));
    portal->uris = {QUrl::fromLocalFile(chosen).toString()};

    const QString window = DesktopSession::findWindow();
    QVERIFY2(!window.isEmpty(), "no window");
    // A click that opens a page or a dialog: done once that is drawn and its transition over.
    const auto open = [&](int x, int y) { return DesktopSession::clickAndWaitForRedraw(window, x, y); };
    // The library tab, its import card, then "Crear copia de seguridad".
    QVERIFY2(open(200, 806), "the library tab did not show");
    QVERIFY2(open(287, 135), "the import card did not open");
    DesktopSession::click(window, 195, 113);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(portal->calls.size(), 1, 10000);
    FakeFileChooser::Call call = portal->calls.at(0);
    QCOMPARE(call.method, QStringLiteral("SaveFile"));
    QCOMPARE(call.title, QStringLiteral("Crear copia de seguridad"));
    // No documents folder on a fresh account: home, and nothing made for it.
    QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(), QFile::encodeName(home.path()) + '\0');
    QCOMPARE(call.options.value(QStringLiteral("current_name")).toString(), QStringLiteral("ZeduZizuz-playlists.json"));
    ZZ_TRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chosen), 10000);
    QCOMPARE(QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains(QStringLiteral("Documents")), false);
    // The page says so under the card, as after its own dialog. The file is there a moment before the
    // write's outcome reaches the page: the picture waits for the line.
    ZZ_TRY_VERIFY2_WITH_TIMEOUT(messageDrawn(DesktopSession::image(window)), "the page does not say the backup was written",
                                10000);
    QVERIFY(DesktopSession::waitForStill(window));
    DesktopSession::capture(window, QStringLiteral("EndToEnd-backupWritten-dark"));

    // "Restaurar" starts where that backup went.
    portal->response = 1;
    DesktopSession::click(window, 195, 168);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(portal->calls.size(), 2, 10000);
    call = portal->calls.at(1);
    QCOMPARE(call.method, QStringLiteral("OpenFile"));
    QCOMPARE(call.title, QStringLiteral("Restaurar"));
    QCOMPARE(call.options.value(QStringLiteral("current_folder")).toByteArray(),
             QFile::encodeName(home.filePath(QStringLiteral("copias"))) + '\0');

    // Without a chooser on the desktop: the page's own dialog, where a whole typed path is honoured. The
    // chooser leaves once its answer to "Restaurar" has gone out (it is queued here), and the next click
    // waits for the program to have taken that answer: the bus passes each connection's messages on in
    // order and the program handles its own in order, so its reply to a later call comes after.
    QCoreApplication::processEvents();
    portal.reset();
    QDBusConnection::disconnectFromBus(portalBus.name());
    QVERIFY2(!m_desktop.playerctl({QStringLiteral("status")}).isEmpty(), "the program did not answer on the bus");
    QVERIFY2(open(195, 113), "the page's own dialog did not open");
    DesktopSession::capture(window, QStringLiteral("EndToEnd-backupOwnDialog-dark"));
    QVERIFY2(open(195, 598), "the name field did not take the focus");
    const QString typed = home.filePath(QStringLiteral("copias/propia.json"));
    const QByteArray untyped = DesktopSession::picture(window);
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), typed});
    QVERIFY2(DesktopSession::waitForRedraw(window, untyped), "the typed path did not show");
    DesktopSession::capture(window, QStringLiteral("EndToEnd-backupOwnDialogTyped-dark"));
    DesktopSession::click(window, 281, 667);
    ZZ_TRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(typed), 10000);
    QFile written(typed);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("[]"));
}

ZZ_TEST_MAIN(tst_BackupEndToEnd)
#include "tst_BackupEndToEnd.moc"
