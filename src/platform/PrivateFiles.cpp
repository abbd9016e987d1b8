#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PrivateFiles {

namespace {

constexpr QFileDevice::Permissions folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

bool makeFolder(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).isDir()) {
        // Made with its mode, so that it is never open to others, even for a moment.
        const QString parent = QFileInfo(absolute).absolutePath();
        if (!QDir().mkpath(parent) || (!QDir().mkdir(absolute, folderMode) && !QFileInfo(absolute).isDir()))
            return false;
    }
    return QFile::setPermissions(absolute, folderMode);
}

bool restrict(QFileDevice &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace PrivateFiles
