#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

#include <optional>

class AccountStore;
struct FennSession;

// What the account page shows for the account's session: the name, the address line and which of the two
// account buttons it offers.
class AccountPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    // Without a backend there is nothing to sign in to: the page hides "Iniciar sesión".
    Q_PROPERTY(bool backendConfigured READ backendConfigured WRITE setBackendConfigured NOTIFY backendConfiguredChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
    Q_PROPERTY(QString title READ title NOTIFY sessionChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY sessionChanged)
    Q_PROPERTY(bool showsSignIn READ showsSignIn NOTIFY showsSignInChanged)

public:
    explicit AccountPageController(QObject *parent = nullptr);

    // The address up to its first "@"; the whole address when it has none.
    static QString localPart(const QString &email);
    // The page's title: the session's local part, "ZeduZizuz" when signed out.
    static QString title(const std::optional<FennSession> &session);
    static QString subtitle(const std::optional<FennSession> &session);

    AccountStore *account() const;
    void setAccount(AccountStore *account);
    bool backendConfigured() const { return m_backendConfigured; }
    void setBackendConfigured(bool configured);

    bool signedIn() const;
    QString title() const;
    QString subtitle() const;
    bool showsSignIn() const { return !signedIn() && m_backendConfigured; }

    // Ends the session; without an account, nothing.
    Q_INVOKABLE void signOut();

signals:
    void accountChanged();
    void backendConfiguredChanged();
    void sessionChanged();
    void showsSignInChanged();

private:
    QPointer<AccountStore> m_account;
    bool m_backendConfigured = false;
};
