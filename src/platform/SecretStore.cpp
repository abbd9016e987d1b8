/*
 * Wraps QtKeychain's asynchronous read, write and delete jobs in QCoro tasks for one service and
 * account pair. Each operation creates its job, takes ownership of it and awaits its finished
 * signal. It then maps the job's error through classify to an Outcome, with finish logging
 * refusals and, once per process, the absence of a Secret Service.
 */
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(secretsLog, "zeduzizuz.secrets")

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// The keychain library reports "no bus" and "the keyring said no" with the same generic code, so a
// failure is unavailable exactly when no Secret Service can be reached.
SecretStore::Outcome classify(QKeychain::Error error)
{
    // Errors other than the ones listed query the session bus synchronously, so each generic
    // failure costs a D-Bus round trip.
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Outcome::Unavailable;
    default:
        return SecretStore::secretServiceReachable() ? SecretStore::Outcome::Refused
                                                     : SecretStore::Outcome::Unavailable;
    }
}

SecretStore::Outcome finish(QKeychain::Job *job, const char *operation)
{
    const SecretStore::Outcome outcome = classify(job->error());
    // The library's text describes the failure only; it never holds the secret.
    if (outcome == SecretStore::Outcome::Refused) {
        qCWarning(secretsLog, "%s refused: %s", operation, qPrintable(job->errorString()));
    } else if (outcome == SecretStore::Outcome::Unavailable) {
        // Shared by every store and every operation: only the first unavailable outcome is logged.
        static bool told = false;
        if (!std::exchange(told, true))
            qCInfo(secretsLog, "no Secret Service (%s): secrets live in memory only", qPrintable(job->errorString()));
    }
    return outcome;
}

// Deletes the job from the event loop: it is still inside its own signal when we are resumed.
using JobHandle = std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job *)>;
JobHandle own(QKeychain::Job *job)
{
    // Without this the library would delete the job itself after finished. The handle's deleter
    // instead posts deleteLater, so the job lives until the coroutine frame holding the handle
    // ends and the event loop runs again.
    job->setAutoDelete(false);
    return JobHandle(job, [](QKeychain::Job *j) { j->deleteLater(); });
}

} // namespace

SecretStore::SecretStore(QString service, QString account)
    : m_service(std::move(service))
    , m_account(std::move(account))
{
}

SecretStore::~SecretStore() = default;

bool SecretStore::secretServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    // A service that already owns the name counts at once; otherwise it still counts when the bus
    // can start it on demand.
    const QDBusReply<bool> owned = daemon->isServiceRegistered(secretServiceName);
    if (owned.isValid() && owned.value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(secretServiceName);
}

QCoro::Task<SecretStore::ReadResult> SecretStore::read()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    JobHandle handle = own(job);
    job->setKey(m_account);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    ReadResult result;
    result.outcome = finish(job, "read");
    // text stays empty for every outcome but Done.
    if (result.outcome == Outcome::Done)
        result.text = job->textData();
    co_return result;
}

QCoro::Task<SecretStore::Outcome> SecretStore::write(QString text)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    JobHandle handle = own(job);
    job->setKey(m_account);
    job->setTextData(text);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return finish(job, "write");
}

QCoro::Task<SecretStore::Outcome> SecretStore::remove()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    JobHandle handle = own(job);
    job->setKey(m_account);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const Outcome outcome = finish(job, "remove");
    // Deleting an item that is not there counts as done, so callers can remove without checking
    // first.
    co_return outcome == Outcome::NotFound ? Outcome::Done : outcome;
}
