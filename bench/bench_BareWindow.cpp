#include "ui/RendererChoice.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

// The floor of the desktop benches: a bare 390 × 844 Qt Quick window with a few texts and rectangles, drawn
// by the renderer the player would choose on this machine (the same RendererChoice code, at the same points
// of the start), and nothing else: no web engine, which the player no longer loads before a song needs it.
// Prints "first-frame" once its first frame is swapped; then ends when ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME is
// set, as the player does, or stays up.

int main(int argc, char *argv[])
{
    RendererChoice::chooseBeforeStart();
    QGuiApplication application(argc, argv);
    RendererChoice::chooseAfterStart();

    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 390
    height: 844
    visible: true
    color: "#121212"
    Text {
        x: 16
        y: 24
        text: "Inicio"
        color: "white"
        font.pixelSize: 28
        font.bold: true
    }
    Column {
        x: 16
        y: 80
        spacing: 12
        Repeater {
            model: 6
            Rectangle {
                required property int index
                width: 358
                height: 64
                radius: 8
                color: "#1e1e1e"
                Rectangle {
                    x: 8
                    y: 8
                    width: 48
                    height: 48
                    radius: 4
                    color: Qt.hsla(index / 6, 0.5, 0.5, 1)
                }
                Text {
                    x: 68
                    y: 12
                    text: "Canción " + (index + 1)
                    color: "white"
                    font.pixelSize: 16
                }
                Text {
                    x: 68
                    y: 36
                    text: "Intérprete " + (index + 1)
                    color: "#a0a0a0"
                    font.pixelSize: 13
                }
            }
        }
    }
    Rectangle {
        y: parent.height - height
        width: parent.width
        height: 56
        color: "#1a1a1a"
        Row {
            anchors.centerIn: parent
            spacing: 36
            Repeater {
                model: ["Inicio", "Buscar", "Biblioteca", "Ajustes"]
                Text {
                    required property string modelData
                    text: modelData
                    color: "white"
                    font.pixelSize: 12
                }
            }
        }
    }
}
)");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    const bool exitAfterFirstFrame = qEnvironmentVariableIsSet("ZEDUZIZUZ_EXIT_AFTER_FIRST_FRAME");
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [exitAfterFirstFrame] {
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        if (exitAfterFirstFrame)
            QCoreApplication::exit(0);
    }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return QGuiApplication::exec();
}
