#include "updater/Updater.h"

#include "platform/Http.h"
#include "platform/JsonReader.h"
#include "updater/BundleArchive.h"
#include "updater/BundleManifest.h"
#include "updater/UpdaterError.h"
#include "updater/MinisignSignature.h"
#include "updater/SystemError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds listTimeout{15000};
constexpr std::chrono::milliseconds downloadTimeout{60000};

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyOwner = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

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
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void removeTree(const QString &path)
{
    std::error_code ignored;
    fs::remove_all(fsPath(path), ignored);
}

// Folders and regular files only, with their exact modes whatever the umask; links are never followed.
void copyTree(const QString &from, const QString &to)
{
    const fs::path source = fsPath(from);
    const fs::path target = fsPath(to);
    const auto check = [&](const std::error_code &error) {
        if (error)
            throw SystemError(QString::fromLocal8Bit(error.message()));
    };
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(source, error);
    check(error);
    if (!fs::is_directory(rootStatus))
        throw SystemError(qt_error_string(ENOTDIR));
    fs::create_directory(target, error);
    check(error);
    fs::permissions(target, rootStatus.permissions(), fs::perm_options::replace, error);
    check(error);

    fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
    check(error);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        check(error);
        const fs::file_status status = it->symlink_status(error);
        check(error);
        const fs::path destination = target / it->path().lexically_relative(source);
        if (fs::is_directory(status))
            fs::create_directory(destination, error);
        else if (fs::is_regular_file(status))
            fs::copy_file(it->path(), destination, error);
        else
            throw SystemError(qt_error_string(EINVAL));
        check(error);
        fs::permissions(destination, status.permissions(), fs::perm_options::replace, error);
        check(error);
    }
    check(error);
}

// The file's bytes when it is a regular file (a link is not followed) of at most limit bytes.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.size() != info.st_size)
        return std::nullopt;
    return bytes;
}

// Runs blocking work on a thread of its own and resumes the caller on its own thread with the result or
// the exception.
template<typename Result>
QCoro::Task<Result> onWorkerThread(std::function<Result()> work)
{
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    QThread *thread = QThread::create([outcome, work = std::move(work), promise = std::move(promise)]() mutable {
        promise.start();
        try {
            outcome->value = work();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        promise.finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::HighPriority);
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

Release releaseFromBody(const QByteArray &body)
{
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

// The HTTP status, or the transport error's own text when no answer arrived.
int statusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        return status.toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw SystemError(reply->errorString());
    throw UpdaterError(UpdaterError::invalidResponse);
}

} // namespace

QByteArray Updater::pinnedPublicKey()
{
    return QByteArrayLiteral(ZZ_RELEASE_PUBLIC_KEY);
}

Updater::Updater(Http &http, QString releasesURL, QByteArray publicKey, UpdaterSystem system)
    : m_http(&http)
    , m_releasesURL(std::move(releasesURL))
    , m_publicKey(std::move(publicKey))
    , m_system(std::move(system))
{
}

QNetworkReply *Updater::get(QNetworkRequest request) const
{
    // Redirects are followed unless they lead from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_system.tls)
        request.setSslConfiguration(*m_system.tls);
    // The session's own manager: the download is read piece by piece as it arrives, which Http's whole-body
    // send() does not offer, and it still ends with the session.
    return m_http->manager().get(request);
}

QUrl Updater::releasesAddress() const
{
    if (m_releasesURL.isEmpty())
        throw UpdaterError(UpdaterError::unavailable);
    QString origin = m_releasesURL;
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    const QUrl address(origin + releasesPath, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty())
        throw UpdaterError(UpdaterError::invalidResponse);
    return address;
}

// The coroutines below use the object only before their first suspension: the store may go away while
// a request runs.
QCoro::Task<Release> Updater::latest() const
{
    QNetworkRequest request(releasesAddress());
    request.setTransferTimeout(static_cast<int>(listTimeout.count()));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    ReplyOwner reply(get(std::move(request)));

    QNetworkReply *pending = reply.get();
    co_await pending;

    const int status = statusOf(reply.get());
    if (status == 404)
        throw UpdaterError(UpdaterError::unavailable);
    if (status < 200 || status > 299)
        throw UpdaterError(UpdaterError::invalidResponse);
    Release release = releaseFromBody(reply->readAll());
    if (!Release::isSafeVersion(release.version()))
        throw UpdaterError(UpdaterError::invalidResponse);
    co_return release;
}

QCoro::Task<QString> Updater::download(Release release) const
{
    if (release.downloadURL.scheme().toLower() != QLatin1String("https"))
        throw UpdaterError(UpdaterError::unsafeURL);
    const QString version = release.version();
    if (!Release::isSafeVersion(version))
        throw UpdaterError(UpdaterError::invalidResponse);

    // The partial file lives beside its final name, so that the last step is a rename on one file system;
    // it is removed whenever this ends without committing it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    const QString destination = folder + QStringLiteral("/ZeduZizuz-") + version + QStringLiteral(".tar.gz");
    auto file = std::make_unique<QSaveFile>(destination);
    if (!file->open(QIODevice::WriteOnly))
        throw SystemError(file->errorString());

    QNetworkRequest request(release.downloadURL);
    request.setTransferTimeout(static_cast<int>(downloadTimeout.count()));
    ReplyOwner reply(get(std::move(request)));

    QCryptographicHash hash(QCryptographicHash::Sha256);
    QString writeError;
    QNetworkReply *pending = reply.get();
    const auto drain = [&] {
        const QByteArray chunk = pending->readAll();
        if (chunk.isEmpty() || !writeError.isEmpty())
            return;
        hash.addData(chunk);
        if (file->write(chunk) != chunk.size()) {
            writeError = file->errorString();
            // Not from inside the reply's own signal: aborting finishes the reply, which resumes this frame.
            QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };
    const QMetaObject::Connection reading = QObject::connect(pending, &QNetworkReply::readyRead, pending, drain);
    co_await pending;
    QObject::disconnect(reading);

    if (!writeError.isEmpty())
        throw SystemError(writeError);
    // A redirect the session refuses to follow (https to http, or a loop) is a failed download like a 404.
    if (pending->error() == QNetworkReply::InsecureRedirectError || pending->error() == QNetworkReply::TooManyRedirectsError)
        throw UpdaterError(UpdaterError::downloadFailed);
    const QVariant status = pending->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && pending->error() != QNetworkReply::NoError)
        throw SystemError(pending->errorString());
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        throw UpdaterError(UpdaterError::downloadFailed);
    if (pending->error() != QNetworkReply::NoError)
        throw SystemError(pending->errorString());
    drain();
    if (!writeError.isEmpty())
        throw SystemError(writeError);

    // The whole text is compared, letter case aside: a space or a prefix makes it differ.
    const QString digest = QString::fromLatin1(hash.result().toHex());
    if (digest.compare(release.sha256, Qt::CaseInsensitive) != 0)
        throw UpdaterError(UpdaterError::invalidFile);
    if (!file->commit())
        throw SystemError(file->errorString());
    co_return destination;
}

QCoro::Task<QString> Updater::install(Release release, QString archive) const
{
    const QString running = m_system.runningExecutable.isEmpty() ? QCoreApplication::applicationFilePath()
                                                                  : m_system.runningExecutable;
    // The worker gets its own copy: the caller may go away before it ends.
    std::function<QString()> work = [updater = *this, release = std::move(release), archive = std::move(archive),
                                     running] { return updater.installSynchronously(release, archive, running); };
    co_return co_await onWorkerThread(std::move(work));
}

QString Updater::installSynchronously(const Release &release, const QString &archive,
                                         const QString &runningExecutable) const
{
    const QString version = release.version();
    const QString work = QDir::tempPath() + QStringLiteral("/ZeduZizuz-update-") + uuidText();
    const QString extractedRoot = work + QStringLiteral("/extracted");
    const QString staged = work + QStringLiteral("/ZeduZizuz.app");
    const QString newBundle = extractedRoot + QStringLiteral("/ZeduZizuz.app");

    // Private to this user: nobody else may change what is checked before it is moved into place.
    if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0
        || ::mkdir(QFile::encodeName(extractedRoot).constData(), 0700) != 0) {
        const int error = errno;
        removeTree(work);
        throw SystemError(qt_error_string(error));
    }
    struct Cleanup
    {
        QString work;
        QString extractedRoot;
        bool attached = false;
        ~Cleanup()
        {
            if (attached)
                removeTree(extractedRoot);
            removeTree(work);
        }
    } cleanup{work, extractedRoot};

    BundleArchive().extract(archive, extractedRoot);
    cleanup.attached = true;

    validateApplication(newBundle, version);
    copyTree(newBundle, staged);
    validateApplication(staged, version);

    const QString destination = installDestination(runningExecutable);
    const QString parent = QFileInfo(destination).absolutePath();
    if (!m_system.isWritable(parent))
        throw UpdaterError(UpdaterError::installationFailed);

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
        if (backedUp || !hadPrevious)
            removeTree(destination);
        if (backedUp) {
            try {
                move(backup, destination);
            } catch (...) {
            }
        }
        try {
            throw;
        } catch (const UpdaterError &) {
            throw;
        } catch (...) {
            throw UpdaterError(UpdaterError::installationFailed);
        }
    }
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
        QStringList roots{QDir::cleanPath(applications)};
        const QString canonical = QFileInfo(applications).canonicalFilePath();
        if (!canonical.isEmpty())
            roots.append(canonical);
        for (const QString &root : std::as_const(roots)) {
            if (bundle.startsWith(root + QLatin1Char('/')))
                return bundle;
        }
    }
    if (!QDir().mkpath(applications))
        throw UpdaterError(UpdaterError::installationFailed);
    return applications + QStringLiteral("/ZeduZizuz.app");
}

void Updater::validateApplication(const QString &app, const QString &expectedVersion) const
{
    struct stat info {};
    if (::lstat(QFile::encodeName(app).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        invalidApplication();

    const auto description = readRegularFile(app + QStringLiteral("/bundle.json"), 64 * 1024);
    if (!description)
        invalidApplication();
    const std::optional<QJsonValue> document = JsonReader::parse(*description);
    if (!document)
        invalidApplication();
    JsonReader bundle(*document);
    if (bundle.string(QStringLiteral("id")) != bundleID || bundle.string(QStringLiteral("version")) != expectedVersion
        || bundle.string(QStringLiteral("executable")) != bundleExecutable || !bundle.ok())
        invalidApplication();
    if (::lstat(QFile::encodeName(app + QLatin1Char('/') + bundleExecutable).constData(), &info) != 0
        || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        invalidApplication();

    const auto key = MinisignPublicKey::parse(m_publicKey);
    const auto signatureText =
        readRegularFile(app + QLatin1Char('/') + QString::fromLatin1(BundleManifest::signaturePath), 4096);
    const auto manifestText =
        readRegularFile(app + QLatin1Char('/') + QString::fromLatin1(BundleManifest::manifestPath), 64 * 1024 * 1024);
    if (!key || !signatureText || !manifestText)
        invalidApplication();
    const auto signature = MinisignSignature::parse(*signatureText);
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
    if (error != EXDEV)
        throw SystemError(qt_error_string(error));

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
        throw SystemError(qt_error_string(error));
    }
    removeTree(from);
}

void Updater::relaunch(const QString &installed) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FENN_APP_PATH"), installed);
    if (!m_system.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), relaunchScript}, environment))
        throw SystemError(QStringLiteral("/bin/sh could not be started"));
    m_system.quit();
}
