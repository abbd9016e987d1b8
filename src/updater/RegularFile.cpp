/*
 * Opens a path read-only without following a final symlink, and records the size and permission
 * bits from the open descriptor itself.
 */
#include "updater/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<RegularFile> RegularFile::open(const QString &path)
{
    // O_CLOEXEC keeps the descriptor out of child processes started later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<RegularFile> opened(new RegularFile);
    // AutoCloseHandle hands the descriptor to QFile. If QFile refuses it, it is closed by hand
    // here.
    if (!opened->m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    struct stat info {};
    // Returning null here destroys the object, whose QFile then closes the descriptor. A directory
    // opens read-only without error, so S_ISREG is what refuses it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    opened->m_size = static_cast<qint64>(info.st_size);
    // Only the permission bits are kept: st_mode 0100755 gives 0755.
    opened->m_mode = static_cast<int>(info.st_mode & 07777);
    return opened;
}
