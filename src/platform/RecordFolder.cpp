/*
 * Stores each record as "<key>.json" in one folder, written through QSaveFile after the file is
 * restricted to its owner, and reports each write or removal through changed(key). Files that
 * could not be read are moved or copied aside with UnreadableFile's naming. asideCopies and remove
 * find them again from the record's own path.
 */
#include "platform/RecordFolder.h"

#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UnreadableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {

Q_LOGGING_CATEGORY(recordsLog, "zeduzizuz.records")

bool writeWhole(const QString &path, const QByteArray &data)
{
    // QSaveFile writes a temporary file and renames it over the target only in commit, so a
    // failure at any earlier step leaves the old record untouched.
    QSaveFile file(path);
    // Made with the umask's mode, or an earlier file's: the user's records are theirs alone.
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::restrict(file) || file.write(data) != data.size()
        || !file.commit()) {
        qCWarning(recordsLog, "%s could not be written: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

QString RecordFolder::applicationPath()
{
    return Paths::applicationSupport();
}

RecordFolder::RecordFolder(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
}

QString RecordFolder::filePath(const QString &key) const
{
    return m_path + QLatin1Char('/') + key + QStringLiteral(".json");
}

bool RecordFolder::contains(const QString &key) const
{
    return QFileInfo::exists(filePath(key));
}

std::optional<QByteArray> RecordFolder::read(const QString &key) const
{
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool RecordFolder::write(const QString &key, const QByteArray &data)
{
    // The folder's result is not checked here: when the folder could not be made, writeWhole fails
    // and logs the reason.
    PrivateFiles::makeFolder(m_path);
    if (!writeWhole(filePath(key), data))
        return false;
    emit changed(key);
    return true;
}

bool RecordFolder::keepAside(const QString &key, const QString &reason)
{
    // True when the file was moved, and also when there was no file to move in the first place.
    return UnreadableFile::moveAside(filePath(key), reason).has_value() || !contains(key);
}

bool RecordFolder::writeAside(const QString &key, const QByteArray &data)
{
    PrivateFiles::makeFolder(m_path);
    const QString aside = UnreadableFile::freeAsidePath(filePath(key));
    if (!writeWhole(aside, data))
        return false;
    // No changed signal here: the record stored under the key itself is not altered.
    qCWarning(recordsLog, "an unreadable record %s is kept as %s", qUtf8Printable(key), qUtf8Printable(aside));
    return true;
}

QList<QByteArray> RecordFolder::asideCopies(const QString &key) const
{
    QList<QByteArray> copies;
    for (const QString &path : UnreadableFile::asideCopies(filePath(key))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            copies.append(file.readAll());
    }
    return copies;
}

void RecordFolder::remove(const QString &key)
{
    for (const QString &path : UnreadableFile::asideCopies(filePath(key)))
        QFile::remove(path);
    QFile::remove(filePath(key));
    // Emitted even when no file was there to remove.
    emit changed(key);
}
