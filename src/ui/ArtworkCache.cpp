/*
 * Wraps a QCache whose cost is bytes: each insert hands the cache a heap copy of the picture,
 * which the cache then owns and deletes when it evicts it.
 */
#include "ui/ArtworkCache.h"

ArtworkCache::ArtworkCache(qsizetype limitBytes)
    : m_images(limitBytes)
{
}

std::optional<QImage> ArtworkCache::find(const QUrl &address) const
{
    if (const QImage *image = m_images.object(address))
        return *image;
    return std::nullopt;
}

void ArtworkCache::insert(const QUrl &address, const QImage &image)
{
    m_images.insert(address, new QImage(image), image.sizeInBytes());
}
