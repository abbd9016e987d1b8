#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QString>

#include <optional>

// A keychain item kept in memory whose answers a test chooses: what a read finds, whether writes and
// removals are refused, or that there is no keychain at all. It records every operation in order.
class ScriptedSecretStore : public SecretStore
{
public:
    explicit ScriptedSecretStore(std::optional<QString> stored = std::nullopt);

    std::optional<QString> stored; // the item's text; none when nothing is stored
    Outcome readOutcome = Outcome::Done; // Done reads `stored` (NotFound when none); anything else is returned as is
    Outcome writeOutcome = Outcome::Done;
    Outcome removeOutcome = Outcome::Done;
    int answerDelayMs = 0; // write and remove answer after this long

    QList<QString> operations; // "read", "write", "remove"
    QList<QString> written; // the text of every write that was attempted

    QCoro::Task<ReadResult> read() override;
    ReadResult readWaiting(std::chrono::milliseconds limit) override;
    QCoro::Task<Outcome> write(QString text) override;
    QCoro::Task<Outcome> remove() override;

private:
    ReadResult answerRead();
};
