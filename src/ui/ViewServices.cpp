/*
 * Builds the views' services. The cache and capture guard are declared before the objects that
 * take them by reference, so they exist when handed over and are destroyed after them.
 */
#include "ui/ViewServices.h"

#include "platform/Paths.h"
#include "platform/ServiceConfig.h"

ViewServices::ViewServices(Defaults &defaults, Http &http, const ServiceConfig &config, QObject *parent)
    : QObject(parent)
    , m_artwork(std::make_unique<ArtworkService>(m_artworkCache, Paths::cacheFolder(QStringLiteral("artwork"))))
    , m_shield(std::make_unique<WindowPrivacyShield>(defaults, m_captureGuard))
    , m_contributors(
          std::make_unique<ContributorsReader>(http, config.contributorsOrigin, config.contributorsRepository))
{
}

ViewServices::~ViewServices() = default;
