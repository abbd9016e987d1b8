#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// One text item of the desktop's Secret Service, named by a service and an account. The operations
// tell a desktop without any Secret Service ("unavailable": no session bus, no keyring service) from a
// keyring that is there but does not do what was asked ("refused": locked, no collection, access denied),
// so that callers can carry on in memory in the first case and report the second.
//
// The member functions are virtual so that tests can put a scripted store where the keychain would be.
class SecretStore
{
public:
    enum class Outcome {
        Done, // read: the item's text is in ReadResult::text
        NotFound, // read: no item stored
        Unavailable, // no Secret Service to ask
        Refused, // the Secret Service answered with an error
    };

    struct ReadResult
    {
        Outcome outcome = Outcome::NotFound;
        QString text;
    };

    SecretStore(QString service, QString account);
    virtual ~SecretStore();

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }

    // The keychain answers asynchronously; the calling thread keeps running its events meanwhile.
    virtual QCoro::Task<ReadResult> read();
    // Stores the text, replacing an earlier item in the same step.
    virtual QCoro::Task<Outcome> write(QString text);
    // Removing an item that is not there is Done.
    virtual QCoro::Task<Outcome> remove();

    // Whether a Secret Service is reachable on the session bus (running or activatable).
    static bool secretServiceReachable();

private:
    QString m_service;
    QString m_account;
};
