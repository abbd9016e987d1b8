#pragma once

#include "FakeBackend.h"
#include "ManualClock.h"
#include "ScriptedSecretStore.h"

#include "account/AccountStore.h"
#include "account/BackendClient.h"
#include "platform/Http.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>
#include <memory>

// An AccountStore wired to a fake backend, a scripted keychain and a clock the test moves by hand.
class AccountHarness
{
public:
    // The HTTP session of every client made here; outlives them all.
    Http http;
    static inline const QUuid firstUser = QUuid(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));
    static inline const QUuid secondUser = QUuid(QStringLiteral("{d4c3b2a1-0f9e-4d8c-b7a6-958473625140}"));

    FakeBackend backend;
    std::shared_ptr<ScriptedSecretStore> secrets = std::make_shared<ScriptedSecretStore>();
    std::chrono::milliseconds timeout{5000};
    // What the restore's bound waits on: it passes only when the test moves this clock.
    std::shared_ptr<ManualClock> alarms = std::make_shared<ManualClock>();

    AccountHarness() { *m_now = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC); }

    QDateTime now() const { return *m_now; }
    void setNow(const QDateTime &time) { *m_now = time; }
    void advance(std::chrono::milliseconds by) { *m_now = m_now->addMSecs(by.count()); }

    BackendClient client() { return BackendClient(http, backend.origin(), FakeBackend::key, timeout); }

    // Constructing the store starts restoring whatever the scripted keychain holds; without a read delay
    // the keychain answers at once, before the constructor returns.
    std::unique_ptr<AccountStore> makeStore()
    {
        std::shared_ptr<QDateTime> clock = m_now;
        return std::make_unique<AccountStore>(client(), secrets, [clock] { return *clock; }, nullptr, alarms);
    }

    // Signs the store in as `user` through the fake's password grant; the profile read gets `profile`.
    bool signIn(AccountStore &store, const QUuid &user, const QString &accessToken, const QString &refreshToken,
                const QString &email, const FakeReply &profile = FakeReply::json("[]"))
    {
        backend.reply(FakeBackend::passwordGrant, FakeBackend::session(accessToken, refreshToken, user, email));
        backend.reply(FakeBackend::profilesRead, profile);
        return QCoro::waitFor(store.signIn(email, QStringLiteral("secreto-1")));
    }

private:
    std::shared_ptr<QDateTime> m_now = std::make_shared<QDateTime>();
};
