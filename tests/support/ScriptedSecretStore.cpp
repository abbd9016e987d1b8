#include "ScriptedSecretStore.h"

#include <QCoro/QCoroTimer>

ScriptedSecretStore::ScriptedSecretStore(std::optional<QString> stored)
    : SecretStore(QStringLiteral("scripted"), QStringLiteral("session"))
    , stored(std::move(stored))
{
}

SecretStore::ReadResult ScriptedSecretStore::answerRead()
{
    if (readOutcome != Outcome::Done)
        return {readOutcome, {}};
    if (!stored)
        return {Outcome::NotFound, {}};
    return {Outcome::Done, *stored};
}

QCoro::Task<SecretStore::ReadResult> ScriptedSecretStore::read()
{
    operations.append(QStringLiteral("read"));
    if (readDelayMs > 0) {
        const std::chrono::milliseconds delay(readDelayMs);
        co_await QCoro::sleepFor(delay);
    }
    // What is stored when the answer leaves, as with a real keychain.
    ++readsAnswered;
    co_return answerRead();
}

QCoro::Task<SecretStore::Outcome> ScriptedSecretStore::write(QString text)
{
    operations.append(QStringLiteral("write"));
    written.append(text);
    if (answerDelayMs > 0) {
        const std::chrono::milliseconds delay(answerDelayMs);
        co_await QCoro::sleepFor(delay);
    }
    if (writeOutcome == Outcome::Done)
        stored = text;
    co_return writeOutcome;
}

QCoro::Task<SecretStore::Outcome> ScriptedSecretStore::remove()
{
    operations.append(QStringLiteral("remove"));
    if (answerDelayMs > 0) {
        const std::chrono::milliseconds delay(answerDelayMs);
        co_await QCoro::sleepFor(delay);
    }
    if (removeOutcome == Outcome::Done)
        stored.reset();
    co_return removeOutcome;
}
