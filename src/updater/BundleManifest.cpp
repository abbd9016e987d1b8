/*
 * Parses manifest text whose lines read "sha256 mode size path" into entries sorted strictly by
 * path, and checks a folder against it. Parsing rejects the whole text if any line is malformed.
 * The folder may hold only folders and regular files, and apart from the manifest and signature
 * files its files must be exactly the listed paths, each with the listed size, mode and SHA-256.
 * Any filesystem error makes the match fail.
 */
#include "updater/BundleManifest.h"

#include "updater/RegularFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

bool isLowerHex(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::optional<qint64> decimal(const QByteArray &text)
{
    // With at most 18 digits the value stays below 10^18, under qint64's maximum, so the loop
    // cannot overflow. Leading zeros are refused so that each size has one spelling: "007" fails
    // and "0" passes.
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.startsWith('0')))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isRelativePath(const QByteArray &path)
{
    // Empty, "." and ".." components rule out absolute paths ("/a" splits into an empty first
    // part), trailing or doubled slashes, and upward steps.
    if (path.isEmpty() || path.contains('\0'))
        return false;
    for (const QByteArray &component : path.split('/')) {
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    return true;
}

struct FileFacts
{
    qint64 size = 0;
    int mode = 0;
    QByteArray sha256;
};

std::optional<FileFacts> regularFileFacts(const fs::path &path)
{
    const auto opened = RegularFile::open(QFile::decodeName(path.c_str()));
    if (!opened)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read failure while hashing counts as no facts, so the match fails.
    if (!hash.addData(&opened->file()))
        return std::nullopt;
    return FileFacts{opened->size(), opened->mode(), hash.result().toHex()};
}

} // namespace

std::optional<BundleManifest> BundleManifest::parse(const QByteArray &text)
{
    BundleManifest manifest;
    // An empty text is an empty manifest, which matches only a folder with no files besides the
    // manifest and the signature.
    if (text.isEmpty())
        return manifest;
    if (!text.endsWith('\n'))
        return std::nullopt;
    // The text ends in '\n', so the split leaves one empty last piece, dropped next; "a\nb\n"
    // gives "a", "b", "".
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        const qsizetype third = second < 0 ? -1 : line.indexOf(' ', second + 1);
        if (third < 0)
            return std::nullopt;
        Entry entry;
        entry.sha256 = line.left(first);
        const QByteArray mode = line.mid(first + 1, second - first - 1);
        const auto size = decimal(line.mid(second + 1, third - second - 1));
        // The path is everything after the third space, so it may hold spaces; an extra space
        // earlier breaks the hash, mode or size check.
        entry.path = line.mid(third + 1);
        if (entry.sha256.size() != 64 || !isLowerHex(entry.sha256) || !size || !isRelativePath(entry.path))
            return std::nullopt;
        if (mode == "0755")
            entry.mode = 0755;
        else if (mode == "0644")
            entry.mode = 0644;
        else
            return std::nullopt;
        if (entry.path == manifestPath || entry.path == signaturePath)
            return std::nullopt;
        // Strictly increasing byte order refuses duplicate paths and fixes one order for the
        // entries.
        if (!manifest.m_entries.isEmpty() && manifest.m_entries.last().path >= entry.path)
            return std::nullopt;
        entry.size = *size;
        manifest.m_entries.append(entry);
    }
    return manifest;
}

bool BundleManifest::matches(const QString &folder) const
{
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return false;

    std::map<std::string, fs::path> files;
    // Directory symlinks are not followed, and symlink_status reports a link as itself, so any
    // link fails the regular-file test below.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error)
        return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return false;
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            return false;
        files.emplace(it->path().lexically_relative(root).native(), it->path());
    }
    if (error)
        return false;

    // The manifest and signature are not listed in the manifest, so they are removed before
    // counting.
    files.erase(manifestPath.toStdString());
    files.erase(signaturePath.toStdString());
    // Equal counts plus every entry being found means the two sets of paths are identical.
    if (files.size() != static_cast<size_t>(m_entries.size()))
        return false;
    for (const Entry &entry : m_entries) {
        const auto found = files.find(entry.path.toStdString());
        if (found == files.end())
            return false;
        const auto facts = regularFileFacts(found->second);
        if (!facts || facts->size != entry.size || facts->mode != entry.mode || facts->sha256 != entry.sha256)
            return false;
    }
    return true;
}
