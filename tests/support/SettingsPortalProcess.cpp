/*
 * Runs the fake portal program as a child process on the given bus and talks to it over a line
 * protocol. The constructor and command() block by calling waitForReadyRead, which fires
 * readyReadStandardOutput and so readOutput(). readOutput() turns "ready", "ok" and "read N" lines
 * into m_ready, m_done and m_reads, and treats any other line as a failure. Those fields are the
 * only way the waiting loops learn what the program did.
 */
#include "SettingsPortalProcess.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

// The wait limit for startup and for each command alike, in milliseconds.
constexpr int answerMs = 10000;

} // namespace

SettingsPortalProcess::SettingsPortalProcess(const QString &busAddress, const QString &colorScheme, bool holdReplies)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_process.setProcessEnvironment(environment);
    // The program's stderr goes straight to the test's stderr, while stdout is kept for the
    // protocol.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    QStringList arguments;
    if (holdReplies)
        arguments.append(QStringLiteral("--hold-replies"));
    arguments.append(colorScheme);
    m_process.start(QStringLiteral(ZZ_FAKE_SETTINGS_PORTAL), arguments);
    QElapsedTimer waited;
    waited.start();
    // Each wait gets only the time that is left; the loop stops when the program is ready, when it
    // exits, or when 10 s have passed.
    while (!m_ready && m_process.state() != QProcess::NotRunning && waited.elapsed() < answerMs)
        m_process.waitForReadyRead(int(answerMs - waited.elapsed()));
    if (!m_ready)
        qWarning() << "the fake settings portal did not start:" << m_process.errorString();
}

SettingsPortalProcess::~SettingsPortalProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // It ends with its input.
    m_process.closeWriteChannel();
    // The program gets 3 s to exit after its input closes; after that it is killed, and the code
    // waits up to 3 s more.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SettingsPortalProcess::change(const QString &colorScheme)
{
    return command(QStringLiteral("set ") + colorScheme);
}

bool SettingsPortalProcess::announce(const QString &settingNamespace, const QString &key, const QString &value)
{
    return command(QStringLiteral("announce %1 %2 %3").arg(settingNamespace, key, value));
}

bool SettingsPortalProcess::release()
{
    return command(QStringLiteral("release"));
}

bool SettingsPortalProcess::command(const QString &line)
{
    if (!isRunning()) {
        qWarning("the fake settings portal is not running");
        return false;
    }
    // Success means that at least one new "ok" arrived after this line was written. m_failure is
    // cleared so that an earlier failure does not end this wait.
    const int before = m_done;
    m_failure.clear();
    m_process.write(line.toUtf8() + '\n');
    QElapsedTimer waited;
    waited.start();
    while (m_done == before && m_failure.isEmpty() && m_process.state() == QProcess::Running
           && waited.elapsed() < answerMs)
        m_process.waitForReadyRead(int(answerMs - waited.elapsed()));
    if (m_done > before)
        return true;
    qWarning() << "the fake settings portal did not do" << line << m_failure;
    return false;
}

void SettingsPortalProcess::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    // Only complete lines are handled. With "ok\nrea" pending, the "ok" counts and "rea" waits for
    // the rest of its line.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line == "ready")
            m_ready = true;
        else if (line == "ok")
            ++m_done;
        else if (line.startsWith("read "))
            m_reads = line.mid(5).toInt();
        else
            m_failure = line;
    }
}
