#include "updater/BundleArchive.h"

#include "updater/UpdaterError.h"
#include "updater/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct ReaderFree
{
    void operator()(archive *a) const { archive_read_free(a); }
};

struct WriterFree
{
    void operator()(archive *a) const { archive_write_free(a); }
};

[[noreturn]] void refuse()
{
    throw UpdaterError(UpdaterError::invalidApplication);
}

// The folder could not be written: the file system's own text.
[[noreturn]] void failWriting(archive *disk)
{
    const int error = archive_errno(disk);
    if (error > 0)
        throw SystemError(qt_error_string(error), error);
    const char *text = archive_error_string(disk);
    throw SystemError(text ? QString::fromLocal8Bit(text) : qt_error_string(EIO), EIO);
}

// The entry's path below the bundle folder, without a folder's trailing slash; refuses any other path.
QByteArray checkedPath(archive_entry *entry, bool isFolder)
{
    const char *raw = archive_entry_pathname(entry);
    if (!raw)
        refuse();
    QByteArray path(raw);
    if (!path.startsWith(BundleArchive::bundleFolder + '/'))
        refuse();
    if (isFolder && path.endsWith('/'))
        path.chop(1);
    // No file system of ours takes a longer name; a bundle never needs one.
    if (path.size() > BundleArchive::maximumPathBytes)
        refuse();
    for (const QByteArray &component : path.split('/')) {
        if (component.isEmpty() || component == "." || component == ".." || component.size() > NAME_MAX)
            refuse();
    }
    return path;
}

} // namespace

BundleArchive::BundleArchive(qint64 maximumEntries, qint64 maximumBytes)
    : m_maximumEntries(maximumEntries)
    , m_maximumBytes(maximumBytes)
{
}

void BundleArchive::extract(const QString &archivePath, const QString &folder) const
{
    // Without links in the folder's own path, the secure-symlink guard can check the whole path.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        throw SystemError(qt_error_string(ENOENT), ENOENT);

    // A file that cannot be opened is this machine's failure; one that opens but is no tar.gz is the archive's.
    const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw SystemError(qt_error_string(error), error);
    }
    struct FdClose
    {
        int fd;
        ~FdClose() { ::close(fd); }
    } closing{fd};

    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    std::unique_ptr<archive, WriterFree> disk(archive_write_disk_new());
    if (!reader || !disk)
        throw SystemError(qt_error_string(ENOMEM), ENOMEM);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Paths are checked here before writing and made absolute below the folder (changing the working folder
    // would affect the whole process), so the absolute-path guard cannot be used; the others stay on. PERM
    // writes exactly the modes set below, whatever the umask.
    archive_write_disk_set_options(disk.get(),
                                   ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_fd(reader.get(), fd, 64 * 1024) != ARCHIVE_OK)
        refuse();

    const QByteArray base = QFile::encodeName(root) + '/';
    QSet<QByteArray> entries;
    QSet<QByteArray> files;
    QSet<QByteArray> impliedFolders;
    qint64 entryCount = 0;
    qint64 written = 0;
    std::array<char, 64 * 1024> buffer{};

    for (;;) {
        archive_entry *entry = nullptr;
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header < ARCHIVE_WARN)
            refuse();
        if (++entryCount > m_maximumEntries)
            refuse();

        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            refuse();
        const bool isFolder = type == AE_IFDIR;
        if (archive_entry_perm(entry) & 07000)
            refuse();
        const QByteArray path = checkedPath(entry, isFolder);

        // A path may appear once, a file may not sit where a folder is (or was implied by an earlier path),
        // and nothing may sit below a file.
        if (entries.contains(path) || (!isFolder && impliedFolders.contains(path)))
            refuse();
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
            const QByteArray ancestor = path.left(slash);
            if (files.contains(ancestor))
                refuse();
            impliedFolders.insert(ancestor);
        }
        entries.insert(path);
        if (!isFolder)
            files.insert(path);

        const bool executable = archive_entry_perm(entry) & 0111;
        archive_entry_set_perm(entry, isFolder || executable ? 0755 : 0644);
        archive_entry_acl_clear(entry);
        archive_entry_xattr_clear(entry);
        archive_entry_set_fflags(entry, 0, 0);
        archive_entry_copy_pathname(entry, (base + path).constData());
        // Without a size the disk writer keeps only the bytes given to it: with one, an entry refused midway
        // would still be grown to the size its header announces when the writer is freed.
        archive_entry_unset_size(entry);
        if (archive_write_header(disk.get(), entry) < ARCHIVE_WARN)
            failWriting(disk.get());

        if (!isFolder) {
            // The bytes are counted as they are written: holes of sparse entries are written as zeros and
            // count, and a small compressed entry that inflates past the limit stops at the limit.
            for (;;) {
                const la_ssize_t size = archive_read_data(reader.get(), buffer.data(), buffer.size());
                if (size == 0)
                    break;
                if (size < 0)
                    refuse();
                written += size;
                if (written > m_maximumBytes)
                    refuse();
                if (archive_write_data(disk.get(), buffer.data(), static_cast<size_t>(size)) != size)
                    failWriting(disk.get());
            }
        }
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_WARN)
            failWriting(disk.get());
    }
    if (archive_write_close(disk.get()) < ARCHIVE_WARN)
        failWriting(disk.get());
}
