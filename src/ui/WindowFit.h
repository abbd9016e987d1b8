#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QtQml/qqmlregistration.h>

class QScreen;

// Sizes the window to the screen it is on: 390 wide always, 844 tall where the screen's work area holds that
// with the window's frame, else as tall as the work area lets it be. The user may make it shorter, down to a
// floor, but never taller than 844. It offers no maximise button, and refuses to be maximised where the
// platform's own title bar still offers it (Qt's on Wayland): the window cannot grow to fill a screen.
class WindowFit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    static constexpr int width = 390;
    static constexpr int designedHeight = 844;
    // Every screen, sheet and prompt is laid out to fit down to this height.
    static constexpr int smallestHeight = 600;

    struct Heights
    {
        int height = designedHeight;
        int minimum = smallestHeight;
        int maximum = designedHeight;
    };

    // Room left for a desktop's panels where the platform does not say where they are (Wayland): GNOME's top
    // bar is 32 tall, Plasma's panel 44.
    static constexpr int unknownPanels = 48;

    // For a work area `workAreaHeight` tall (0 or less: not known) and a frame that adds `frameHeight` above
    // and below the window's content.
    static Heights fit(int workAreaHeight, int frameHeight);
    // The work area's height on a screen whose available area is `availableHeight` tall; `panelsKnown`: the
    // platform takes the desktop's panels out of it.
    static int workAreaHeight(int availableHeight, bool panelsKnown);
    // Where the frame's top-left goes so that the whole frame lies inside the work area, moved as little as
    // possible (a frame larger than the area keeps its top-left corner inside).
    static QPoint inside(const QRect &frame, const QRect &workArea);

    explicit WindowFit(QObject *parent = nullptr);

    QQuickWindow *window() const;
    void setWindow(QQuickWindow *window);

signals:
    void windowChanged();

private:
    void followScreen(QScreen *screen);
    // Sizes the window for its screen; once the window manager has framed it, also moves it inside.
    void refit();
    // Once the frame's size is known.
    void fitFrame();
    void moveInside();
    int workArea() const;
    int frameHeight() const;

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_screenArea;
    QMetaObject::Connection m_firstFrame;
    bool m_framed = false;
};
