#include "platform/UnreadableFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <tuple>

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
    const QString stem = info.fileName() + asideMark;
    // Oldest first: by the UTC stamp, which sorts as text, then by the counter, which does not ("-10" after
    // "-2"); a copy without a counter is the first of its second.
    struct Copy
    {
        QString stamp;
        qulonglong counter = 1;
        QString path;
    };
    QList<Copy> copies;
    for (const QFileInfo &found : folder.entryInfoList({stem + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        Copy copy{found.fileName().mid(stem.size()), 1, found.absoluteFilePath()};
        const qsizetype dash = copy.stamp.indexOf(QLatin1Char('-'));
        bool numbered = false;
        const qulonglong counter = dash < 0 ? 0 : copy.stamp.mid(dash + 1).toULongLong(&numbered);
        if (numbered) {
            copy.counter = counter;
            copy.stamp.truncate(dash);
        }
        copies.append(std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return std::tie(a.stamp, a.counter) < std::tie(b.stamp, b.counter);
    });
    QStringList paths;
    for (const Copy &copy : std::as_const(copies))
        paths.append(copy.path);
    return paths;
}

} // namespace UnreadableFile
