/*
 * Tests the loader of the web engine's module, a shared library found relative to a program's
 * folder and loaded at run time into this test, which does not link QtWebEngine. locate looks in
 * fixed places above the program folder. createPage loads the module on first use; the test
 * confirms this by reading the process's memory mappings. createPage returns null with a warning
 * when the module is missing or cannot be loaded. main prepares the environment and OpenGL in the
 * same order as the program does around creating its application object.
 */
#include "platform/WebPagePlugin.h"

#include "IsolatedEnvironment.h"
#include "PageAnswer.h"
#include "ui/RendererChoice.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray mappedFiles()
{
    // On Linux this file lists every file mapped into the process, shared libraries by their
    // paths, so a substring test shows whether a library is loaded. If the file cannot be opened,
    // the result is empty and contains nothing.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// The web engine's module, found beside a program and loaded into this one, which links no QtWebEngine.
class tst_WebPagePlugin : public QObject
{
    Q_OBJECT

private slots:
    void locate_data();
    void locate();
    void makesAWorkingPageOnlyWhenAsked();
    void noPageWithoutTheModule_data();
    void noPageWithoutTheModule();
};

void tst_WebPagePlugin::locate_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("found");
    // A path relative to the temporary top folder, where the program folder is also made.
    const QString module = QStringLiteral("lib/zeduzizuz/") + WebPagePlugin::fileName;
    QTest::newRow("installed") << QStringList{module} << QStringLiteral("bin") << module;
    // A program two folders down still reaches the top folder's copy.
    QTest::newRow("a build tree's program") << QStringList{module} << QStringLiteral("src/app") << module;
    // When the top folder and "src" each hold a copy, the one under "src", nearer the program, is
    // the one returned.
    QTest::newRow("installed beside a build tree")
        << QStringList{module, QStringLiteral("src/lib/zeduzizuz/") + WebPagePlugin::fileName} << QStringLiteral("src/app")
        << QStringLiteral("src/lib/zeduzizuz/") + WebPagePlugin::fileName;
    QTest::newRow("missing") << QStringList{} << QStringLiteral("bin") << QString();
    QTest::newRow("another file in its folder") << QStringList{QStringLiteral("lib/zeduzizuz/other.so")}
                                                << QStringLiteral("bin") << QString();
    // Three folders down, the top folder's copy is out of reach, so nothing is found.
    QTest::newRow("too far up") << QStringList{module} << QStringLiteral("a/b/c") << QString();
}

void tst_WebPagePlugin::locate()
{
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(QString, found);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QDir dir(top.path());
    QVERIFY(dir.mkpath(program));
    for (const QString &file : files) {
        QVERIFY(dir.mkpath(QFileInfo(file).path()));
        QFile made(dir.filePath(file));
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    // An empty expectation stays an empty QString rather than becoming dir.filePath of an empty
    // name, which would be the folder itself.
    QCOMPARE(WebPagePlugin::locate(dir.filePath(program)), found.isEmpty() ? QString() : dir.filePath(found));
}

// Nothing of the engine is mapped until the first page is asked for; then the page loads and runs scripts.
void tst_WebPagePlugin::makesAWorkingPageOnlyWhenAsked()
{
    // The test binary's own folder is searched, so the module has to be built beside the tests.
    const QString module = WebPagePlugin::locate(QCoreApplication::applicationDirPath());
    QVERIFY2(!module.isEmpty(), "the module is not built");
    // None of these may be mapped before a page is requested; each failure names the library that
    // was found.
    for (const char *library : {"libQt6WebEngine", "libQt6WebChannel", "libQt6Positioning", "zeduzizuz-webengine"})
        QVERIFY2(!mappedFiles().contains(library), library);

    std::unique_ptr<WebPage> page(WebPagePlugin::createPage());
    QVERIFY(page);
    // The engine's core library is mapped now, which shows that createPage loaded the module.
    QVERIFY(mappedFiles().contains("libQt6WebEngineCore"));
    // OpenGL is kept off for this process alone: the programs it starts later choose their own.
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    QSignalSpy loaded(page.get(), &WebPage::loadFinished);
    // The script sets a global that pageAnswer reads back; the base URL only gives the page an
    // origin, since the content is passed inline.
    page->setHtml(QStringLiteral("<!DOCTYPE html><html><body><script>var answer = 6 * 7;</script></body></html>"),
                  QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QVERIFY(loaded.wait(15000));
    // The first argument of the first loadFinished emission is the success flag.
    QCOMPARE(loaded.first().first(), QVariant(true));
    QCOMPARE(pageAnswer(*page, QStringLiteral("answer")), QVariant(42));

    // The module is loaded once: a second page comes from it too.
    std::unique_ptr<WebPage> second(WebPagePlugin::createPage(module));
    QVERIFY(second);
}

void tst_WebPagePlugin::noPageWithoutTheModule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no such file
    // An empty path stands for "locate found nothing", which has its own warning text.
    QTest::newRow("none found") << QString() << QByteArray();
    QTest::newRow("no such file") << WebPagePlugin::fileName << QByteArray();
    // A file under the right name that is not a shared library must be refused the same way.
    QTest::newRow("not a module") << WebPagePlugin::fileName << QByteArray("not a library\n");
}

void tst_WebPagePlugin::noPageWithoutTheModule()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString named = path.isEmpty() ? QStringLiteral("the web engine's module is not beside the program") : path;
    // The warning must start with "No web page" and name the path or the not-found phrase;
    // ignoreMessage also makes the test fail if that warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No web page.*") + QRegularExpression::escape(named)));
    QCOMPARE(WebPagePlugin::createPage(path), nullptr);
}

// A main of its own, because a QGuiApplication must exist and the renderer choice must be made
// around its construction.
int main(int argc, char *argv[])
{
    IsolatedEnvironment environment;
    // As the program starts: the module, loaded later, finds OpenGL readied for it.
    RendererChoice::chooseBeforeStart();
    QGuiApplication app(argc, argv);
    // This second step comes after the application object exists, as in the program's own startup.
    RendererChoice::chooseAfterStart();
    tst_WebPagePlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebPagePlugin.moc"
