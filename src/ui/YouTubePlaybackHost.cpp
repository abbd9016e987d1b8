#include "ui/YouTubePlaybackHost.h"


// Kept at one unit square so the item has a place in the scene but takes almost no room.
YouTubePlaybackHost::YouTubePlaybackHost(QQuickItem *parent)
    : QQuickItem(parent)
{
    setImplicitSize(1, 1);
    setSize(QSizeF(1, 1));
}

YouTubePlaybackController *YouTubePlaybackHost::controller() const
{
    return m_controller;
}

void YouTubePlaybackHost::setController(YouTubePlaybackController *controller)
{
    if (m_controller == controller)
        return;
    // Drops the old controller's destroyed connection so that a controller no longer held cannot
    // raise controllerChanged.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &QObject::destroyed, this, &YouTubePlaybackHost::controllerChanged);
    emit controllerChanged();
}
