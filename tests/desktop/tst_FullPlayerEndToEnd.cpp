#include "CatalogReplies.h"
#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QTest>

namespace {

const QStringList videoIDs{QStringLiteral("aB3_dE5-gH7"), QStringLiteral("bB3_dE5-gH7")};
const QStringList titles{QStringLiteral("Cielito lindo"), QStringLiteral("Bésame mucho")};

} // namespace

// The real program on the test's X server: a song starts from the home actions' "Aleatorio", the mini
// player opens the full player, and its pause, play and next buttons drive playback as the desktop's media
// controls see it.
class tst_FullPlayerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullPlayerControlsPlayback();

private:
    QString playerctl(const QStringList &arguments) const { return m_desktop.playerctl(arguments); }

    DesktopSession m_desktop;
};

void tst_FullPlayerEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");

    using namespace CatalogReplies;
    const auto row = [](int i) {
        return listItem(songRow(videoIDs[i], titles[i],
                                songSubtitle(QStringLiteral("Mariachi Vargas"), QStringLiteral("UCmariachi")), {}));
    };
    m_desktop.catalog().route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(answerWithRows(QJsonArray{row(0), row(1)})));
    for (const QString &id : videoIDs)
        m_desktop.ytdlp().setStream(id, m_desktop.toneUrl(), 30.0, {});
    QVERIFY(m_desktop.start());
}

void tst_FullPlayerEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
}

void tst_FullPlayerEndToEnd::fullPlayerControlsPlayback()
{
    const QString window = DesktopSession::findWindow();
    QVERIFY2(!window.isEmpty(), "no window");
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

    const auto click = [&](int x, int y) { DesktopSession::click(window, x, y); };
    // The home-actions button at the bar's right end, then "Aleatorio" in its popover once that is drawn.
    QVERIFY2(DesktopSession::clickAndWaitForRedraw(window, 320, 806), "the home actions did not open");
    click(250, 742);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    const QString first = playerctl({QStringLiteral("metadata"), QStringLiteral("title")});
    QVERIFY2(titles.contains(first), qPrintable(first));

    // The mini player's title above the bar opens the full player, whose play button sits in the middle of
    // the transport row and the next button to its right. The sheet takes clicks once it is drawn and its
    // transition is over; it covers far more of the window than the mini player's progress ring that turns
    // meanwhile.
    QVERIFY2(DesktopSession::clickAndWaitForRedraw(window, 110, 738, 0.25), "the full player did not open");
    click(195, 655);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 10000);
    DesktopSession::capture(window, QStringLiteral("EndToEnd-fullPlayerPaused-dark"));
    click(195, 655);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 10000);

    click(291, 655);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}), titles.value(1 - titles.indexOf(first)), 30000);
    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
}

ZZ_TEST_MAIN(tst_FullPlayerEndToEnd)
#include "tst_FullPlayerEndToEnd.moc"
