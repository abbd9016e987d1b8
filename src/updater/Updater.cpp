/*
 * Fetches the latest release description over HTTPS, downloads its archive while hashing it, and
 * installs the bundle it contains, then starts it. latest and download are coroutines on the
 * caller's thread. install runs installSynchronously on a worker thread with a copy of the
 * Updater. That extracts into a private temporary folder, checks the bundle's description,
 * minisign signature and manifest at each stage, and swaps it into place with a backup that is
 * restored on failure. Platform calls (rename, write, writability, process start, quit) go through
 * m_system.
 */
#include "updater/Updater.h"

#include "platform/FailureReason.h"
#include "platform/Http.h"
#include "platform/JsonReader.h"
#include "updater/BundleArchive.h"
#include "updater/BundleManifest.h"
#include "updater/UpdaterError.h"
#include "updater/UpdaterLog.h"
#include "updater/MinisignSignature.h"
#include "updater/RegularFile.h"
#include "updater/SystemError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMetaEnum>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Upper-case UUIDs give unique names to the temporary, backup and incoming folders, so leftovers
// from an earlier run never collide with a new one.
QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// QFile::encodeName gives std::filesystem the same bytes that the POSIX calls here receive.
fs::path fsPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void invalidApplication()
{
    throw UpdaterError(UpdaterError::invalidApplication);
}

bool exists(const QString &path)
{
    // lstat makes a link at the path count as present, even a dangling one.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void removeTree(const QString &path)
{
    // Errors are ignored: this runs on cleanup paths, where a failed removal must not replace the
    // error already being thrown.
    std::error_code ignored;
    fs::remove_all(fsPath(path), ignored);
}

// Folders and regular files only, with their exact modes whatever the umask; links are never followed.
void copyTree(const QString &from, const QString &to)
{
    const fs::path source = fsPath(from);
    const fs::path target = fsPath(to);
    // The errno value travels with the SystemError, so install can tell a full disk from other
    // failures.
    const auto check = [&](const std::error_code &error) {
        if (error)
            throw SystemError(QString::fromLocal8Bit(error.message()), error.value());
    };
    std::error_code error;
    // The root's own status is read without following a link. A link or file as root is refused
    // with ENOTDIR.
    const fs::file_status rootStatus = fs::symlink_status(source, error);
    check(error);
    if (!fs::is_directory(rootStatus))
        throw SystemError(qt_error_string(ENOTDIR), ENOTDIR);
    fs::create_directory(target, error);
    check(error);
    // replace sets the exact source bits, undoing the umask. A 0755 source folder created as 0700
    // under umask 077 ends up 0755.
    fs::permissions(target, rootStatus.permissions(), fs::perm_options::replace, error);
    check(error);

    // With no options the walk never descends through directory links, and an unreadable folder
    // raises an error instead of being skipped.
    fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
    check(error);
    // Each increment's error is checked at the start of the next pass, and once more after the
    // loop for the increment that ended the walk.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        check(error);
        const fs::file_status status = it->symlink_status(error);
        check(error);
        // Entries keep their place under the target: source/bin/p becomes target/bin/p.
        const fs::path destination = target / it->path().lexically_relative(source);
        // The walk reaches a folder before anything inside it, so each destination folder exists
        // before its files are copied in.
        if (fs::is_directory(status))
            fs::create_directory(destination, error);
        else if (fs::is_regular_file(status))
            fs::copy_file(it->path(), destination, error);
        else
            throw SystemError(qt_error_string(EINVAL), EINVAL);
        check(error);
        fs::permissions(destination, status.permissions(), fs::perm_options::replace, error);
        check(error);
    }
    check(error);
}

// The file's bytes when it is a regular file (a link is not followed) of at most limit bytes.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    // The limit is compared with the descriptor's size before anything is read. bundle.json gets
    // 64 KiB, the signature 4096 bytes, and the manifest 64 MiB.
    const auto opened = RegularFile::open(path);
    if (!opened || opened->size() > limit)
        return std::nullopt;
    QByteArray bytes = opened->file().readAll();
    // A length that differs from the measured size refuses the file.
    if (bytes.size() != opened->size())
        return std::nullopt;
    return bytes;
}

// Runs blocking work on a thread of its own and resumes the caller on its own thread with the result or
// the exception.
template<typename Result>
QCoro::Task<Result> onWorkerThread(std::function<Result()> work)
{
    // Shared by the thread's lambda and the coroutine. value is optional so that Result need not
    // be default-constructible.
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    // The promise moves into the lambda. Finishing it after the result or the exception is stored
    // is what resumes the awaiting coroutine.
    QThread *thread = QThread::create([outcome, work = std::move(work), promise = std::move(promise)]() mutable {
        promise.start();
        try {
            outcome->value = work();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise.finish();
    });
    // The QThread deletes itself after its run ends, and nothing else keeps a pointer to it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::HighPriority);
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // value is set whenever error is not, since work() either returned or threw.
    co_return std::move(*outcome->value);
}

Release releaseFromBody(const QByteArray &body)
{
    // Invalid JSON, an empty list, or a list with any undecodable element all give
    // invalidResponse. [{good}, {no sha256}] is refused outright.
    const std::optional<QJsonValue> document = JsonReader::parse(body);
    if (!document)
        throw UpdaterError(UpdaterError::invalidResponse);
    if (const auto release = Release::fromJson(*document))
        return *release;
    // The whole list must decode, as one list; its first element is the release, unsorted.
    const auto releases = JsonReader::listOf(*document, &Release::fromJson);
    if (!releases || releases->isEmpty())
        throw UpdaterError(UpdaterError::invalidResponse);
    return releases->first();
}

QString beyondCeiling(qint64 bytes)
{
    return QStringLiteral("more than %1 bytes").arg(bytes);
}

QString beyondDeadline(std::chrono::milliseconds deadline)
{
    return QStringLiteral("not done within %1 ms").arg(deadline.count());
}

QString transportError(const HttpResponse &response)
{
    // The QNetworkReply error is named by its enumerator rather than its number.
    return QStringLiteral("no answer (%1)")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(response.error)));
}

QString answeredStatus(const HttpResponse &response)
{
    return QStringLiteral("status %1").arg(response.status);
}

bool isDiskFull(int error)
{
    // Both a full disk and an exhausted quota lead to the "no space" codes.
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

QByteArray Updater::pinnedPublicKey()
{
    // The key text is fixed at build time from ZZ_RELEASE_PUBLIC_KEY, and validateApplication
    // parses it on each call.
    return QByteArrayLiteral(ZZ_RELEASE_PUBLIC_KEY);
}

// Only a pointer to http is kept, and copies of the Updater share it, so http must outlive every
// request and installation they start.
Updater::Updater(Http &http, QString releasesURL, QByteArray publicKey, UpdaterSystem system, UpdaterLimits limits)
    : m_http(&http)
    , m_releasesURL(std::move(releasesURL))
    , m_publicKey(std::move(publicKey))
    , m_system(std::move(system))
    , m_limits(limits)
{
}

QUrl Updater::releasesAddress() const
{
    // An empty address gives unavailable, the code a background check treats as expected.
    if (m_releasesURL.isEmpty())
        throw UpdaterError(UpdaterError::unavailable);
    QString origin = m_releasesURL;
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    const QUrl address(origin + releasesPath, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        throw UpdaterError(UpdaterError::invalidResponse, QStringLiteral("the release service's address is no https origin"));
    return address;
}

// The coroutines below use the object only before their first suspension: the store may go away while
// a request runs.
QCoro::Task<Release> Updater::latest() const
{
    HttpRequest request;
    request.url = releasesAddress();
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    request.timeout = m_limits.listSilence;
    request.deadline = m_limits.listDeadline;
    request.maxBodyBytes = m_limits.listBytes;
    request.tls = m_system.tls;
    // The limits are copied before the await, since the error texts below need them after it.
    const UpdaterLimits limits = m_limits;
    auto sending = m_http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);

    // Abandonment is tested before hasResponse, so a size or deadline cut keeps its own code.
    if (response.abandoned == HttpResponse::Abandoned::tooLarge)
        throw UpdaterError(UpdaterError::listTooLarge, beyondCeiling(limits.listBytes));
    if (response.abandoned == HttpResponse::Abandoned::deadlinePassed)
        throw UpdaterError(UpdaterError::listTimedOut, beyondDeadline(limits.listDeadline));
    if (!response.hasResponse())
        throw UpdaterError(UpdaterError::noConnection, transportError(response));
    // 404 means nothing is published yet. Any other status outside 200–299, such as 503, is an
    // invalid response.
    if (response.status == 404)
        throw UpdaterError(UpdaterError::unavailable, answeredStatus(response));
    if (response.status < 200 || response.status > 299)
        throw UpdaterError(UpdaterError::invalidResponse, answeredStatus(response));
    Release release = releaseFromBody(response.body);
    // Checked before anything shows them: a tag is a version, a message a few paragraphs.
    if (release.tagName.size() > Release::maximumTagLength || !Release::isSafeVersion(release.version()))
        throw UpdaterError(UpdaterError::invalidResponse);
    if (release.message)
        release.message = Release::shortenedMessage(*release.message);
    co_return release;
}

QCoro::Task<QString> Updater::download(Release release) const
{
    // The scheme is compared lower-cased, so "HTTPS" passes too.
    if (release.downloadURL.scheme().toLower() != QLatin1String("https"))
        throw UpdaterError(UpdaterError::unsafeURL);
    const QString version = release.version();
    // Checked again because the version becomes part of the file name. With no "/" or "..", the
    // path stays inside the download folder, and version 1.4.0 gives a name ending in
    // -1.4.0.tar.gz.
    if (release.tagName.size() > Release::maximumTagLength || !Release::isSafeVersion(version))
        throw UpdaterError(UpdaterError::invalidResponse);

    // The partial file lives beside its final name, so that the last step is a rename on one file system;
    // it is removed whenever this ends without committing it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // mkpath's result is not checked. A missing folder surfaces as the open failure below.
    QDir().mkpath(folder);
    const QString destination = folder + QStringLiteral("/ZeduZizuz-") + version + QStringLiteral(".tar.gz");
    // The QSaveFile lives in the coroutine frame, so any throw below discards it uncommitted.
    auto file = std::make_unique<QSaveFile>(destination);
    if (!file->open(QIODevice::WriteOnly))
        throw UpdaterError(UpdaterError::downloadFailed);

    HttpRequest request;
    request.url = release.downloadURL;
    request.timeout = m_limits.archiveSilence;
    request.deadline = m_limits.archiveDeadline;
    request.maxBodyBytes = m_limits.archiveBytes;
    // The digest is of the archive as published: a server's own compression must not be undone here.
    request.exactBytes = true;
    request.tls = m_system.tls;

    // Shared with the sink, which the session may call until the transfer ends.
    struct Writing
    {
        QCryptographicHash hash{QCryptographicHash::Sha256};
        int error = 0;
    };
    auto writing = std::make_shared<Writing>();
    // The sink writes straight to the QSaveFile's descriptor through m_system.write. It returns 0
    // on success and otherwise a code read as errno.
    const int fd = file->handle();
    // The write function is captured by value, so the sink never touches this Updater after
    // suspension.
    Http::BodySink sink = [writing, fd, write = m_system.write](QByteArrayView piece) {
        // Every received piece is hashed, including one whose write then fails. That transfer is
        // abandoned anyway.
        writing->hash.addData(piece);
        writing->error = write(fd, piece);
        // A false return stops the transfer, which surfaces below as sinkRefused.
        return writing->error == 0;
    };
    const UpdaterLimits limits = m_limits;
    auto receiving = m_http->receive(std::move(request), std::move(sink));
    const HttpResponse response = co_await std::move(receiving);

    switch (response.abandoned) {
    case HttpResponse::Abandoned::no:
        break;
    case HttpResponse::Abandoned::tooLarge:
        throw UpdaterError(UpdaterError::archiveTooLarge, beyondCeiling(limits.archiveBytes));
    case HttpResponse::Abandoned::deadlinePassed:
        throw UpdaterError(UpdaterError::downloadTimedOut, beyondDeadline(limits.archiveDeadline));
    case HttpResponse::Abandoned::sinkRefused:
        // The errno kept by the sink chooses between the disk-full code and a plain download
        // failure.
        throw UpdaterError(isDiskFull(writing->error) ? UpdaterError::noSpaceToDownload : UpdaterError::downloadFailed,
                           qt_error_string(writing->error));
    }
    if (!response.hasResponse())
        throw UpdaterError(UpdaterError::downloadInterrupted, transportError(response));
    // A redirect the session refuses to follow (https to http, or a loop) is a failed download like a 404.
    if (response.status < 200 || response.status > 299)
        throw UpdaterError(UpdaterError::downloadFailed, answeredStatus(response));

    // The whole text is compared, letter case aside: a space or a prefix makes it differ.
    const QString digest = QString::fromLatin1(writing->hash.result().toHex());
    // toHex gives lower case, so a digest published in upper case still matches.
    if (digest.compare(release.sha256, Qt::CaseInsensitive) != 0)
        throw UpdaterError(UpdaterError::invalidFile, QStringLiteral("SHA-256 %1").arg(digest));
    // The archive appears under its final name only after its digest has matched.
    if (!file->commit())
        throw UpdaterError(UpdaterError::downloadFailed, file->errorString());
    co_return destination;
}

QCoro::Task<QString> Updater::install(Release release, QString archive) const
{
    // m_system.runningExecutable, when set, replaces the path of the running program.
    const QString running = m_system.runningExecutable.isEmpty() ? QCoreApplication::applicationFilePath()
                                                                  : m_system.runningExecutable;
    // The worker gets its own copy: the caller may go away before it ends.
    std::function<QString()> work = [updater = *this, release = std::move(release), archive = std::move(archive),
                                     running] {
        try {
            // A SystemError raised before the swap (extraction, or the copy to staged) ends here.
            // UpdaterErrors, including installationFailed from the swap, pass through unchanged.
            return updater.installSynchronously(release, archive, running);
        } catch (const SystemError &error) {
            // The bundle could not even be unpacked to be checked.
            throw UpdaterError(isDiskFull(error.number()) ? UpdaterError::noSpaceToInstall : UpdaterError::unpackFailed,
                               error.text());
        }
    };
    // The worker's result or exception is delivered back on the calling thread.
    co_return co_await onWorkerThread(std::move(work));
}

QString Updater::installSynchronously(const Release &release, const QString &archive,
                                         const QString &runningExecutable) const
{
    // Order matters: extract, check the extracted bundle, copy it, check the copy, move it into
    // place and check it there. Each check runs on the tree that the next step uses.
    const QString version = release.version();
    const QString work = QDir::tempPath() + QStringLiteral("/ZeduZizuz-update-") + uuidText();
    const QString extractedRoot = work + QStringLiteral("/extracted");
    const QString staged = work + QStringLiteral("/ZeduZizuz.app");
    const QString newBundle = extractedRoot + QStringLiteral("/ZeduZizuz.app");

    // Private to this user: nobody else may change what is checked before it is moved into place.
    if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0
        || ::mkdir(QFile::encodeName(extractedRoot).constData(), 0700) != 0) {
        // errno is saved before removeTree, which may change it.
        const int error = errno;
        removeTree(work);
        throw SystemError(qt_error_string(error), error);
    }
    struct Cleanup
    {
        QString work;
        QString extractedRoot;
        bool attached = false;
        // The destructor runs on return and on throw alike, so the temporary tree never outlives
        // the call.
        ~Cleanup()
        {
            if (attached)
                removeTree(extractedRoot);
            removeTree(work);
        }
    } cleanup{work, extractedRoot};

    BundleArchive().extract(archive, extractedRoot);
    // Set only once extraction has returned without throwing.
    cleanup.attached = true;

    validateApplication(newBundle, version);
    copyTree(newBundle, staged);
    validateApplication(staged, version);

    const QString destination = installDestination(runningExecutable);
    const QString parent = QFileInfo(destination).absolutePath();
    // Writability is checked before anything is moved, so an unwritable parent leaves the
    // installed version untouched.
    if (!m_system.isWritable(parent))
        throw UpdaterError(UpdaterError::installationFailed);

    // The backup sits in the same parent folder, so moving to it and back is a rename within one
    // file system.
    const QString backup = parent + QStringLiteral("/.ZeduZizuz-backup-") + uuidText() + QStringLiteral(".app");
    const bool hadPrevious = exists(destination);
    bool backedUp = false;
    try {
        if (hadPrevious) {
            move(destination, backup);
            backedUp = true;
        }
        move(staged, destination);
        validateApplication(destination, version);
    } catch (...) {
        // destination is removed only when it holds the new copy, that is, when the previous
        // version was backed up or there never was one. If the backup itself failed, the old
        // version is still at destination and is kept.
        if (backedUp || !hadPrevious)
            removeTree(destination);
        if (backedUp) {
            try {
                move(backup, destination);
            } catch (const std::exception &error) {
                // The installation's own failure is what the user reads; the log tells where the previous
                // version was left.
                qCWarning(updaterLog, "The previous version could not be put back at %s (%s); it is kept at %s",
                         qPrintable(destination), error.what(), qPrintable(backup));
            } catch (...) {
                qCWarning(updaterLog, "The previous version could not be put back at %s; it is kept at %s",
                         qPrintable(destination), qPrintable(backup));
            }
        }
        // An UpdaterError, such as invalidApplication from the final check, is rethrown as is.
        // Anything else becomes installationFailed, the one case UpdateStore hands to a manual
        // installation.
        try {
            throw;
        } catch (const UpdaterError &) {
            throw;
        } catch (...) {
            throw UpdaterError(UpdaterError::installationFailed, FailureReason::current());
        }
    }
    // The backup is deleted only after the new bundle passed its check in place.
    if (backedUp)
        removeTree(backup);
    return destination;
}

QString Updater::installDestination(const QString &runningExecutable) const
{
    const QString applications = QDir::homePath() + QStringLiteral("/Applications");
    // The running program sits at <bundle>/bin/<program>.
    const QString bundle = QDir::cleanPath(QFileInfo(runningExecutable).absolutePath() + QStringLiteral("/.."));
    if (bundle.endsWith(QLatin1String(".app"))) {
        // The canonical spelling is also accepted, for when Applications is reached through a
        // link.
        QStringList roots{QDir::cleanPath(applications)};
        const QString canonical = QFileInfo(applications).canonicalFilePath();
        if (!canonical.isEmpty())
            roots.append(canonical);
        for (const QString &root : std::as_const(roots)) {
            // The added "/" keeps ~/Applications2/X.app from matching ~/Applications.
            if (bundle.startsWith(root + QLatin1Char('/')))
                return bundle;
        }
    }
    // A bundle anywhere else is not replaced. The new one goes to ~/Applications, which is created
    // if needed.
    if (!QDir().mkpath(applications))
        throw UpdaterError(UpdaterError::installationFailed);
    return applications + QStringLiteral("/ZeduZizuz.app");
}

void Updater::validateApplication(const QString &app, const QString &expectedVersion) const
{
    struct stat info {};
    // lstat refuses a link in place of the bundle folder.
    if (::lstat(QFile::encodeName(app).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        invalidApplication();

    const auto description = readRegularFile(app + QStringLiteral("/bundle.json"), 64 * 1024);
    if (!description)
        invalidApplication();
    const std::optional<QJsonValue> document = JsonReader::parse(*description);
    if (!document)
        invalidApplication();
    JsonReader bundle(*document);
    // The three strings must equal the expected id, version and executable, and the reader must
    // report that all three lookups succeeded.
    if (bundle.string(QStringLiteral("id")) != bundleID || bundle.string(QStringLiteral("version")) != expectedVersion
        || bundle.string(QStringLiteral("executable")) != bundleExecutable || !bundle.ok())
        invalidApplication();
    // The executable must be a regular file, not a link, with the owner's execute bit set.
    if (::lstat(QFile::encodeName(app + QLatin1Char('/') + bundleExecutable).constData(), &info) != 0
        || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        invalidApplication();

    // A pinned key that does not parse refuses every bundle.
    const auto key = MinisignPublicKey::parse(m_publicKey);
    const auto signatureText =
        readRegularFile(app + QLatin1Char('/') + QString::fromLatin1(BundleManifest::signaturePath), 4096);
    const auto manifestText =
        readRegularFile(app + QLatin1Char('/') + QString::fromLatin1(BundleManifest::manifestPath), 64 * 1024 * 1024);
    if (!key || !signatureText || !manifestText)
        invalidApplication();
    const auto signature = MinisignSignature::parse(*signatureText);
    // The signature is verified before the manifest is parsed, so only signed text is parsed and
    // matched against the folder.
    if (!signature || !signature->verify(*manifestText, *key))
        invalidApplication();
    const auto manifest = BundleManifest::parse(*manifestText);
    if (!manifest || !manifest->matches(app))
        invalidApplication();
}

void Updater::move(const QString &from, const QString &to) const
{
    int error = m_system.rename(from, to);
    if (error == 0)
        return;
    // Only EXDEV, a move across file systems, falls back to copying. Any other rename error is
    // thrown.
    if (error != EXDEV)
        throw SystemError(qt_error_string(error), error);

    // The copy goes to a hidden name beside the target, so the final step is a rename within the
    // target's file system.
    const QString temporary = QFileInfo(to).absolutePath() + QStringLiteral("/.ZeduZizuz-incoming-") + uuidText()
        + QStringLiteral(".app");
    try {
        copyTree(from, temporary);
    } catch (...) {
        removeTree(temporary);
        throw;
    }
    error = m_system.rename(temporary, to);
    if (error != 0) {
        removeTree(temporary);
        throw SystemError(qt_error_string(error), error);
    }
    // The source is removed only once the target is in place, and a failure to remove it is
    // ignored.
    removeTree(from);
}

void Updater::relaunch(const QString &installed) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The shell receives the installed path through FENN_APP_PATH.
    environment.insert(QStringLiteral("FENN_APP_PATH"), installed);
    if (!m_system.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), relaunchScript}, environment))
        throw SystemError(QStringLiteral("/bin/sh could not be started"));
    // The program quits only after the shell started. A failed start throws instead, and
    // UpdateStore then asks for a manual restart.
    m_system.quit();
}
