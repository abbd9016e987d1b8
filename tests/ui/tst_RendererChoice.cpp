/*
 * Checks how RendererChoice decides between software and hardware drawing: from an OpenGL renderer
 * name, from a backend named in the environment, and from the graphics device nodes found under a
 * given folder. Each check is data-driven, with its _data slot adding rows that the slot of the
 * same name runs once each. The checks that change QT_QUICK_BACKEND or QSG_RHI_BACKEND save them
 * first and put them back before comparing, so a failed comparison cannot leave the environment
 * changed for later tests.
 */
#include "ui/RendererChoice.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>


class tst_RendererChoice : public QObject
{
    Q_OBJECT

private slots:
    void softwareRenderers_data();
    void softwareRenderers();
    void aBackendTheUserNamesWins_data();
    void aBackendTheUserNamesWins();
    void graphicsDevices_data();
    void graphicsDevices();
};

void tst_RendererChoice::softwareRenderers_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");

    QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("swrast driver") << QByteArray("Mesa swrast") << true;
    QTest::newRow("classic software rasterizer") << QByteArray("Software Rasterizer") << true;
    // A missing renderer name and one of only spaces are both expected to count as software.
    QTest::newRow("no OpenGL") << QByteArray() << true;
    QTest::newRow("blank name") << QByteArray("  ") << true;
    QTest::newRow("integrated card") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("discrete card") << QByteArray("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
    QTest::newRow("radeon") << QByteArray("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)") << false;
    // A virtual machine's card is expected to count as hardware, like the physical ones above it.
    QTest::newRow("virtual machine card") << QByteArray("virgl") << false;
}

void tst_RendererChoice::softwareRenderers()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(RendererChoice::isSoftwareRenderer(renderer), software);
}

void tst_RendererChoice::aBackendTheUserNamesWins_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("software");

    // Each row sets a single variable; only the value "software" is expected to make
    // drawInSoftware true.
    QTest::newRow("scene graph backend") << QByteArray("QT_QUICK_BACKEND") << QByteArray("opengl") << false;
    QTest::newRow("graphics interface") << QByteArray("QSG_RHI_BACKEND") << QByteArray("opengl") << false;
    QTest::newRow("software named") << QByteArray("QT_QUICK_BACKEND") << QByteArray("software") << true;
}

// The offscreen platform here has no OpenGL, so without the user's choice the probe would pick software.
void tst_RendererChoice::aBackendTheUserNamesWins()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(bool, software);
    // Both variables are cleared so that only the row's variable can decide; an outer value would
    // otherwise mask the probe.
    const QByteArray savedBackend = qgetenv("QT_QUICK_BACKEND");
    const QByteArray savedInterface = qgetenv("QSG_RHI_BACKEND");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QSG_RHI_BACKEND");
    qputenv(variable.constData(), value);
    const bool chosen = RendererChoice::drawInSoftware();
    // The second call, with no named backend, shows what the probe alone picks; it must be true
    // here, which proves the first result came from the variable.
    qunsetenv(variable.constData());
    const bool probed = RendererChoice::drawInSoftware();
    if (!savedBackend.isEmpty())
        qputenv("QT_QUICK_BACKEND", savedBackend);
    if (!savedInterface.isEmpty())
        qputenv("QSG_RHI_BACKEND", savedInterface);

    // The comparisons come after the restore because a failing QCOMPARE returns at once.
    QCOMPARE(chosen, software);
    QVERIFY2(probed, "without a named backend the offscreen platform's missing OpenGL means software");
}

void tst_RendererChoice::graphicsDevices_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<bool>("device");

    // A node ending in '/' is made as an empty folder, any other as an empty file; an empty "dri"
    // folder must not count, but any node inside it does.
    QTest::newRow("no device folder at all") << QStringList() << false;
    QTest::newRow("an empty DRM folder") << QStringList{QStringLiteral("dri/")} << false;
    QTest::newRow("only unrelated nodes") << QStringList{QStringLiteral("null"), QStringLiteral("fb0")} << false;
    QTest::newRow("a DRM render node") << QStringList{QStringLiteral("dri/renderD128")} << true;
    QTest::newRow("a DRM card node only") << QStringList{QStringLiteral("dri/card0")} << true;
    QTest::newRow("the vendor's own driver") << QStringList{QStringLiteral("nvidiactl"), QStringLiteral("nvidia0")} << true;
    QTest::newRow("a hypervisor's GPU") << QStringList{QStringLiteral("dxg")} << true;
}

// Without a graphics device the window is drawn in software from the start, unless the user names a
// backend; with one, the OpenGL probe decides later.
void tst_RendererChoice::graphicsDevices()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, device);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Builds the fake device tree under the temporary folder, which stands in for the device root.
    for (const QString &node : nodes) {
        if (node.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(root.path()).mkpath(node));
            continue;
        }
        // The parent folder is made first so that "dri/card0" can be created; for a top-level node
        // it is the root itself.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(root.filePath(node)).path()));
        QFile file(root.filePath(node));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray savedBackend = qgetenv("QT_QUICK_BACKEND");
    // With the variable cleared, softwareBeforeStart depends on the device check alone.
    qunsetenv("QT_QUICK_BACKEND");
    const bool hasDevice = RendererChoice::hasGraphicsDevice(root.path());
    const bool software = RendererChoice::softwareBeforeStart(root.path());
    // Naming "opengl" must stop a software start even when no device was found.
    qputenv("QT_QUICK_BACKEND", "opengl");
    const bool softwareWhenNamed = RendererChoice::softwareBeforeStart(root.path());
    qputenv("QT_QUICK_BACKEND", savedBackend);

    QCOMPARE(hasDevice, device);
    QCOMPARE(software, !device);
    QVERIFY2(!softwareWhenNamed, "the backend the user names wins over a missing device");
}

ZZ_GUI_TEST_MAIN(tst_RendererChoice)

#include "tst_RendererChoice.moc"
