#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>

namespace {

// 8 kHz mono 16-bit PCM.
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

DesktopSession::DesktopSession()
{
    m_media.route(QStringLiteral("/tone.wav"), {200, {{"Content-Type", "audio/wav"}}, toneWav(), 0, false});
}

DesktopSession::~DesktopSession()
{
    stop();
}

bool DesktopSession::hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

QUrl DesktopSession::toneUrl() const
{
    return QUrl(m_media.origin() + QStringLiteral("/tone.wav"));
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = m_bus.clientEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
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
    environment.insert(m_variables);
    return environment;
}

QByteArray DesktopSession::errorOutput() const
{
    QFile file(m_home.filePath(QStringLiteral("stderr.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DesktopSession::start()
{
    if (m_bus.address().isEmpty()) {
        qWarning("no private session bus");
        return false;
    }
    if (!QFile::copy(m_ytdlp.program(), m_resources.filePath(QStringLiteral("yt-dlp")))) {
        qWarning("the resolver could not be installed");
        return false;
    }
    QFile::setPermissions(m_resources.filePath(QStringLiteral("yt-dlp")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QDir().mkpath(runtimeDir());
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_player.setProcessEnvironment(environment());
    m_player.setProcessChannelMode(m_captureErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    if (m_captureErrors)
        m_player.setStandardErrorFile(m_home.filePath(QStringLiteral("stderr.log")));
    m_player.start(QStringLiteral(ZZ_PROGRAM), {});
    if (!m_player.waitForStarted()) {
        qWarning() << "the program did not start:" << m_player.errorString();
        return false;
    }
    return true;
}

void DesktopSession::stop()
{
    if (m_player.state() != QProcess::NotRunning) {
        m_player.terminate();
        if (!m_player.waitForFinished(10000))
            m_player.kill();
    }
}

void DesktopSession::kill()
{
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished(10000);
    }
}

QString DesktopSession::run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                           int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString DesktopSession::playerctl(const QStringList &arguments) const
{
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zeduzizuz")} + arguments,
               m_bus.clientEnvironment());
}

QString DesktopSession::findWindow()
{
    // A cold start on a loaded machine has taken over 30 s to show its window.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^ZeduZizuz$")},
               QProcessEnvironment::systemEnvironment(), 90000)
        .section(QLatin1Char('\n'), 0, 0);
}

void DesktopSession::click(const QString &window, int x, int y)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                                    QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

QString DesktopSession::capture(const QString &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ZZ_SCREENSHOT_DIR));
    const QString path = QStringLiteral(ZZ_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    run(QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("ximagesrc"), QStringLiteral("xid=") + window, QStringLiteral("num-buffers=1"),
         QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("pngenc"),
         QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    return path;
}
