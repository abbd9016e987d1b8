/*
 * Drives a WebEnginePage against a local fake HTTP server. Each test loads a small HTML page whose
 * inline script defines globals and whose external lib.js is fetched relative to the server
 * origin. It then evaluates JavaScript in the page through pageAnswer and compares the QVariant
 * results. Most tests get a fresh page that cleanup deletes, but the data-driven script test keeps
 * one loaded page in m_scriptsPage across all its rows and frees it only in cleanupTestCase. main
 * clears the sandbox environment variables before QtWebEngine is initialized.
 */
#include "playback/WebEnginePage.h"

#include "FakeHttpServer.h"
#include "IsolatedEnvironment.h"
#include "PageAnswer.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <memory>
#include <utility>

#include <unistd.h>

// The QtWebEngine page behind the web player's seam.
class tst_WebEnginePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void startsWithoutSandboxFlagsWhenRoot();
    void loadsWithTheBaseAddress();
    void runsScriptsInThePageWorld_data();
    void runsScriptsInThePageWorld();

private:
    void loadPage();
    QVariant evaluate(const QString &script);

    FakeHttpServer m_server;
    // Owned page of the current test. cleanup deletes it, unless runsScriptsInThePageWorld has
    // already moved it into m_scriptsPage and nulled it.
    WebEnginePage *m_page = nullptr;
    // The rows of runsScriptsInThePageWorld share one page: none of their scripts changes it.
    std::unique_ptr<WebEnginePage> m_scriptsPage;
};

void tst_WebEnginePage::init()
{
    // Clearing the log keeps loadsWithTheBaseAddress's count of exactly one /lib.js request from
    // including fetches made by earlier tests.
    m_server.clearRequests();
    m_server.route(QStringLiteral("/lib.js"),
                   {200, {{"Content-Type", "text/javascript"}}, "var fromScript = 'loaded';", 0, false});
}

void tst_WebEnginePage::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void tst_WebEnginePage::cleanupTestCase()
{
    m_scriptsPage.reset();
}

void tst_WebEnginePage::loadPage()
{
    m_page = new WebEnginePage;
    // The spy exists before setHtml, so a loadFinished emitted during the load is still recorded.
    QSignalSpy loaded(m_page, &WebPage::loadFinished);
    // The trailing slash on the base URL makes the relative src "lib.js" resolve to the origin's
    // /lib.js, which init routes.
    m_page->setHtml(QStringLiteral("<!DOCTYPE html><html><body><script>var pageGlobal = 'from the page';"
                                   "function answer() { return {a: 1, b: 2.5, c: 'x', d: null}; }</script>"
                                   "<script src=\"lib.js\"></script></body></html>"),
                    QUrl(m_server.origin() + QLatin1Char('/')));
    QVERIFY(loaded.wait(15000));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first(), QVariant(true));
}

QVariant tst_WebEnginePage::evaluate(const QString &script)
{
    // When no per-test page exists, as in the rows after the first of runsScriptsInThePageWorld,
    // the shared page answers instead.
    return pageAnswer(m_page ? *m_page : *m_scriptsPage, script, QStringLiteral("no answer"));
}

void tst_WebEnginePage::startsWithoutSandboxFlagsWhenRoot()
{
    // main() removed the sandbox settings of the test environment.
    if (geteuid() != 0)
        QSKIP("not running as root");
    loadPage();
    // A failed check inside loadPage only returns from that helper, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(evaluate(QStringLiteral("pageGlobal")), QVariant(QStringLiteral("from the page")));
}

void tst_WebEnginePage::loadsWithTheBaseAddress()
{
    loadPage();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(evaluate(QStringLiteral("location.origin")), QVariant(m_server.origin()));
    QCOMPARE(m_server.requestsTo(QStringLiteral("/lib.js")).size(), 1);
    QCOMPARE(evaluate(QStringLiteral("fromScript")), QVariant(QStringLiteral("loaded")));
    // A page nobody looks at would have its timers throttled.
    QCOMPARE(evaluate(QStringLiteral("document.visibilityState")), QVariant(QStringLiteral("visible")));
}

void tst_WebEnginePage::runsScriptsInThePageWorld_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("page global") << QStringLiteral("pageGlobal") << QVariant(QStringLiteral("from the page"));
    QTest::newRow("page function")
        << QStringLiteral("answer()")
        << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2.5}, {QStringLiteral("c"), QStringLiteral("x")},
                                {QStringLiteral("d"), QVariant()}});
    QTest::newRow("null") << QStringLiteral("null") << QVariant();
    QTest::newRow("undefined") << QStringLiteral("undefined") << QVariant();
    QTest::newRow("thrown") << QStringLiteral("throw new Error('no')") << QVariant();
    // An identifier with a line break cannot break out of its quotes: the call fails as a whole.
    QTest::newRow("syntax error") << QStringLiteral("loadFennVideo('a\nb')") << QVariant();
}

void tst_WebEnginePage::runsScriptsInThePageWorld()
{
    QFETCH(QString, script);
    QFETCH(QVariant, expected);

    // The first row to run loads the page. If that load fails, m_scriptsPage stays empty and the
    // next row tries again.
    if (!m_scriptsPage) {
        loadPage();
        if (QTest::currentTestFailed())
            return;
        // std::exchange leaves m_page null, so cleanup will not delete the shared page and
        // evaluate falls back to it.
        m_scriptsPage.reset(std::exchange(m_page, nullptr));
    }
    const QVariant value = evaluate(script);
    QCOMPARE(value, expected);
    // Validity is checked on its own as well, so the null, undefined, thrown and syntax-error rows
    // really require an invalid QVariant.
    QCOMPARE(value.isValid(), expected.isValid());
}

int main(int argc, char *argv[])
{
    // The page itself must take care of running as root.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Both variables are cleared before IsolatedEnvironment and QtWebEngine start, so only the
    // page's own handling of root decides the Chromium flags.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    IsolatedEnvironment environment;
    // QtWebEngineQuick::initialize has to run before the QGuiApplication is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    tst_WebEnginePage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebEnginePage.moc"
