#include "CatalogReplies.h"
#include "FakeCatalogYtDlp.h"
#include "FakeHttpServer.h"
#include "PrivateSessionBus.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

const QStringList videoIDs{QStringLiteral("aB3_dE5-gH7"), QStringLiteral("bB3_dE5-gH7")};
const QStringList titles{QStringLiteral("Cielito lindo"), QStringLiteral("Bésame mucho")};

// Thirty seconds of a quiet tone, 8 kHz mono 16-bit PCM: long enough to still be playing when asked.
QByteArray toneWav()
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate * 30; ++i) {
        char bytes[2];
        qToLittleEndian(qint16(2000 * std::sin(2 * M_PI * 440 * i / rate)), bytes);
        samples.append(bytes, 2);
    }
    const auto u32 = [](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    const auto u16 = [](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 2);
    };
    return "RIFF" + u32(quint32(36 + samples.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate)
        + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(samples.size())) + samples;
}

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
    QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QString playerctl(const QStringList &arguments);

    QTemporaryDir m_home;
    QTemporaryDir m_resources;
    PrivateSessionBus m_bus;
    FakeHttpServer m_catalog;
    FakeHttpServer m_media;
    FakeCatalogYtDlp m_ytdlp;
    QProcess m_player;
};

void tst_FullPlayerEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (run under xvfb-run)");
    QVERIFY(!m_bus.address().isEmpty());
    QVERIFY(QFile::copy(m_ytdlp.program(), m_resources.filePath(QStringLiteral("yt-dlp"))));
    QFile::setPermissions(m_resources.filePath(QStringLiteral("yt-dlp")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    using namespace CatalogReplies;
    const auto row = [](int i) {
        return listItem(songRow(videoIDs[i], titles[i],
                                songSubtitle(QStringLiteral("Mariachi Vargas"), QStringLiteral("UCmariachi")), {}));
    };
    m_catalog.route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(answerWithRows(QJsonArray{row(0), row(1)})));
    m_media.route(QStringLiteral("/tone.wav"), {200, {{"Content-Type", "audio/wav"}}, toneWav(), 0, false});
    for (const QString &id : videoIDs)
        m_ytdlp.setStream(id, QUrl(m_media.origin() + QStringLiteral("/tone.wav")), 30.0, {});

    QProcessEnvironment environment = m_bus.clientEnvironment();
    const QString home = m_home.path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    for (const char *service : {"PREVIEWS_ORIGIN", "LYRICS_ORIGIN", "WEB_PLAYER_ORIGIN", "EMBED_ORIGIN", "RELEASES_URL",
                                "CONTRIBUTORS_ORIGIN", "RECOGNITION_URL"})
        environment.insert(QStringLiteral("ZEDUZIZUZ_") + QLatin1String(service), QStringLiteral("http://127.0.0.1:9"));
    // A guest: no account overlay covers the tabs.
    environment.remove(QStringLiteral("ZEDUZIZUZ_BACKEND_URL"));
    environment.insert(QStringLiteral("ZEDUZIZUZ_CATALOG_ORIGIN"), m_catalog.origin());
    environment.insert(QStringLiteral("ZEDUZIZUZ_RESOURCE_DIR"), m_resources.path());
    environment.insert(QStringLiteral("ZEDUZIZUZ_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
    environment.insert(QStringLiteral("FENN_DISABLE_KEYCHAIN"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    m_player.setProcessEnvironment(environment);
    m_player.setProcessChannelMode(QProcess::ForwardedChannels);
    m_player.start(QStringLiteral(ZZ_PROGRAM), {});
    QVERIFY(m_player.waitForStarted());
}

void tst_FullPlayerEndToEnd::cleanupTestCase()
{
    if (m_player.state() != QProcess::NotRunning) {
        m_player.terminate();
        if (!m_player.waitForFinished(10000))
            m_player.kill();
    }
}

QString tst_FullPlayerEndToEnd::run(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString tst_FullPlayerEndToEnd::playerctl(const QStringList &arguments)
{
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zeduzizuz")} + arguments,
               m_bus.clientEnvironment());
}

void tst_FullPlayerEndToEnd::fullPlayerControlsPlayback()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString window =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^ZeduZizuz$")},
            environment)
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!window.isEmpty(), "no window");
    QTRY_VERIFY_WITH_TIMEOUT(!playerctl({QStringLiteral("status")}).isEmpty(), 30000);
    QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

    const auto click = [&](int x, int y) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")},
            environment);
    };
    // The home-actions button at the bar's right end, then "Aleatorio" in its popover.
    click(320, 806);
    QTest::qWait(500); // the popover opens on the next frames; nothing to poll from outside the process
    click(250, 742);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
    const QString first = playerctl({QStringLiteral("metadata"), QStringLiteral("title")});
    QVERIFY2(titles.contains(first), qPrintable(first));

    // The mini player's title above the bar opens the full player, whose play button sits in the middle of
    // the transport row and the next button to its right.
    QTest::qWait(500);
    click(110, 738);
    QTest::qWait(1000); // the sheet opens on the next frames
    click(195, 634);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 10000);
    QDir().mkpath(QStringLiteral(ZZ_SCREENSHOT_DIR));
    run(QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("ximagesrc"), QStringLiteral("xid=") + window, QStringLiteral("num-buffers=1"),
         QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("pngenc"),
         QStringLiteral("!"), QStringLiteral("filesink"),
         QStringLiteral("location=" ZZ_SCREENSHOT_DIR "/EndToEnd-fullPlayerPaused-dark.png")},
        environment);
    click(195, 634);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 10000);

    click(291, 634);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}), titles.value(1 - titles.indexOf(first)), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 30000);
}

ZZ_TEST_MAIN(tst_FullPlayerEndToEnd)
#include "tst_FullPlayerEndToEnd.moc"
