/*
 * Tests AuthController, a sign-in and sign-up form model, against a fake account built from four
 * callables: sign in, sign up, a loading query and a message clear. FakeAccount::run records each
 * request as a PendingCall and suspends on AnswerOf until the test calls answer, so the test
 * decides when and how each request ends while the form waits. The fake sets loading around the
 * await and, when form is set, calls accountLoadingChanged so the form can re-evaluate canSubmit;
 * tests that watch enablement set form right after constructing the controller. The pure helpers
 * characterCount and canSubmit are also checked directly.
 */
#include "ui/viewmodels/AuthController.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <memory>

namespace {

// One call the fake account has been asked; it resumes its caller inside answer().
struct PendingCall
{
    QString kind;
    QString email;
    QString password;
    bool result = false;
    bool answered = false;
    // Handle of the coroutine suspended on this call; it stays empty until AnswerOf suspends.
    std::coroutine_handle<> waiting;

    // The outcome is stored before resuming because the resumed run reads result right after its
    // co_await; the form therefore sees the answer before answer returns.
    void answer(bool ok)
    {
        result = ok;
        answered = true;
        // Clearing the handle before resuming means a second answer resumes nothing.
        if (const auto resuming = std::exchange(waiting, {}))
            resuming.resume();
    }
};

struct AnswerOf
{
    PendingCall *call;
    // A fresh call is never answered yet, so run always suspends here.
    bool await_ready() const noexcept { return call->answered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { call->waiting = handle; }
    void await_resume() const noexcept {}
};

// Stands in for the account store: records the calls, holds `loading` while one runs.
struct FakeAccount
{
    // Shared pointers keep each request reachable to the test after run has returned.
    QList<std::shared_ptr<PendingCall>> calls;
    bool loading = false;
    int messageClears = 0;
    // Null means loading changes are not announced to any form.
    AuthController *form = nullptr;

    // Takes its strings by value so the coroutine frame holds its own copies while it is
    // suspended. It records the request, raises loading, waits for answer, lowers loading and
    // returns the answered result.
    QCoro::Task<bool> run(QString kind, QString email, QString password)
    {
        auto call = std::make_shared<PendingCall>();
        call->kind = kind;
        call->email = email;
        call->password = password;
        calls.append(call);
        setLoading(true);
        co_await AnswerOf{call.get()};
        setLoading(false);
        co_return call->result;
    }

    void setLoading(bool value)
    {
        loading = value;
        if (form)
            form->accountLoadingChanged();
    }

    AuthController::Account account()
    {
        // The four lambdas capture this, so the FakeAccount must outlive the controller and any
        // suspended call; their order is sign in, sign up, loading query, message clear.
        return {[this](QString e, QString p) { return run(QStringLiteral("signIn"), e, p); },
                [this](QString e, QString p) { return run(QStringLiteral("signUp"), e, p); },
                [this] { return loading; }, [this] { ++messageClears; }};
    }
};

} // namespace

class tst_AuthController : public QObject
{
    Q_OBJECT

private slots:
    void characterCount_data();
    void characterCount();
    void canSubmit_data();
    void canSubmit();
    void modesSwitchTextsAndClearTheMessage();
    void submitCallsTheModesOperationWithTheFieldsAsTyped();
    void aFailedCallKeepsTheFields();
    void theButtonIsDisabledWhileACallRuns();
    void aCallOutlivesTheForm();
    void theEyeKeepsThePassword();
};

void tst_AuthController::characterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("abcdef") << 6;
    // Counts are user-perceived characters: a letter plus a combining acute counts once, a
    // surrogate pair counts once, and a family joined by zero-width joiners counts as one.
    QTest::newRow("composed accents") << QStringLiteral("áéíóú") << 5;
    QTest::newRow("decomposed accents") << QStringLiteral("a\u0301a\u0301a\u0301") << 3;
    QTest::newRow("emoji outside the BMP") << QStringLiteral("😀😀😀") << 3;
    QTest::newRow("family emoji with joiners") << QStringLiteral("👨\u200d👩\u200d👧") << 1;
}

void tst_AuthController::characterCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(AuthController::characterCount(text), count);
}

void tst_AuthController::canSubmit_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("enabled");

    const QString six = QStringLiteral("secret");
    QTest::newRow("empty e-mail") << QString() << six << false << false;
    // The e-mail only has to be non-empty, so a single space passes; the password needs six
    // characters counted as in characterCount, so five accented letters or three emoji fail;
    // loading disables the button in every case.
    QTest::newRow("one space counts as filled") << QStringLiteral(" ") << six << false << true;
    QTest::newRow("5 characters") << QStringLiteral("a@b.mx") << QStringLiteral("secre") << false << false;
    QTest::newRow("6 characters") << QStringLiteral("a@b.mx") << six << false << true;
    QTest::newRow("five accented letters, ten bytes") << QStringLiteral("a@b.mx") << QStringLiteral("áéíóú") << false << false;
    QTest::newRow("decomposed a-acute three times") << QStringLiteral("a@b.mx") << QStringLiteral("a\u0301a\u0301a\u0301")
                                                     << false << false;
    QTest::newRow("three emoji, six UTF-16 units") << QStringLiteral("a@b.mx") << QStringLiteral("😀😀😀") << false << false;
    QTest::newRow("six emoji") << QStringLiteral("a@b.mx") << QStringLiteral("😀😀😀😀😀😀") << false << true;
    QTest::newRow("while loading") << QStringLiteral("a@b.mx") << six << true << false;
}

void tst_AuthController::canSubmit()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, loading);
    QFETCH(bool, enabled);

    // The static helper and the live form must agree; the form reads loading through the account
    // callable.
    QCOMPARE(AuthController::canSubmit(email, password, loading), enabled);

    FakeAccount fake;
    fake.loading = loading;
    AuthController form(fake.account());
    fake.form = &form;
    form.setEmail(email);
    form.setPassword(password);
    QCOMPARE(form.canSubmit(), enabled);
    form.submit();
    // A disabled form must not reach the account, so one call is expected exactly when the row is
    // enabled.
    QCOMPARE(fake.calls.size(), enabled ? 1 : 0);
    // Every pending call is answered so that no coroutine is left suspended when the test returns.
    for (const auto &call : std::as_const(fake.calls))
        call->answer(false);
}

void tst_AuthController::modesSwitchTextsAndClearTheMessage()
{
    FakeAccount fake;
    AuthController form(fake.account());
    QCOMPARE(form.title(), QStringLiteral("Iniciar sesión"));
    QCOMPARE(form.submitText(), QStringLiteral("Entrar"));
    QCOMPARE(form.switchText(), QStringLiteral("Crear cuenta nueva"));
    form.setEmail(QStringLiteral("ana@x.mx"));
    form.setPassword(QStringLiteral("secreto"));

    // Each switch changes the three texts and clears the account's message once, but keeps what
    // was typed.
    form.switchMode();
    QVERIFY(form.registering());
    QCOMPARE(form.title(), QStringLiteral("Crear cuenta"));
    QCOMPARE(form.submitText(), QStringLiteral("Crear cuenta"));
    QCOMPARE(form.switchText(), QStringLiteral("Ya tengo una cuenta"));
    QCOMPARE(fake.messageClears, 1);
    QCOMPARE(form.email(), QStringLiteral("ana@x.mx"));
    QCOMPARE(form.password(), QStringLiteral("secreto"));

    form.switchMode();
    QVERIFY(!form.registering());
    QCOMPARE(fake.messageClears, 2);
}

void tst_AuthController::submitCallsTheModesOperationWithTheFieldsAsTyped()
{
    FakeAccount fake;
    AuthController form(fake.account());
    fake.form = &form;
    QSignalSpy succeeded(&form, &AuthController::succeeded);
    // Spaces and capitals are kept, because submit passes the fields exactly as typed.
    form.setEmail(QStringLiteral("  Ana@X.mx "));
    form.setPassword(QStringLiteral(" pass word "));

    form.submit();
    QCOMPARE(fake.calls.size(), 1);
    QCOMPARE(fake.calls[0]->kind, QStringLiteral("signIn"));
    QCOMPARE(fake.calls[0]->email, QStringLiteral("  Ana@X.mx "));
    QCOMPARE(fake.calls[0]->password, QStringLiteral(" pass word "));
    // answer resumes the form's await synchronously, so succeeded has already fired on the next
    // line.
    fake.calls[0]->answer(true);
    QCOMPARE(succeeded.count(), 1);

    form.switchMode();
    // After switchMode, the same submit goes to the sign-up callable.
    form.submit();
    QCOMPARE(fake.calls.size(), 2);
    QCOMPARE(fake.calls[1]->kind, QStringLiteral("signUp"));
    // A mode switch while the call runs does not stop it.
    form.switchMode();
    fake.calls[1]->answer(true);
    QCOMPARE(succeeded.count(), 2);
}

void tst_AuthController::aFailedCallKeepsTheFields()
{
    FakeAccount fake;
    AuthController form(fake.account());
    fake.form = &form;
    QSignalSpy succeeded(&form, &AuthController::succeeded);
    form.setEmail(QStringLiteral("ana@x.mx"));
    form.setPassword(QStringLiteral("secreto"));
    form.submit();
    // A failed answer emits no succeeded, keeps both fields, and re-enables the button once
    // loading drops.
    fake.calls[0]->answer(false);
    QCOMPARE(succeeded.count(), 0);
    QCOMPARE(form.email(), QStringLiteral("ana@x.mx"));
    QCOMPARE(form.password(), QStringLiteral("secreto"));
    QVERIFY(form.canSubmit());
}

void tst_AuthController::theButtonIsDisabledWhileACallRuns()
{
    FakeAccount fake;
    AuthController form(fake.account());
    fake.form = &form;
    form.setEmail(QStringLiteral("ana@x.mx"));
    form.setPassword(QStringLiteral("secreto"));
    // The spy starts after the fields are filled, so it counts only the two changes caused by
    // loading going on and off.
    QSignalSpy enabled(&form, &AuthController::canSubmitChanged);
    form.submit();
    QVERIFY(!form.canSubmit());
    // While loading, a second submit is ignored.
    form.submit();
    QCOMPARE(fake.calls.size(), 1);
    fake.calls[0]->answer(false);
    QVERIFY(form.canSubmit());
    QCOMPARE(enabled.count(), 2);
}

void tst_AuthController::aCallOutlivesTheForm()
{
    FakeAccount fake;
    auto form = std::make_unique<AuthController>(fake.account());
    form->setEmail(QStringLiteral("ana@x.mx"));
    form->setPassword(QStringLiteral("secreto"));
    form->submit();
    // The form is destroyed while its request is suspended; fake.form was never set, so answering
    // later still finishes run and lowers loading without touching the destroyed form.
    form.reset();
    fake.calls[0]->answer(true);
    QVERIFY(!fake.loading);
}

void tst_AuthController::theEyeKeepsThePassword()
{
    // A controller with no account is enough here: only the eye toggle is exercised, which swaps
    // the symbol and leaves the password text as it is.
    AuthController form;
    form.setPassword(QStringLiteral("secreto"));
    QCOMPARE(form.eyeSymbol(), QStringLiteral("eye.fill"));
    form.togglePasswordVisibility();
    QVERIFY(form.showPassword());
    QCOMPARE(form.eyeSymbol(), QStringLiteral("eye.slash.fill"));
    QCOMPARE(form.password(), QStringLiteral("secreto"));
    form.togglePasswordVisibility();
    QVERIFY(!form.showPassword());
}

ZZ_TEST_MAIN(tst_AuthController)
#include "tst_AuthController.moc"
