#include "platform/DeferredWebPage.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Records what reaches it and answers each script with its own text.
class RecordingPage : public WebPage
{
public:
    void setHtml(const QString &html, const QUrl &baseUrl) override
    {
        calls.append(QStringLiteral("html %1 %2").arg(html, baseUrl.toString()));
    }
    void runJavaScript(const QString &script, ResultCallback callback) override
    {
        calls.append(script);
        if (callback)
            callback(script);
    }
    void finishLoad() { emit loadFinished(true); }

    QStringList calls;
};

} // namespace

class tst_DeferredWebPage : public QObject
{
    Q_OBJECT

private slots:
    void handsOverTheLastLoadWhenOpened();
    void afterOpeningGoesStraightToThePage();
    void staysClosedWhileNoPageCanBeMade();
};

// Scripts asked before the page exists (the player pausing a video that never started) are not kept: they
// would pile up for as long as no song needs the page.
void tst_DeferredWebPage::handsOverTheLastLoadWhenOpened()
{
    int made = 0;
    RecordingPage *real = nullptr;
    DeferredWebPage page([&] {
        ++made;
        return real = new RecordingPage;
    });
    QVariantList answers;
    page.setHtml(QStringLiteral("<i>"), QUrl(QStringLiteral("http://127.0.0.1:8/")));
    page.setHtml(QStringLiteral("<p>"), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    page.runJavaScript(QStringLiteral("first()"), [&](const QVariant &value) { answers.append(value); });
    page.runJavaScript(QStringLiteral("second()"));
    QCOMPARE(made, 0);
    QVERIFY(!page.isOpen());
    QCOMPARE(answers.size(), 1);
    QVERIFY(!answers.first().isValid());

    page.open();
    QCOMPARE(made, 1);
    QVERIFY(page.isOpen());
    QCOMPARE(real->parent(), &page);
    QCOMPARE(real->calls, QStringList{QStringLiteral("html <p> http://127.0.0.1:9/")});
    QCOMPARE(answers.size(), 1);
}

void tst_DeferredWebPage::afterOpeningGoesStraightToThePage()
{
    int made = 0;
    RecordingPage *real = nullptr;
    DeferredWebPage page([&] {
        ++made;
        return real = new RecordingPage;
    });
    QSignalSpy loaded(&page, &WebPage::loadFinished);
    page.open();
    page.open();
    QCOMPARE(made, 1);
    QVERIFY(real->calls.isEmpty());

    page.runJavaScript(QStringLiteral("now()"));
    QCOMPARE(real->calls, QStringList{QStringLiteral("now()")});
    real->finishLoad();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first().toBool(), true);
}

// The engine's module could not be loaded: scripts keep failing at once, what is to be loaded is kept, and a
// later open that gets a page hands it over.
void tst_DeferredWebPage::staysClosedWhileNoPageCanBeMade()
{
    int asked = 0;
    RecordingPage *real = nullptr;
    DeferredWebPage page([&]() -> WebPage * {
        if (++asked == 1)
            return nullptr;
        return real = new RecordingPage;
    });
    page.setHtml(QStringLiteral("<p>"), QUrl(QStringLiteral("http://127.0.0.1:9/")));
    page.open();
    QCOMPARE(asked, 1);
    QVERIFY(!page.isOpen());
    QVariantList answers;
    page.runJavaScript(QStringLiteral("now()"), [&](const QVariant &value) { answers.append(value); });
    QCOMPARE(answers.size(), 1);
    QVERIFY(!answers.first().isValid());

    page.open();
    QCOMPARE(asked, 2);
    QVERIFY(page.isOpen());
    QCOMPARE(real->calls, QStringList{QStringLiteral("html <p> http://127.0.0.1:9/")});
}

ZZ_TEST_MAIN(tst_DeferredWebPage)
#include "tst_DeferredWebPage.moc"
