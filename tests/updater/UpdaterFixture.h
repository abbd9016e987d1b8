#pragma once

#include "updater/Release.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

// Releases for the updater's tests: minisign keys, bundles made by scripts/bundle, archives read and
// rewritten entry by entry.
namespace UpdaterFixture {

struct KeyPair
{
    QString secretKeyPath;
    QByteArray publicKey; // the public key file's text
};

// A fresh key pair without a password (minisign -G -W) in folder/<name>.{pub,key}.
KeyPair makeKeys(const QString &folder, const QString &name);

// A bundle's content: bin/zeduzizuz, a shell program that writes "$FENN_APP_PATH" and its own path to
// recordFile when started; share/zeduzizuz/sound.txt; a hidden file.
QString makeProgramTree(const QString &folder, const QString &recordFile);

struct Archive
{
    QString path;
    QByteArray sha256; // lower-case hexadecimal
};

// Runs scripts/bundle --root root --version version --key secretKey --out outFolder.
Archive makeRelease(const QString &root, const QString &version, const QString &secretKey, const QString &outFolder);
// The same, started: several can be made side by side, each waited for with finishRelease().
std::unique_ptr<QProcess> startRelease(const QString &root, const QString &version, const QString &secretKey,
                                       const QString &outFolder);
// Starts scripts/bundle --build buildFolder --strip: the real program of that build tree, without the debugging
// information that would make it some 15 times larger (and bundling, downloading and checking it as much slower).
// Packed at gzip's fastest level, which halves the packing and changes nothing a test looks at. Bundling it
// takes about half a second, which a test can spend on other work until finishRelease().
std::unique_ptr<QProcess> startReleaseFromBuild(const QString &buildFolder, const QString &version,
                                                const QString &secretKey, const QString &outFolder);
// Waits for a bundle started so.
Archive finishRelease(QProcess &bundling);
// The GNU build ID of an ELF program (readelf -n), which stripping keeps: which build it comes from.
QByteArray buildId(const QString &program);

QByteArray sha256Of(const QString &path);

struct Entry
{
    enum Kind { file, folder, symlink, hardlink, fifo };
    Kind kind = file;
    QByteArray path;
    int mode = 0644;
    QByteArray data;   // a file's bytes
    QByteArray target; // a link's target
    qint64 sparseHole = 0; // a file with this many zero bytes as a hole before data
};

QList<Entry> readArchive(const QString &path);
// Writes a gzip-compressed tar (pax) with these entries, in this order.
void writeArchive(const QString &path, const QList<Entry> &entries);

Entry *find(QList<Entry> &entries, const QByteArray &path);

// Replaces the manifest and its signature with ones made for the entries as they are now, signed with
// secretKey: a bundle changed this way is validly signed.
void resign(QList<Entry> &entries, const QString &secretKey);

// One release object of the release list.
QByteArray releaseJson(const QString &tag, const QString &url, const QByteArray &sha256,
                       const std::optional<QString> &message = std::nullopt);

// Every path below folder with its kind, mode, size and content digest: a snapshot to compare.
QStringList treeSnapshot(const QString &folder);

} // namespace UpdaterFixture
