/*
 * Backs a sign-in or sign-up form. Changing the e-mail, password or account store leads to
 * updateCanSubmit, which caches whether the form may be sent and signals only on a change. The
 * store is reached only through the Account callbacks that setAccount builds. submit chooses a
 * callback by the registering mode and hands it to run, which emits succeeded after a true result.
 */
#include "ui/viewmodels/AuthForm.h"

#include "account/AccountStore.h"

#include <QTextBoundaryFinder>

#include <utility>

AuthForm::AuthForm(QObject *parent)
    : AuthForm(Account{}, parent)
{
}

AuthForm::AuthForm(Account account, QObject *parent)
    : QObject(parent)
    , m_account(std::move(account))
{
}

int AuthForm::characterCount(const QString &text)
{
    // Each step to the next grapheme boundary adds one, so empty text counts 0. A letter followed
    // by a combining mark counts once.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool AuthForm::canSubmit(const QString &email, const QString &password, bool loading)
{
    if (email.isEmpty())
        return false;
    // Length is taken in graphemes: six emoji count 6 and pass, although they hold twelve UTF-16
    // units.
    if (characterCount(password) < minimumPasswordLength)
        return false;
    return !loading;
}

void AuthForm::setAccount(AccountStore *account)
{
    if (account == m_store)
        return;
    // The previous store's loading signal is disconnected before the switch, so it no longer
    // drives canSubmit.
    disconnect(m_loadingConnection);
    m_store = account;
    // All callbacks are reset. A null store leaves them empty, which makes submit a no-op and
    // counts loading as false.
    m_account = {};
    if (account) {
        // The store outlives the screen, so the calls may keep it.
        m_account.signIn = [account](QString email, QString password) {
            return account->signIn(std::move(email), std::move(password));
        };
        m_account.signUp = [account](QString email, QString password) {
            return account->signUp(std::move(email), std::move(password));
        };
        m_account.loading = [account] { return account->loading(); };
        m_account.clearMessage = [account] { account->clearMessage(); };
        // The connection is stored so that a later store change can disconnect it.
        m_loadingConnection = connect(account, &AccountStore::loadingChanged, this, &AuthForm::accountLoadingChanged);
    }
    emit accountChanged();
    // Another store may be loading or idle, so the flag is recomputed.
    updateCanSubmit();
}

void AuthForm::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
    updateCanSubmit();
}

void AuthForm::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
    updateCanSubmit();
}

void AuthForm::setShowPassword(bool show)
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit showPasswordChanged();
}

QString AuthForm::title() const
{
    return m_registering ? QStringLiteral("Crear cuenta") : QStringLiteral("Iniciar sesión");
}

QString AuthForm::submitText() const
{
    return m_registering ? QStringLiteral("Crear cuenta") : QStringLiteral("Entrar");
}

QString AuthForm::switchText() const
{
    return m_registering ? QStringLiteral("Ya tengo una cuenta") : QStringLiteral("Crear cuenta nueva");
}

QString AuthForm::eyeSymbol() const
{
    return m_showPassword ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill");
}

bool AuthForm::canSubmit() const
{
    return m_canSubmit;
}

void AuthForm::switchMode()
{
    m_registering = !m_registering;
    emit registeringChanged();
    // With no store the callback is empty and only the mode changes.
    if (m_account.clearMessage)
        m_account.clearMessage();
}

void AuthForm::submit()
{
    // The rule the button shows; a press that reaches here anyway does nothing.
    if (!m_canSubmit)
        return;
    // A copy of the callback is taken, so a store swap during the await cannot take it away from
    // run.
    const Call call = m_registering ? m_account.signUp : m_account.signIn;
    if (call)
        run(call, m_email, m_password);
}

QCoro::Task<> AuthForm::run(Call call, QString email, QString password)
{
    // Guards against the form being destroyed mid-call: succeeded is emitted only while the
    // QPointer is still set.
    QPointer<AuthForm> self(this);
    auto calling = call(std::move(email), std::move(password));
    const bool ok = co_await std::move(calling);
    if (ok && self)
        emit self->succeeded();
}

void AuthForm::updateCanSubmit()
{
    // With no loading callback the form counts as idle.
    const bool can = canSubmit(m_email, m_password, m_account.loading && m_account.loading());
    if (can == m_canSubmit)
        return;
    m_canSubmit = can;
    emit canSubmitChanged();
}
