#pragma once

#include "platform/LinuxCaptureGuard.h"
#include "ui/ArtworkCache.h"

#include <QObject>

#include <memory>

class ArtworkService;
class Defaults;
class WindowPrivacyShield;

// What the views keep beside the stores for the life of the window: the artwork they draw and the shield that
// keeps the window out of screen capture. Made after the application object, from its settings, and gone
// before it.
class ViewServices : public QObject
{
    Q_OBJECT
public:
    explicit ViewServices(Defaults &defaults, QObject *parent = nullptr);
    ~ViewServices() override;

    ArtworkCache &artworkCache() { return m_artworkCache; }
    ArtworkService &artworkService() const { return *m_artwork; }
    WindowPrivacyShield &privacyShield() const { return *m_shield; }

private:
    ArtworkCache m_artworkCache;
    std::unique_ptr<ArtworkService> m_artwork;
    LinuxCaptureGuard m_captureGuard;
    std::unique_ptr<WindowPrivacyShield> m_shield;
};
