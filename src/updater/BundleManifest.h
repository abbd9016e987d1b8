#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The signed list of every file of a bundle: one line "<sha256> <mode> <size> <path>" per file, sorted
// by path, modes only 0755 or 0644. The manifest and its signature are the two files it does not list.
class BundleManifest
{
public:
    struct Entry
    {
        QByteArray sha256; // 64 lower-case hexadecimal digits
        int mode = 0;      // 0755 or 0644
        qint64 size = 0;
        QByteArray path; // relative to the bundle folder, as the file system spells it
    };

    static inline const QByteArray manifestPath = "_CodeSignature/manifest";
    static inline const QByteArray signaturePath = "_CodeSignature/manifest.minisig";

    // Nothing unless every line is well formed and the paths are strictly in byte order.
    static std::optional<BundleManifest> parse(const QByteArray &text);

    // True when the folder holds exactly the listed files (hidden ones included, links never followed,
    // anything but folders and regular files refused), each with the listed size, mode and digest.
    bool matches(const QString &folder) const;

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};
