#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <functional>

#include "account/AccountStore.h"

// The sign-in screen's form: mode, fields, the enabled rule and the submit. The call itself runs in the
// account store, which outlives the screen; the store owns `loading` and the message.
class AuthController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    // false: sign in; true: create an account.
    Q_PROPERTY(bool registering READ registering NOTIFY registeringChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(QString title READ title NOTIFY registeringChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY registeringChanged)
    Q_PROPERTY(QString switchText READ switchText NOTIFY registeringChanged)
    Q_PROPERTY(QString eyeSymbol READ eyeSymbol NOTIFY showPasswordChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)

public:
    using Call = std::function<QCoro::Task<bool>(QString email, QString password)>;

    // What the form uses of the account; the store's, or a test's stand-ins.
    struct Account
    {
        Call signIn;
        Call signUp;
        std::function<bool()> loading;
        std::function<void()> clearMessage;
    };

    static constexpr int minimumPasswordLength = 6;

    explicit AuthController(QObject *parent = nullptr);
    // Tests: call accountLoadingChanged() whenever the stand-in's loading flips.
    explicit AuthController(Account account, QObject *parent = nullptr);

    // User-perceived characters (grapheme clusters): an accented letter or an emoji counts once.
    static int characterCount(const QString &text);
    // Disabled with an empty e-mail (not trimmed), a password under six characters, or while loading.
    static bool canSubmit(const QString &email, const QString &password, bool loading);

    AccountStore *account() const { return m_store; }
    void setAccount(AccountStore *account);

    bool registering() const { return m_registering; }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    QString title() const;
    QString submitText() const;
    QString switchText() const;
    QString eyeSymbol() const;
    bool canSubmit() const;

    // Flips the mode and clears the store's message; the fields stay.
    Q_INVOKABLE void switchMode();
    Q_INVOKABLE void togglePasswordVisibility() { setShowPassword(!m_showPassword); }
    // Starts the call for the current mode with the fields as typed; `succeeded` follows a true answer.
    Q_INVOKABLE void submit();

public slots:
    void accountLoadingChanged() { updateCanSubmit(); }

signals:
    void accountChanged();
    void registeringChanged();
    void emailChanged();
    void passwordChanged();
    void showPasswordChanged();
    void canSubmitChanged();
    // The call established a session: the presenting view closes the screen.
    void succeeded();

private:
    QCoro::Task<> run(Call call, QString email, QString password);
    void updateCanSubmit();

    Account m_account;
    QPointer<AccountStore> m_store;
    QMetaObject::Connection m_loadingConnection;
    bool m_registering = false;
    QString m_email;
    QString m_password;
    bool m_showPassword = false;
    bool m_canSubmit = false;
};
