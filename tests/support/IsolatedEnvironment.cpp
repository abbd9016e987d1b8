#include "IsolatedEnvironment.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {
IsolatedEnvironment *currentEnvironment = nullptr;
}

IsolatedEnvironment::IsolatedEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/zeduzizuz-test-XXXXXX"))
{
    Q_ASSERT(m_dir.isValid());
    // GStreamer would rebuild the list of its plugins in each test's fresh cache, at 0.2 s a process (gst-launch
    // fixtures included): the tests share one beside their temporary folders. It lists installed plugins only,
    // and GStreamer checks it against their files.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY")) {
        qputenv("GST_REGISTRY",
                QFile::encodeName(QDir::tempPath() + QStringLiteral("/zeduzizuz-tests-gst-registry-%1.bin").arg(::getuid())));
    }
    const QList<std::pair<const char *, QString>> variables{
        {"HOME", home()},
        {"XDG_CONFIG_HOME", configHome()},
        {"XDG_DATA_HOME", dataHome()},
        {"XDG_CACHE_HOME", cacheHome()},
        {"XDG_RUNTIME_DIR", runtimeDir()},
    };
    for (const auto &[name, path] : variables) {
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    currentEnvironment = this;
}

IsolatedEnvironment &IsolatedEnvironment::current()
{
    Q_ASSERT(currentEnvironment);
    return *currentEnvironment;
}

QString IsolatedEnvironment::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString IsolatedEnvironment::configHome() const
{
    return m_dir.path() + QStringLiteral("/config");
}

QString IsolatedEnvironment::dataHome() const
{
    return m_dir.path() + QStringLiteral("/data");
}

QString IsolatedEnvironment::cacheHome() const
{
    return m_dir.path() + QStringLiteral("/cache");
}

QString IsolatedEnvironment::runtimeDir() const
{
    return m_dir.path() + QStringLiteral("/runtime");
}
