#pragma once

#include "platform/LinuxCaptureGuard.h"
#include "ui/ArtworkCache.h"
#include "ui/viewmodels/HomeFeedMemory.h"

#include <QObject>

#include <memory>

class ArtworkService;
class Defaults;
class WindowPrivacyShield;

// What the views keep beside the stores for the life of the window: the artwork they draw, what the home feed
// found, and the shield that keeps the window out of screen capture. Made after the application object, from
// its settings, and gone before it. QML sees them as the singleton Views.
class ViewServices : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/ArtworkService.h")
    Q_PROPERTY(ArtworkService *artwork READ artwork CONSTANT)
    Q_PROPERTY(HomeFeedMemory *homeFeed READ homeFeed CONSTANT)

public:
    explicit ViewServices(Defaults &defaults, QObject *parent = nullptr);
    ~ViewServices() override;

    ArtworkCache &artworkCache() { return m_artworkCache; }
    ArtworkService &artworkService() const { return *m_artwork; }
    ArtworkService *artwork() const { return m_artwork.get(); }
    HomeFeedMemory *homeFeed() { return &m_homeFeed; }
    WindowPrivacyShield &privacyShield() const { return *m_shield; }

private:
    ArtworkCache m_artworkCache;
    std::unique_ptr<ArtworkService> m_artwork;
    HomeFeedMemory m_homeFeed;
    LinuxCaptureGuard m_captureGuard;
    std::unique_ptr<WindowPrivacyShield> m_shield;
};
