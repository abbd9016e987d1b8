/*
 * Builds and inspects update releases for the updater's tests, using libarchive and external
 * tools: minisign, bash running scripts/bundle, and readelf. Every external program goes through
 * start() and finish(): start() launches it with a chosen environment and closes its input, and
 * finish() waits, aborts the whole test run with qFatal on any failure, and returns standard
 * output. Bundling can be split into startRelease() or startReleaseFromBuild() followed by
 * finishRelease(), so several bundles can be made at once. An archive is read into a list of
 * Entry, edited, given a fresh manifest and signature by resign(), and written back in the same
 * order by writeArchive().
 */
#include "UpdaterFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>

#include <sys/stat.h>

namespace UpdaterFixture {

namespace {

// Launches without waiting; the caller owns the returned process and must pass it to finish() to
// learn whether it succeeded.
std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments,
                                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    // Closing standard input gives the child end-of-file at once, so a tool that reads input
    // cannot hang waiting for it.
    process->closeWriteChannel();
    return process;
}

// Waits up to 60 seconds, then calls qFatal unless the program started, ended normally and exited
// with code 0; the fatal message carries the program's standard error. On success it returns
// everything the program printed on standard output.
QByteArray finish(QProcess &process)
{
    // One started earlier may have ended while the event loop ran.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(60000);
    // A program that never started is also NotRunning, so its start error has to be checked
    // separately.
    const bool finished = process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
    const QByteArray errors = process.readAllStandardError();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(process.program()), errors.constData());
    return process.readAllStandardOutput();
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    return finish(*start(program, arguments));
}

// Creates the parent folders, then replaces the file's contents. An empty permissions set leaves
// the mode the file was created with; any other set is applied after closing. Returns false if
// opening, a short write or setting permissions fails.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || QFile::setPermissions(path, permissions);
}

// Unlike writeFile(), a failure here is fatal rather than reported to the caller.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

// Overwrites any key pair already at these paths, since -f is passed. The secret key is returned
// as a path for later minisign -S calls, and the public key as its file's text.
KeyPair makeKeys(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString publicPath = folder + QLatin1Char('/') + name + QStringLiteral(".pub");
    const QString secretPath = folder + QLatin1Char('/') + name + QStringLiteral(".key");
    run(QStringLiteral("minisign"),
        {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"), publicPath,
         QStringLiteral("-s"), secretPath});
    return {secretPath, readFile(publicPath)};
}

QString makeProgramTree(const QString &folder, const QString &recordFile)
{
    // The recorded path is embedded inside single quotes in the script, so recordFile must not
    // contain a single quote. Each run overwrites the record with two lines: the variable's value,
    // then the path the script was started under.
    const QByteArray program = "#!/bin/sh\nprintf '%s\\n%s\\n' \"$FENN_APP_PATH\" \"$0\" > '"
        + QFile::encodeName(recordFile) + "'\n";
    // Gives mode 0750: read, write and execute for the owner, read and execute for the group,
    // nothing for others.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    if (!writeFile(folder + QStringLiteral("/bin/zeduzizuz"), program, executable)
        || !writeFile(folder + QStringLiteral("/share/zeduzizuz/sound.txt"), "la la la\n")
        || !writeFile(folder + QStringLiteral("/.hidden"), "hidden\n"))
        qFatal("cannot write the program tree");
    return folder;
}

namespace {

// The script's path is fixed at build time through ZZ_SOURCE_DIR. The caller's source options come
// first, then version, key and output folder.
std::unique_ptr<QProcess> startBundle(const QStringList &sourceOptions, const QString &version,
                                      const QString &secretKey, const QString &outFolder,
                                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    const QString script = QStringLiteral(ZZ_SOURCE_DIR "/scripts/bundle");
    return start(QStringLiteral("bash"),
                 QStringList{script} + sourceOptions
                     + QStringList{QStringLiteral("--version"), version, QStringLiteral("--key"), secretKey,
                                   QStringLiteral("--out"), outFolder},
                 environment);
}

} // namespace

// The bundle script must print exactly two lines once surrounding whitespace is trimmed: the
// archive's path and then its SHA-256. Anything else is fatal.
Archive finishRelease(QProcess &bundling)
{
    const QList<QByteArray> lines = finish(bundling).trimmed().split('\n');
    if (lines.size() != 2)
        qFatal("scripts/bundle printed something unexpected");
    return {QString::fromLocal8Bit(lines[0]), lines[1]};
}

Archive makeRelease(const QString &root, const QString &version, const QString &secretKey, const QString &outFolder)
{
    return finishRelease(*startRelease(root, version, secretKey, outFolder));
}

std::unique_ptr<QProcess> startRelease(const QString &root, const QString &version, const QString &secretKey,
                                       const QString &outFolder)
{
    return startBundle({QStringLiteral("--root"), root}, version, secretKey, outFolder);
}

std::unique_ptr<QProcess> startReleaseFromBuild(const QString &buildFolder, const QString &version,
                                                const QString &secretKey, const QString &outFolder)
{
    // tar's gzip reads its level from here (and says on standard error that the variable is old).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GZIP"), QStringLiteral("-1"));
    return startBundle({QStringLiteral("--build"), buildFolder, QStringLiteral("--strip")}, version, secretKey,
                       outFolder, environment);
}

// Searches readelf's notes output for the first "Build ID:" hex string. Returns an empty array
// when none is found.
QByteArray buildId(const QString &program)
{
    static const QRegularExpression line(QStringLiteral("Build ID: ([0-9a-f]+)"));
    const QRegularExpressionMatch match =
        line.match(QString::fromLatin1(run(QStringLiteral("readelf"), {QStringLiteral("--notes"), program})));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QByteArray sha256Of(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
}

// Reads any format and compression libarchive recognises, in 16384-byte blocks. Only folders and
// symbolic links keep their kind; every other entry type, hard links and fifos included, comes
// back as a file with whatever data libarchive yields for it. Reading stops at the first header
// that does not return ARCHIVE_OK.
QList<Entry> readArchive(const QString &path)
{
    QList<Entry> entries;
    archive *reader = archive_read_new();
    archive_read_support_filter_all(reader);
    archive_read_support_format_all(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 16384) != ARCHIVE_OK)
        qFatal("cannot open %s", qPrintable(path));
    archive_entry *header = nullptr;
    while (archive_read_next_header(reader, &header) == ARCHIVE_OK) {
        Entry entry;
        entry.path = archive_entry_pathname(header);
        entry.mode = static_cast<int>(archive_entry_perm(header));
        switch (archive_entry_filetype(header)) {
        case AE_IFDIR:
            entry.kind = Entry::folder;
            break;
        case AE_IFLNK:
            entry.kind = Entry::symlink;
            entry.target = archive_entry_symlink(header);
            break;
        default:
            entry.kind = Entry::file;
            std::array<char, 16384> buffer{};
            // Appends chunks until archive_read_data returns 0 at the entry's end, or a negative
            // value on error.
            for (la_ssize_t size; (size = archive_read_data(reader, buffer.data(), buffer.size())) > 0;)
                entry.data.append(buffer.data(), size);
        }
        entries.append(entry);
    }
    archive_read_free(reader);
    return entries;
}

// Each entry gets the same fixed modification time, so archives made from the same entries differ
// only in what the entries hold.
void writeArchive(const QString &path, const QList<Entry> &entries)
{
    archive *writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write %s", qPrintable(path));
    for (const Entry &entry : entries) {
        archive_entry *header = archive_entry_new();
        archive_entry_set_pathname(header, entry.path.constData());
        archive_entry_set_perm(header, static_cast<mode_t>(entry.mode));
        archive_entry_set_mtime(header, 1700000000, 0);
        QByteArray data;
        switch (entry.kind) {
        case Entry::file:
            archive_entry_set_filetype(header, AE_IFREG);
            // A sparse file is written with its hole as real zeros, but the sparse map marks only
            // the trailing data as present. For example, a hole of 4194304 bytes with data "tail"
            // gives an entry size of 4194308 and one region at offset 4194304 of length 4.
            data = QByteArray(entry.sparseHole, '\0') + entry.data;
            archive_entry_set_size(header, data.size());
            if (entry.sparseHole > 0)
                archive_entry_sparse_add_entry(header, entry.sparseHole, entry.data.size());
            break;
        case Entry::folder:
            archive_entry_set_filetype(header, AE_IFDIR);
            break;
        case Entry::symlink:
            archive_entry_set_filetype(header, AE_IFLNK);
            archive_entry_set_symlink(header, entry.target.constData());
            break;
        // A hard link is a regular-file header that names its target and carries no data of its
        // own.
        case Entry::hardlink:
            archive_entry_set_filetype(header, AE_IFREG);
            archive_entry_set_hardlink(header, entry.target.constData());
            break;
        case Entry::fifo:
            archive_entry_set_filetype(header, AE_IFIFO);
            break;
        }
        if (archive_write_header(writer, header) != ARCHIVE_OK)
            qFatal("cannot write the entry %s: %s", entry.path.constData(), archive_error_string(writer));
        // Entries with no data, such as folders, links and empty files, skip the data write.
        if (!data.isEmpty() && archive_write_data(writer, data.constData(), data.size()) < 0)
            qFatal("cannot write the data of %s", entry.path.constData());
        archive_entry_free(header);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

Entry *find(QList<Entry> &entries, const QByteArray &path)
{
    for (Entry &entry : entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

// Expects the entries to include both ZeduZizuz.app/_CodeSignature/manifest and manifest.minisig;
// their data is replaced in place. The manifest lists every other file entry in byte order of
// path, one line each: lower-case SHA-256 hex, the mode, the size and the path without the
// "ZeduZizuz.app/" prefix.
void resign(QList<Entry> &entries, const QString &secretKey)
{
    const QByteArray prefix = "ZeduZizuz.app/";
    const QByteArray manifestPath = prefix + "_CodeSignature/manifest";
    const QByteArray signaturePath = prefix + "_CodeSignature/manifest.minisig";
    QList<const Entry *> files;
    for (const Entry &entry : entries) {
        if (entry.kind == Entry::file && entry.path != manifestPath && entry.path != signaturePath)
            files.append(&entry);
    }
    // QByteArray's operator< compares raw bytes, so "B" sorts before "a".
    std::sort(files.begin(), files.end(), [](const Entry *a, const Entry *b) { return a->path < b->path; });
    QByteArray manifest;
    for (const Entry *entry : std::as_const(files)) {
        // Any execute bit makes the mode 0755 and none makes it 0644; for example, a mode of 0710
        // is listed as 0755.
        manifest += QCryptographicHash::hash(entry->data, QCryptographicHash::Sha256).toHex() + ' '
            + (entry->mode & 0111 ? "0755" : "0644") + ' ' + QByteArray::number(entry->data.size()) + ' '
            + entry->path.mid(prefix.size()) + '\n';
    }

    // The manifest and its signature only need to exist on disk for minisign to run; the scratch
    // folder is removed when the function returns.
    QTemporaryDir scratch;
    const QString manifestFile = scratch.filePath(QStringLiteral("manifest"));
    const QString signatureFile = scratch.filePath(QStringLiteral("manifest.minisig"));
    if (!writeFile(manifestFile, manifest))
        qFatal("cannot write the manifest");
    run(QStringLiteral("minisign"),
        {QStringLiteral("-S"), QStringLiteral("-s"), secretKey, QStringLiteral("-m"), manifestFile, QStringLiteral("-x"),
         signatureFile});
    find(entries, manifestPath)->data = manifest;
    find(entries, signaturePath)->data = readFile(signatureFile);
}

// Builds a compact JSON object with tag_name, download_url and sha256. The message key appears
// only when a message is given.
QByteArray releaseJson(const QString &tag, const QString &url, const QByteArray &sha256,
                       const std::optional<QString> &message)
{
    QJsonObject object{{QStringLiteral("tag_name"), tag},
                       {QStringLiteral("download_url"), url},
                       {QStringLiteral("sha256"), QString::fromLatin1(sha256)}};
    if (message)
        object.insert(QStringLiteral("message"), *message);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Walks every entry below folder, hidden and system ones included, and lists each as its relative
// path and mode. Sorting the lines makes the result independent of the order the walk returns
// entries in.
QStringList treeSnapshot(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes a symbolic link itself rather than what it points to.
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        const QString relative = QDir(folder).relativeFilePath(path);
        // The mode is printed in octal with its file-type bits, so a regular file with mode 0644
        // shows as 100644. Regular files also get their content digest appended.
        QString line = relative + QLatin1Char(' ') + QString::number(info.st_mode, 8);
        if (S_ISREG(info.st_mode))
            line += QLatin1Char(' ') + QString::fromLatin1(sha256Of(path));
        lines.append(line);
    }
    lines.sort();
    return lines;
}

} // namespace UpdaterFixture
