#include "WindowFit.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

WindowFit::Heights WindowFit::fit(int workAreaHeight, int frameHeight)
{
    if (workAreaHeight <= 0)
        return {};
    // A screen shorter than the floor still gets a window inside it; half the design is the least that
    // stays a window at all.
    const int room = std::max(workAreaHeight - std::max(frameHeight, 0), designedHeight / 2);
    const int height = std::min(room, designedHeight);
    return {height, std::min(smallestHeight, height), designedHeight};
}

int WindowFit::workAreaHeight(int availableHeight, bool panelsKnown)
{
    if (availableHeight <= 0 || panelsKnown)
        return availableHeight;
    return std::max(availableHeight - unknownPanels, 1);
}

QPoint WindowFit::inside(const QRect &frame, const QRect &workArea)
{
    const int x = std::max(std::min(frame.x(), workArea.right() + 1 - frame.width()), workArea.x());
    const int y = std::max(std::min(frame.y(), workArea.bottom() + 1 - frame.height()), workArea.y());
    return {x, y};
}

WindowFit::WindowFit(QObject *parent)
    : QObject(parent)
{
}

QQuickWindow *WindowFit::window() const
{
    return m_window;
}

void WindowFit::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->disconnect(this);
    disconnect(m_firstFrame);
    m_window = window;
    m_framed = false;
    if (window) {
        window->setMinimumWidth(width);
        window->setMaximumWidth(width);
        window->setWidth(width);
        // Without the customise hint the platform adds every button; with it, only those named.
        window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        connect(window, &QWindow::screenChanged, this, &WindowFit::followScreen);
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized)
                m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized);
        });
        // The frame's size is known only once the window manager has put one around the window.
        m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            disconnect(m_firstFrame);
            if (m_framed)
                return;
            m_framed = true;
            fitFrame();
        }, Qt::QueuedConnection);
        followScreen(window->screen());
    }
    emit windowChanged();
}

void WindowFit::followScreen(QScreen *screen)
{
    disconnect(m_screenArea);
    if (screen)
        m_screenArea = connect(screen, &QScreen::availableGeometryChanged, this, &WindowFit::refit);
    refit();
}

void WindowFit::refit()
{
    if (!m_window || !m_window->screen())
        return;
    const Heights heights = fit(workArea(), frameHeight());
    m_window->setMinimumHeight(heights.minimum);
    m_window->setMaximumHeight(heights.maximum);
    m_window->setHeight(heights.height);
    moveInside();
}

void WindowFit::fitFrame()
{
    if (!m_window || !m_window->screen())
        return;
    // Sized before the frame was known: a frame that does not fit takes its height from the window; one that
    // does keeps whatever height the window has by now.
    const Heights heights = fit(workArea(), frameHeight());
    m_window->setMinimumHeight(heights.minimum);
    if (m_window->height() > heights.height)
        m_window->setHeight(heights.height);
    moveInside();
}

int WindowFit::frameHeight() const
{
    const QMargins frame = m_window->frameMargins();
    // At a fractional scale the frame's logical size is rounded and can come out a pixel short.
    const qreal ratio = m_window->devicePixelRatio();
    return frame.top() + frame.bottom() + (frame.isNull() || ratio == std::round(ratio) ? 0 : 1);
}

int WindowFit::workArea() const
{
    return workAreaHeight(m_window->screen()->availableGeometry().height(),
                          QGuiApplication::platformName() != QLatin1String("wayland"));
}

void WindowFit::moveInside()
{
    // Only a framed window has a place of its own: before, the window manager has yet to choose it. Wayland
    // leaves every placement to the compositor.
    if (!m_framed || QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    const QMargins frame = m_window->frameMargins();
    const QSize framed(m_window->width() + frame.left() + frame.right(), m_window->height() + frame.top() + frame.bottom());
    const QRect frameRect(m_window->frameGeometry().topLeft(), framed);
    const QPoint place = inside(frameRect, m_window->screen()->availableGeometry());
    if (place != frameRect.topLeft())
        m_window->setFramePosition(place);
}
