/*
 * Builds the application's file locations from the XDG locations that QStandardPaths reports, each
 * under a "ZeduZizuz" folder except the Downloads folder, and finds the shipped resources by
 * probing folders near the executable. Nothing here creates a folder.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ZeduZizuz");
}

QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString configFile(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/ZeduZizuz/")
        + name;
}

QString cacheFolder(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/ZeduZizuz/")
        + name;
}

QString resourceDir()
{
    // An environment value wins even when the folder it names does not exist; an empty value
    // counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("ZEDUZIZUZ_RESOURCE_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString installed = exeDir.absoluteFilePath(QStringLiteral("../share/zeduzizuz"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    // In the build tree the executables sit two or three levels below the top, beside "resources".
    for (const auto *up : {"../resources", "../../resources", "../../../resources"}) {
        const QString candidate = exeDir.absoluteFilePath(QString::fromLatin1(up));
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    // When no candidate exists, the install path is returned anyway, so callers may get a path
    // that is not there.
    return QDir::cleanPath(installed);
}

} // namespace Paths
