#include "ScreenFixture.h"
#include "Settle.h"
#include "WebEngineTestMain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(ZeduZizuzPlugin)

// Without vertical sync (drawn in software, a virtual display) nothing paces frames but the animation
// timer: what asks for a frame as soon as the last one is drawn (an animator, the stock busy indicator)
// redraws hundreds of times a second while it runs.
class tst_FramePacing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void spinnerDrawsAtMostOneFramePerTick();
    void noFrameDrivenAnimations_data();
    void noFrameDrivenAnimations();

private:
    ScreenFixture m_screens;
};

void tst_FramePacing::initTestCase()
{
    ScreenFixture::closeServices();
    m_screens.start();
}

void tst_FramePacing::cleanupTestCase()
{
    m_screens.stop();
}

void tst_FramePacing::spinnerDrawsAtMostOneFramePerTick()
{
    const auto window = m_screens.open(R"(
import QtQuick
import ZeduZizuz

Window {
    width: 120
    height: 120
    visible: true
    FennSpinner { anchors.centerIn: parent; running: true }
}
)");
    QVERIFY(window);
    int frames = 0;
    connect(window.get(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
    QElapsedTimer clock;
    clock.start();
    // How long a dozen frames take: paced, a dozen ticks; a loaded machine only takes longer. Unpaced, the
    // dozen is drawn in a few milliseconds.
    const int enough = 12;
    const bool turned = settle([&frames] { return frames >= enough; }, 5000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(turned, qPrintable(QStringLiteral("the spinner turned only %1 times").arg(frames)));
    // The animation timer ticks every 16 ms.
    QVERIFY2(frames <= elapsed / 16 + 3, qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames).arg(elapsed)));
}

void tst_FramePacing::noFrameDrivenAnimations_data()
{
    QTest::addColumn<QString>("file");
    QDirIterator files(QStringLiteral(ZZ_SOURCE_DIR "/src/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QTest::newRow(qPrintable(file.mid(file.indexOf(QLatin1String("/src/ui/")) + 8))) << file;
    }
}

void tst_FramePacing::noFrameDrivenAnimations()
{
    QFETCH(QString, file);
    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    // The one spinner, FennSpinner, turns on the animation timer; every other waiting view uses it.
    static const QRegularExpression frameDriven(QStringLiteral(R"(\b(\w*Animator|BusyIndicator|AnimatedSprite)\s*(\{|on\s))"));
    const bool isTheSpinner = file.endsWith(QLatin1String("/FennSpinner.qml"));
    const QRegularExpressionMatch match = frameDriven.match(text);
    if (isTheSpinner)
        QVERIFY(!text.contains(QLatin1String("Animator")));
    else
        QVERIFY2(!match.hasMatch(), qPrintable(match.captured(0)));
}

ZZ_WEBENGINE_TEST_MAIN(tst_FramePacing)

#include "tst_FramePacing.moc"
