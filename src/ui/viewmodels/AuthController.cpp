/*
 * Keeps the sign-in form's state and decides when it may be sent. The e-mail, password and account
 * setters each end in updateCanSubmit, which recomputes the cached canSubmit flag and signals only
 * when it flips. setAccount wraps the store in the Account callbacks, and everything else reaches
 * the store only through them. submit picks the sign-in or sign-up callback by mode, and run
 * awaits it.
 */
#include "ui/viewmodels/AuthController.h"

#include "account/AccountStore.h"

#include <QTextBoundaryFinder>

#include <utility>

AuthController::AuthController(QObject *parent)
    : AuthController(Account{}, parent)
{
}

AuthController::AuthController(Account account, QObject *parent)
    : QObject(parent)
    , m_account(std::move(account))
{
}

int AuthController::characterCount(const QString &text)
{
    // Counts the boundaries met after the start, which gives one per grapheme. Empty text gives 0.
    // An "e" followed by a combining accent is two QChars but counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool AuthController::canSubmit(const QString &email, const QString &password, bool loading)
{
    if (email.isEmpty())
        return false;
    // The password is measured in graphemes, not UTF-16 units: five emoji fill ten units yet count
    // 5, so they are refused.
    if (characterCount(password) < minimumPasswordLength)
        return false;
    return !loading;
}

void AuthController::setAccount(AccountStore *account)
{
    if (account == m_store)
        return;
    // The old store's loadingChanged is cut first, so a store no longer in use cannot recompute
    // canSubmit.
    disconnect(m_loadingConnection);
    m_store = account;
    // Every callback is emptied here. With a null store they stay empty: submit then does nothing
    // and loading counts as false.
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
        // The connection is kept so the next setAccount can cut it.
        m_loadingConnection = connect(account, &AccountStore::loadingChanged, this, &AuthController::accountLoadingChanged);
    }
    emit accountChanged();
    // The new store may report a different loading state, so the rule is checked again even when
    // the fields are unchanged.
    updateCanSubmit();
}

void AuthController::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
    updateCanSubmit();
}

void AuthController::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
    updateCanSubmit();
}

void AuthController::setShowPassword(bool show)
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit showPasswordChanged();
}

QString AuthController::title() const
{
    return m_registering ? QStringLiteral("Crear cuenta") : QStringLiteral("Iniciar sesión");
}

QString AuthController::submitText() const
{
    return m_registering ? QStringLiteral("Crear cuenta") : QStringLiteral("Entrar");
}

QString AuthController::switchText() const
{
    return m_registering ? QStringLiteral("Ya tengo una cuenta") : QStringLiteral("Crear cuenta nueva");
}

QString AuthController::eyeSymbol() const
{
    return m_showPassword ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill");
}

bool AuthController::canSubmit() const
{
    return m_canSubmit;
}

void AuthController::switchMode()
{
    m_registering = !m_registering;
    emit registeringChanged();
    // The callback is empty when no store is set; the mode still flips.
    if (m_account.clearMessage)
        m_account.clearMessage();
}

void AuthController::submit()
{
    // The rule the button shows; a press that reaches here anyway does nothing.
    if (!m_canSubmit)
        return;
    // The callback is copied, so run keeps a working call even if setAccount replaces m_account
    // while it awaits.
    const Call call = m_registering ? m_account.signUp : m_account.signIn;
    if (call)
        run(call, m_email, m_password);
}

QCoro::Task<> AuthController::run(Call call, QString email, QString password)
{
    QPointer<AuthController> self(this);
    // The controller may be destroyed while the call runs. The QPointer then reads null, and
    // succeeded is sent only through it.
    auto calling = call(std::move(email), std::move(password));
    const bool ok = co_await std::move(calling);
    if (ok && self)
        emit self->succeeded();
}

void AuthController::updateCanSubmit()
{
    // An empty loading callback counts as not loading, so the fields alone decide.
    const bool can = canSubmit(m_email, m_password, m_account.loading && m_account.loading());
    if (can == m_canSubmit)
        return;
    m_canSubmit = can;
    emit canSubmitChanged();
}
