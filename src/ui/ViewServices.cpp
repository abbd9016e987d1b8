#include "ui/ViewServices.h"

#include "platform/Paths.h"
#include "ui/ArtworkService.h"
#include "ui/WindowPrivacyShield.h"

ViewServices::ViewServices(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_artwork(std::make_unique<ArtworkService>(m_artworkCache, Paths::cacheFolder(QStringLiteral("artwork"))))
    , m_shield(std::make_unique<WindowPrivacyShield>(defaults, m_captureGuard))
{
}

ViewServices::~ViewServices() = default;
