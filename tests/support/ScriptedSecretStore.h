#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QString>

#include <optional>

// A keychain item kept in memory whose answers a test chooses: what a read finds, whether writes and
// removals are refused, or that there is no keychain at all, and how long each answer takes. It records
// every operation in order.
class ScriptedSecretStore : public SecretStore
{
public:
    explicit ScriptedSecretStore(std::optional<QString> stored = std::nullopt);

    std::optional<QString> stored; // the item's text; none when nothing is stored
    Outcome readOutcome = Outcome::Done; // Done reads `stored` (NotFound when none); anything else is returned as is
    Outcome writeOutcome = Outcome::Done;
    Outcome removeOutcome = Outcome::Done;
    int answerDelayMs = 0; // write and remove answer after this long
    int readDelayMs = 0; // a read answers after this long, from the event loop

    QList<QString> operations; // "read", "write", "remove"
    int readsAnswered = 0;
    QList<QString> written; // the text of every write that was attempted

    QCoro::Task<ReadResult> read() override;
    QCoro::Task<Outcome> write(QString text) override;
    QCoro::Task<Outcome> remove() override;

private:
    ReadResult answerRead();
};
