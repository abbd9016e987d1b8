#pragma once

#include "platform/LinuxCaptureGuard.h"
#include "ui/ArtworkCache.h"
#include "ui/ArtworkService.h"
#include "ui/ContributorsReader.h"
#include "ui/WindowPrivacyShield.h"
#include "ui/viewmodels/HomeFeedMemory.h"

#include <QObject>

#include <memory>

class Defaults;
class Http;
struct ServiceConfig;

// What the views keep beside the stores for the life of the window: the artwork they draw, what the home feed
// found, the shield that keeps the window out of screen capture and the reader of the project's contributors.
// Made after the application object, from its layers, and gone before it. QML reaches it as the singleton Views.
class ViewServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ArtworkService *artwork READ artwork CONSTANT)
    Q_PROPERTY(HomeFeedMemory *homeFeed READ homeFeed CONSTANT)
    Q_PROPERTY(WindowPrivacyShield *privacyShield READ privacyShield CONSTANT)
    Q_PROPERTY(ContributorsReader *contributors READ contributors CONSTANT)

public:
    ViewServices(Defaults &defaults, Http &http, const ServiceConfig &config, QObject *parent = nullptr);
    ~ViewServices() override;

    ArtworkCache &artworkCache() { return m_artworkCache; }
    ArtworkService *artwork() const { return m_artwork.get(); }
    HomeFeedMemory *homeFeed() { return &m_homeFeed; }
    WindowPrivacyShield *privacyShield() const { return m_shield.get(); }
    ContributorsReader *contributors() const { return m_contributors.get(); }

private:
    ArtworkCache m_artworkCache;
    std::unique_ptr<ArtworkService> m_artwork;
    HomeFeedMemory m_homeFeed;
    LinuxCaptureGuard m_captureGuard;
    std::unique_ptr<WindowPrivacyShield> m_shield;
    std::unique_ptr<ContributorsReader> m_contributors;
};
