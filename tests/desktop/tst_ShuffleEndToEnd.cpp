#include "CatalogReplies.h"
#include "DesktopSession.h"
#include "PromptTry.h"
#include "TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

namespace {

const QString videoID = QStringLiteral("aB3_dE5-gH7");
const QString title = QStringLiteral("Cielito lindo");

} // namespace

// The real program on the test's X server: a new user (no history, favourites or files) chooses the
// home actions and "Aleatorio", and the catalog's song plays, as the desktop's media controls see it.
class tst_ShuffleEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shuffleFromHomePlaysACatalogSong();

private:
    QString playerctl(const QStringList &arguments) const { return m_desktop.playerctl(arguments); }

    DesktopSession m_desktop;
};

void tst_ShuffleEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");

    using namespace CatalogReplies;
    m_desktop.catalog().route(QStringLiteral("/youtubei/v1/search"),
                              FakeReply::json(answerWithRows(QJsonArray{listItem(
                                  songRow(videoID, title, songSubtitle(QStringLiteral("Mariachi Vargas"), QStringLiteral("UCmariachi")),
                                          {}))})));
    m_desktop.ytdlp().setStream(videoID, m_desktop.toneUrl(), 30.0, {});
    QVERIFY(m_desktop.start());
}

void tst_ShuffleEndToEnd::cleanupTestCase()
{
    m_desktop.stop();
}

void tst_ShuffleEndToEnd::shuffleFromHomePlaysACatalogSong()
{
    const QString window = DesktopSession::findWindow();
    QVERIFY2(!window.isEmpty(), "no window");
    // Give the scene its first frames before clicking.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));
    // The home feed's own three searches come first.
    ZZ_TRY_COMPARE_WITH_TIMEOUT(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).size(), 3, 30000);

    // Where the bar puts them in the 390 × 844 window with no mini player: the home-actions button at the
    // bar's right end, then the popover's second row above it.
    QVERIFY2(DesktopSession::clickAndWaitForRedraw(window, 320, 806), "the home actions did not open");
    DesktopSession::click(window, 250, 742);

    ZZ_TRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}), title);
    QCOMPARE(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).size(), 4);
    QVERIFY(m_desktop.catalog().requestsTo(QStringLiteral("/youtubei/v1/search")).last().body.contains("Música México éxitos"));

    // The mini player has come up above the bar; the pointer moves out of the picture.
    DesktopSession::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY2(DesktopSession::waitForStill(window), "the window kept changing");
    QVERIFY(QFile::exists(DesktopSession::capture(window, QStringLiteral("EndToEnd-shufflePlaying-dark"))));
}

ZZ_TEST_MAIN(tst_ShuffleEndToEnd)
#include "tst_ShuffleEndToEnd.moc"
