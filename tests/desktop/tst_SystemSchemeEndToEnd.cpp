#include "CatalogReplies.h"
#include "DesktopSession.h"
#include "PromptTry.h"
#include "SettingsPortalProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// The window's background in each scheme, as the window draws it.
const QColor darkBackground(10, 10, 12);
const QColor lightBackground(246, 248, 251);

// Within rounding of the renderer.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

// The real program with "Sistema" as its theme, on a desktop whose settings portal (the fake program) first
// prefers dark and then changes its mind, twice: the window follows each change without a restart.
class tst_SystemSchemeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowFollowsTheDesktop();

private:
    // Pictures the window until its corner shows `background` (or the time is up); the last picture's corner.
    QColor waitForBackground(const QColor &background, const QString &name);

    DesktopSession m_desktop;
    std::unique_ptr<SettingsPortalProcess> m_portal;
    QString m_window;
};

void tst_SystemSchemeEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("no X display (run under xvfb-run)");
    const QString config = m_desktop.home() + QStringLiteral("/config/ZeduZizuz/defaults.json");
    QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
    QFile settings(config);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QJsonDocument(QJsonObject{{QStringLiteral("theme"), QStringLiteral("Sistema")}}).toJson());
    settings.close();
    // Songs without pictures for whatever the home tab asks.
    m_desktop.catalog().setFallback([](const RecordedRequest &) {
        using namespace CatalogReplies;
        QJsonArray rows;
        for (int i = 1; i <= 6; ++i)
            rows.append(listItem(songRow(QStringLiteral("song%1").arg(i, 7, 10, QLatin1Char('0')),
                                         QStringLiteral("Canción %1").arg(i),
                                         songSubtitle(QStringLiteral("Artista"), QStringLiteral("UCartist0000000000000001")),
                                         {})));
        return FakeReply::json(answerWithRows(rows));
    });

    m_portal = std::make_unique<SettingsPortalProcess>(m_desktop.busAddress(), QStringLiteral("1"));
    QVERIFY(m_portal->isRunning());
    QVERIFY(m_desktop.start());
    m_window = DesktopSession::findWindow();
    QVERIFY2(!m_window.isEmpty(), "no window");
}

void tst_SystemSchemeEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
    m_portal.reset();
}

QColor tst_SystemSchemeEndToEnd::waitForBackground(const QColor &background, const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    QColor corner;
    do {
        const QImage picture = DesktopSession::image(m_window);
        corner = picture.isNull() ? QColor() : picture.pixelColor(2, 2);
        if (near(corner, background))
            break;
        QTest::qWait(5);
    } while (waited.elapsed() < 20000);
    DesktopSession::capture(m_window, name);
    return corner;
}

void tst_SystemSchemeEndToEnd::windowFollowsTheDesktop()
{
    // The program asked the portal once, at its start.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_portal->reads(), 1, 10000);
    QColor corner = waitForBackground(darkBackground, QStringLiteral("EndToEnd-Sistema-dark"));
    QVERIFY2(near(corner, darkBackground), qPrintable(corner.name()));

    QVERIFY(m_portal->change(QStringLiteral("2")));
    corner = waitForBackground(lightBackground, QStringLiteral("EndToEnd-Sistema-light"));
    QVERIFY2(near(corner, lightBackground), qPrintable(corner.name()));

    QVERIFY(m_portal->change(QStringLiteral("1")));
    corner = waitForBackground(darkBackground, QStringLiteral("EndToEnd-Sistema-darkAgain"));
    QVERIFY2(near(corner, darkBackground), qPrintable(corner.name()));
    QCOMPARE(m_portal->reads(), 1);
}

ZZ_TEST_MAIN(tst_SystemSchemeEndToEnd)
#include "tst_SystemSchemeEndToEnd.moc"
