#include "playback/YTDLPService.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestMain.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/ServiceConfig.h"
#include "playback/AudioStreamCache.h"
#include "playback/YTDLPEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cmath>

#include <sys/stat.h>

namespace {

const QString videoID = QStringLiteral("aB3_dE5-gH7");

// One second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
QByteArray toneWav()
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate; ++i) {
        const qint16 value = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        char bytes[2];
        qToLittleEndian(value, bytes);
        samples.append(bytes, 2);
    }
    auto u32 = [](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    auto u16 = [](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 2);
    };
    return "RIFF" + u32(quint32(36 + samples.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate)
        + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(samples.size())) + samples;
}

int modeOf(const QString &path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class tst_YTDLPIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void launcherIsExecutable();
    void launcherRefusesUpdates_data();
    void launcherRefusesUpdates();
    void resolvesAndDownloadsThroughTheRealProgram();

private:
    QString launcher() const { return Paths::resourceDir() + QStringLiteral("/yt-dlp"); }

    FakeHttpServer m_server;
    QByteArray m_audio = toneWav();
    // The engine and cache the application would make, at their default places.
    Defaults m_defaults{Defaults::applicationFilePath()};
    YTDLPEngine m_engine{YTDLPEngine::defaultConfiguration(), m_defaults};
    AudioStreamCache m_cache;
};

void tst_YTDLPIntegration::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/yt-dlp")).isExecutable(), "the yt-dlp package is not installed");
    // Whatever yt-dlp might try beyond this machine goes to a closed local port instead.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, "http://127.0.0.1:9");
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    // The engine's self-update must not run here.
    m_defaults.setDouble(YTDLPEngine::updateKey, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);

    m_server.route(QStringLiteral("/watch"), FakeReply{302, {{"Location", "/media/tone.wav"}}, {}, 0, false});
    m_server.route(QStringLiteral("/media/tone.wav"), FakeReply{200, {{"Content-Type", "audio/wav"}}, m_audio, 0, false});
}

void tst_YTDLPIntegration::launcherIsExecutable()
{
    QVERIFY2(QFileInfo(launcher()).isFile(), qPrintable(launcher()));
    QCOMPARE(modeOf(launcher()) & 0111, 0111);
}

void tst_YTDLPIntegration::launcherRefusesUpdates_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("--update-to stable@latest") << QStringList{QStringLiteral("--update-to"), QStringLiteral("stable@latest")};
    QTest::newRow("--update-to=nightly") << QStringList{QStringLiteral("--update-to=nightly")};
    QTest::newRow("among other options") << QStringList{QStringLiteral("--no-warnings"), QStringLiteral("--update-to"),
                                                        QStringLiteral("stable")};
    QTest::newRow("-U") << QStringList{QStringLiteral("-U")};
    QTest::newRow("--update") << QStringList{QStringLiteral("--update")};
}

void tst_YTDLPIntegration::launcherRefusesUpdates()
{
    QFETCH(QStringList, arguments);

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(launcher(), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // Refused by the launcher itself: yt-dlp never started.
    QVERIFY2(process.readAll().contains("cannot update itself"), "not the launcher's refusal");
}

void tst_YTDLPIntegration::resolvesAndDownloadsThroughTheRealProgram()
{
    YTDLPService service(m_engine, m_cache, m_defaults, m_server.origin());

    const ResolvedAudioStream stream = awaitTask(service.resolve(videoID));

    QCOMPARE(stream.url, QUrl(m_server.origin() + QStringLiteral("/media/tone.wav")));
    QVERIFY(!stream.headers.value(QStringLiteral("User-Agent")).isEmpty());
    QVERIFY(!stream.duration || std::abs(*stream.duration - 1.0) < 0.1);
    const QList<RecordedRequest> pages = m_server.requestsTo(QStringLiteral("/watch"));
    QVERIFY(!pages.isEmpty());
    QCOMPARE(pages.first().rawQuery, QByteArray("v=") + videoID.toLatin1());

    // The launcher was installed as the writable copy and run from there; no update was started.
    const QString copy = IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/Engine/yt-dlp");
    QCOMPARE(modeOf(copy), 0755);
    QFile installed(copy);
    QFile packaged(launcher());
    QVERIFY(installed.open(QIODevice::ReadOnly) && packaged.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), packaged.readAll());
    QVERIFY(!m_engine.hasStartedUpdate());
    QVERIFY(!QFile::exists(QFileInfo(copy).absolutePath() + QStringLiteral("/.yt-dlp-update")));

    // Cached now: a second resolution asks nothing of the server.
    const qsizetype requests = m_server.requests().size();
    QCOMPARE(awaitTask(service.resolve(videoID)), stream);
    QCOMPARE(m_server.requests().size(), requests);
    QCOMPARE(m_cache.value(videoID), std::optional(stream));

    const QString folder = Paths::applicationSupport() + QStringLiteral("/Downloads/guest");
    QVERIFY(QDir().mkpath(folder));
    const QUrl file = awaitTask(
        service.download(videoID, QUrl::fromLocalFile(folder + QStringLiteral("/") + videoID + QStringLiteral(".%(ext)s"))));

    QCOMPARE(file, QUrl::fromLocalFile(folder + QStringLiteral("/") + videoID + QStringLiteral(".wav")));
    QFile downloaded(file.toLocalFile());
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), m_audio);
    QVERIFY(m_server.requests().size() > requests);
}

ZZ_TEST_MAIN(tst_YTDLPIntegration)
#include "tst_YTDLPIntegration.moc"
