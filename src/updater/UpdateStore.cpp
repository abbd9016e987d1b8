#include "updater/UpdateStore.h"

#include "platform/Defaults.h"
#include "platform/FailureReason.h"
#include "platform/SystemClock.h"
#include "updater/UpdaterError.h"
#include "updater/UpdaterLog.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>

namespace {

const QString initialText = QStringLiteral("Busca versiones publicadas para Linux.");
const QString newVersionText = QStringLiteral("Nueva versión disponible. Incluye mejoras generales.");
const QString upToDateText = QStringLiteral("Tienes la versión más reciente.");
const QString verifiedText = QStringLiteral("Descarga verificada. Instalando…");
const QString installedText = QStringLiteral("Actualización instalada. Reiniciando…");
const QString manualText = QStringLiteral("No se pudo instalar automáticamente. Abriendo el instalador manual…");
const QString restartText = QStringLiteral("Actualización instalada. Reinicia ZeduZizuz para usar la nueva versión.");

// Always one of the program's own texts: a library's words (often English, or "Error desconocido") tell the
// user nothing. An error the updater did not name gets the text of the step that failed.
QString describe(const std::exception_ptr &error, UpdaterError::Code step)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterError &e) {
        return e.message();
    } catch (...) {
        return UpdaterError(step).message();
    }
}

// Only a bundle that passed every check and then could not be put in place is worth a manual installation;
// an archive that failed a check, or could not even be checked, is not to be handed to anyone.
bool isVerifiedButNotInstalled(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterError &e) {
        return e.code() == UpdaterError::installationFailed;
    } catch (...) {
        return false;
    }
}

// Checks run by themselves, on every activation of the window: a release channel not published yet (or none
// configured) and a machine that is offline are what they meet most, not failures worth a warning each time.
bool isExpectedForACheck(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterError &e) {
        return e.code() == UpdaterError::unavailable || e.code() == UpdaterError::noConnection;
    } catch (...) {
        return false;
    }
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

UpdateStore::UpdateStore(Updater updater, Defaults &defaults, QString installedVersion, SteadyTimeReader clock,
                               UrlOpener openUrl, QObject *parent, std::shared_ptr<Clock> alarms)
    : QObject(parent)
    , m_updater(std::move(updater))
    , m_defaults(defaults)
    , m_installedVersion(std::move(installedVersion))
    , m_clock(clock ? std::move(clock) : SteadyTimeReader([] { return std::chrono::steady_clock::now(); }))
    , m_openUrl(openUrl ? std::move(openUrl) : UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); }))
    , m_alarms(alarms ? std::move(alarms) : std::make_shared<SystemClock>())
    , m_message(initialText)
{
    connect(&m_defaults, &Defaults::changed, this, [this](const QString &key) {
        if (key == SettingKeys::dismissedUpdate.name)
            updateShouldPrompt();
    });
}

bool UpdateStore::shouldPrompt() const
{
    return m_latest && m_defaults.value(SettingKeys::dismissedUpdate) != m_latest->version();
}

void UpdateStore::dismissPrompt()
{
    if (m_latest)
        m_defaults.set(SettingKeys::dismissedUpdate, m_latest->version());
}

QCoro::Task<> UpdateStore::check(bool force)
{
    Q_UNUSED(force)
    // A check that ended during an update would overwrite its status line and could clear `latest` while
    // the bundle is being swapped.
    if (m_checking || m_downloading)
        co_return;
    const auto now = m_clock();
    if (m_lastCheck && now - *m_lastCheck < checkInterval)
        co_return;
    setChecking(true);
    m_lastCheck = now;

    QPointer<UpdateStore> self(this);
    std::optional<Release> found;
    QString failure;
    try {
        auto fetching = m_updater.latest();
        found = co_await std::move(fetching);
    } catch (...) {
        failure = describe(std::current_exception(), UpdaterError::invalidResponse);
        if (isExpectedForACheck(std::current_exception()))
            qCDebug(updaterLog) << "update check reached no release channel:" << FailureReason::current();
        else
            qCWarning(updaterLog) << "update check failed:" << FailureReason::current();
    }
    if (!self)
        co_return;

    if (!found) {
        setLatest(std::nullopt);
        setMessage(failure);
    } else if (compareVersions(found->version(), m_installedVersion) > 0) {
        const QString text = found->message.value_or(newVersionText);
        setLatest(std::move(found));
        setMessage(text);
    } else {
        setLatest(std::nullopt);
        setMessage(upToDateText);
    }
    setChecking(false);
}

QCoro::Task<> UpdateStore::downloadLatest()
{
    // Two installations at once would race on the same folders.
    if (!m_latest || m_downloading)
        co_return;
    const Release release = *m_latest;
    setDownloading(true);
    QPointer<UpdateStore> self(this);

    QString archive;
    QString failure;
    try {
        auto downloading = m_updater.download(release);
        archive = co_await std::move(downloading);
    } catch (...) {
        failure = describe(std::current_exception(), UpdaterError::downloadFailed);
        qCWarning(updaterLog) << "update download failed:" << FailureReason::current();
    }
    if (!self)
        co_return;
    if (archive.isEmpty()) {
        setMessage(failure);
        setDownloading(false);
        co_return;
    }
    setMessage(verifiedText);

    QString installed;
    std::exception_ptr installError;
    try {
        auto installing = m_updater.install(release, archive);
        installed = co_await std::move(installing);
    } catch (...) {
        installError = std::current_exception();
    }
    if (!self)
        co_return;
    if (installed.isEmpty()) {
        qCWarning(updaterLog) << "update installation failed:" << FailureReason::of(installError);
        if (isVerifiedButNotInstalled(installError)) {
            setMessage(manualText);
            m_openUrl(QUrl::fromLocalFile(archive));
        } else {
            QFile::remove(archive);
            setMessage(describe(installError, UpdaterError::unpackFailed));
        }
        setDownloading(false);
        co_return;
    }
    setMessage(installedText);

    // Held here as well: the store may go while its relaunch waits.
    const std::shared_ptr<Clock> alarms = m_alarms;
    co_await alarms->sleepFor(relaunchDelay);
    if (!self)
        co_return;
    bool relaunched = true;
    try {
        m_updater.relaunch(installed);
    } catch (...) {
        relaunched = false;
        qCWarning(updaterLog) << "the installed update could not be started:" << FailureReason::current();
    }
    if (!relaunched) {
        // The new version is in place; only this running program is the old one.
        setMessage(restartText);
        setDownloading(false);
        co_return;
    }
    // Kept until now, so that the user still has it whenever the relaunch could not start.
    QFile::remove(archive);
    setDownloading(false);
}

int UpdateStore::compareVersions(const QString &left, const QString &right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left.at(i)) && isDigit(right.at(j))) {
            qsizetype leftEnd = i;
            while (leftEnd < left.size() && isDigit(left.at(leftEnd)))
                ++leftEnd;
            qsizetype rightEnd = j;
            while (rightEnd < right.size() && isDigit(right.at(rightEnd)))
                ++rightEnd;
            // Leading zeros do not count: 010 and 10 are the same number.
            while (i < leftEnd - 1 && left.at(i) == QLatin1Char('0'))
                ++i;
            while (j < rightEnd - 1 && right.at(j) == QLatin1Char('0'))
                ++j;
            const qsizetype leftDigits = leftEnd - i;
            const qsizetype rightDigits = rightEnd - j;
            if (leftDigits != rightDigits)
                return leftDigits < rightDigits ? -1 : 1;
            const int order = QStringView(left).mid(i, leftDigits).compare(QStringView(right).mid(j, rightDigits));
            if (order != 0)
                return order < 0 ? -1 : 1;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        if (left.at(i) != right.at(j))
            return left.at(i) < right.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < left.size())
        return 1;
    if (j < right.size())
        return -1;
    return 0;
}

void UpdateStore::setLatest(std::optional<Release> latest)
{
    const bool same = latest == m_latest;
    m_latest = std::move(latest);
    if (!same)
        emit latestChanged();
    updateShouldPrompt();
}

void UpdateStore::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void UpdateStore::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged();
}

void UpdateStore::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void UpdateStore::updateShouldPrompt()
{
    const bool value = shouldPrompt();
    if (value == m_shouldPrompt)
        return;
    m_shouldPrompt = value;
    emit shouldPromptChanged();
}
