#pragma once

#include <QByteArray>
#include <QString>

// A release archive (tar.gz) holding one bundle folder. Extraction writes only folders and regular files,
// every one below the bundle folder, with fixed modes and nothing else restored from the archive.
class BundleArchive
{
public:
    static inline const QByteArray bundleFolder = "ZeduZizuz.app";
    static constexpr qint64 defaultMaximumEntries = 10000;
    static constexpr qint64 defaultMaximumBytes = qint64(1) << 30;
    // Of an entry's path inside the archive; each of its names is at most NAME_MAX bytes.
    static constexpr qsizetype maximumPathBytes = 1024;

    explicit BundleArchive(qint64 maximumEntries = defaultMaximumEntries, qint64 maximumBytes = defaultMaximumBytes);

    // Extracts the archive at archivePath into the existing empty folder. Throws UpdaterError
    // invalidApplication when the archive is not a readable tar.gz or breaks a rule (an entry that is not a
    // folder or a regular file, a path outside the bundle folder, absolute or holding "..", a path given
    // twice, a name longer than a file name can be, setuid, setgid or sticky bits, too many entries or
    // bytes); SystemError when the archive file cannot be opened or the folder cannot be written. A refused
    // file keeps at most the bytes written before the refusal. Files get 0755 when the archive marks them
    // executable, else 0644; folders 0755.
    void extract(const QString &archivePath, const QString &folder) const;

private:
    qint64 m_maximumEntries;
    qint64 m_maximumBytes;
};
