#pragma once

#include "playback/YouTubePlaybackController.h"

#include <QPointer>
#include <QQuickItem>

// Where the hidden web player sits in the window: a 1 x 1 item that draws nothing. The web page plays
// without being drawn, so the item only carries the controller that the window hosts.
class YouTubePlaybackHost : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(YouTubePlaybackController *controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit YouTubePlaybackHost(QQuickItem *parent = nullptr);

    YouTubePlaybackController *controller() const;
    void setController(YouTubePlaybackController *controller);

signals:
    void controllerChanged();

private:
    QPointer<YouTubePlaybackController> m_controller;
};
