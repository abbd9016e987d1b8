#include "platform/UnreadableFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(storedFilesLog, "zeduzizuz.storage")

const QString asideMark = QStringLiteral(".unreadable-");

} // namespace

namespace UnreadableFile {

QString freeAsidePath(const QString &path)
{
    const QString stamped =
        path + asideMark + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Two damaged copies within one second must not meet: a counter tells them apart.
    QString aside = stamped;
    for (int copy = 2; QFileInfo::exists(aside); ++copy)
        aside = stamped + QLatin1Char('-') + QString::number(copy);
    return aside;
}

std::optional<QString> moveAside(const QString &path, const QString &reason)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // rename() never replaces a file; another try takes the next free name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString aside = freeAsidePath(path);
        if (QFile::rename(path, aside)) {
            qCWarning(storedFilesLog, "%s cannot be read (%s); kept it as %s", qUtf8Printable(path),
                      qUtf8Printable(reason), qUtf8Printable(aside));
            return aside;
        }
    }
    qCWarning(storedFilesLog, "%s cannot be read (%s) and could not be kept aside", qUtf8Printable(path),
              qUtf8Printable(reason));
    return std::nullopt;
}

QStringList asideCopies(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QStringList copies;
    // The UTC stamp in the name sorts oldest first.
    const QFileInfoList found =
        folder.entryInfoList({info.fileName() + asideMark + QLatin1Char('*')}, QDir::Files, QDir::Name);
    for (const QFileInfo &copy : found)
        copies.append(copy.absoluteFilePath());
    return copies;
}

} // namespace UnreadableFile
