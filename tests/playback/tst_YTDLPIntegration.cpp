#include "playback/YTDLPService.h"

#include "platform/SettingKeys.h"
#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestMain.h"
#include "Settle.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/ServiceConfig.h"
#include "playback/AudioStreamCache.h"
#include "playback/YTDLPEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

const QString videoID = QStringLiteral("aB3_dE5-gH7");
// Downloaded while videoID is resolved: its requests can be told from the resolution's.
const QString downloadedID = QStringLiteral("iJ9-kL1_mN3");

// The page requests that name the video.
qsizetype pageRequestsFor(const FakeHttpServer &server, const QString &id)
{
    qsizetype count = 0;
    for (const RecordedRequest &request : server.requestsTo(QStringLiteral("/watch")))
        count += request.rawQuery == QByteArray("v=") + id.toLatin1() ? 1 : 0;
    return count;
}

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
    void packagedProgramIsExecutable();
    void packagedProgramAnswersItsVersion();
    void packagedProgramCanUpdateItself();
    void resolvesAndDownloadsThroughTheRealProgram();

private:
    QString packaged() const { return Paths::resourceDir() + QStringLiteral("/yt-dlp"); }
    static QString downloads() { return Paths::applicationSupport() + QStringLiteral("/Downloads/guest"); }
    // The Python the packaged program names on its first line.
    QString interpreter() const;
    // Starts Python code with the packaged program's yt_dlp package importable from the zip, first.
    std::unique_ptr<QProcess> startWithPackagedModules(const QString &code) const;

    FakeHttpServer m_server;
    QByteArray m_audio = toneWav();
    // The engine and cache the application would make, at their default places.
    Defaults m_defaults{Defaults::applicationFilePath()};
    YTDLPEngine m_engine{YTDLPEngine::defaultConfiguration(), m_defaults};
    AudioStreamCache m_cache;
    // Python takes its time to start: the packaged program's own run, a look at its modules and the first
    // resolution all run side by side from the start, and the tests read their answers.
    std::unique_ptr<QProcess> m_versionRun;
    QByteArrayList m_modules; // the package's version, whether it came from the zip, its variant, what blocks an update
    std::unique_ptr<YTDLPService> m_service;
    std::optional<QCoro::Task<ResolvedAudioStream>> m_firstResolution;
    std::optional<QCoro::Task<QUrl>> m_download;
};

void tst_YTDLPIntegration::initTestCase()
{
    QVERIFY2(QFileInfo(packaged()).isFile(), qPrintable(packaged() + QStringLiteral(" was not built")));
    // Whatever yt-dlp might try beyond this machine goes to a closed local port instead.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, "http://127.0.0.1:9");
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    // The engine's self-update must not run here.
    m_defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);

    m_server.route(QStringLiteral("/watch"), FakeReply{302, {{"Location", "/media/tone.wav"}}, {}, 0, false});
    m_server.route(QStringLiteral("/media/tone.wav"), FakeReply{200, {{"Content-Type", "audio/wav"}}, m_audio, 0, false});

    m_versionRun = std::make_unique<QProcess>();
    m_versionRun->start(packaged(), {QStringLiteral("--version")});
    const std::unique_ptr<QProcess> modules = startWithPackagedModules(
        QStringLiteral("import os, yt_dlp.update, yt_dlp.version\n"
                       "print(yt_dlp.version.__version__)\n"
                       "print(os.path.realpath(yt_dlp.__file__).startswith(os.path.realpath(sys.argv[1]) + os.sep))\n"
                       "print(yt_dlp.update.detect_variant())\n"
                       "print(repr(yt_dlp.update.is_non_updateable()))"));
    m_service = std::make_unique<YTDLPService>(m_engine, m_cache, m_defaults, m_server.origin());
    m_firstResolution.emplace(m_service->resolve(videoID));
    QVERIFY(QDir().mkpath(downloads()));
    m_download.emplace(
        m_service->download(downloadedID, QUrl::fromLocalFile(downloads() + QStringLiteral("/") + downloadedID + QStringLiteral(".%(ext)s"))));

    // The resolution goes on in the event loop meanwhile.
    QVERIFY(settle([&] { return modules->state() == QProcess::NotRunning; }, 30000));
    m_modules = modules->exitStatus() == QProcess::NormalExit && modules->exitCode() == 0
        ? modules->readAllStandardOutput().split('\n')
        : QByteArrayList{"<failed>"};
}

QString tst_YTDLPIntegration::interpreter() const
{
    QFile file(packaged());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readLine().trimmed();
    return line.startsWith("#!") ? QString::fromLocal8Bit(line.mid(2)) : QString();
}

std::unique_ptr<QProcess> tst_YTDLPIntegration::startWithPackagedModules(const QString &code) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Isolated: neither the environment nor the user's own packages pick the modules.
    process->start(interpreter(), {QStringLiteral("-I"), QStringLiteral("-c"),
                                   QStringLiteral("import sys; sys.path.insert(0, sys.argv[1])\n") + code, packaged()});
    return process;
}

void tst_YTDLPIntegration::packagedProgramIsExecutable()
{
    QCOMPARE(modeOf(packaged()) & 0111, 0111);
    QVERIFY2(QFileInfo(interpreter()).isExecutable(), qPrintable(interpreter()));
}

void tst_YTDLPIntegration::packagedProgramAnswersItsVersion()
{
    QProcess &process = *m_versionRun;
    QVERIFY(settle([&] { return process.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray version = process.readAllStandardOutput().trimmed();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}")).match(QString::fromUtf8(version)).hasMatch(), version);
    // The version is that of the package inside the zip.
    QCOMPARE(m_modules.value(0), version);
}

void tst_YTDLPIntegration::packagedProgramCanUpdateItself()
{
    // Imported from the zip, yt-dlp knows itself as its own zip build and finds nothing against an update;
    // Debian's markings would name the package manager instead.
    QCOMPARE(m_modules.mid(1), (QByteArrayList{"True", "zip", "None", ""}));
}

void tst_YTDLPIntegration::resolvesAndDownloadsThroughTheRealProgram()
{
    YTDLPService &service = *m_service;

    const ResolvedAudioStream stream = awaitTask(std::move(*m_firstResolution));

    QCOMPARE(stream.url, QUrl(m_server.origin() + QStringLiteral("/media/tone.wav")));
    QVERIFY(!stream.headers.value(QStringLiteral("User-Agent")).isEmpty());
    QVERIFY(!stream.duration || std::abs(*stream.duration - 1.0) < 0.1);
    const qsizetype pages = pageRequestsFor(m_server, videoID);
    QVERIFY(pages > 0);

    // The packaged program was installed as the writable copy and run from there; no update was started.
    const QString copy = IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/Engine/yt-dlp");
    QCOMPARE(modeOf(copy), 0755);
    QFile installed(copy);
    QFile original(packaged());
    QVERIFY(installed.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), original.readAll());
    QVERIFY(!m_engine.hasStartedUpdate());
    QVERIFY(!QFile::exists(QFileInfo(copy).absolutePath() + QStringLiteral("/.yt-dlp-update")));

    // Cached now: a second resolution asks nothing of the server (the download may still be asking).
    QCOMPARE(awaitTask(service.resolve(videoID)), stream);
    QCOMPARE(pageRequestsFor(m_server, videoID), pages);
    QCOMPARE(m_cache.value(videoID), std::optional(stream));

    const QUrl file = awaitTask(std::move(*m_download));

    QCOMPARE(file, QUrl::fromLocalFile(downloads() + QStringLiteral("/") + downloadedID + QStringLiteral(".wav")));
    QFile downloaded(file.toLocalFile());
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), m_audio);
    QVERIFY(pageRequestsFor(m_server, downloadedID) > 0);
}

ZZ_TEST_MAIN(tst_YTDLPIntegration)
#include "tst_YTDLPIntegration.moc"
