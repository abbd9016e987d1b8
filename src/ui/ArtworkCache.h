#pragma once

#include <QCache>
#include <QImage>
#include <QUrl>

#include <optional>

// Decoded artwork by address, shared by every view that shows it. Each picture costs its size in bytes;
// past the limit the least recently used pictures go first.
class ArtworkCache
{
public:
    static constexpr qsizetype defaultLimitBytes = qsizetype(128) * 1024 * 1024;

    explicit ArtworkCache(qsizetype limitBytes = defaultLimitBytes);

    std::optional<QImage> find(const QUrl &address) const;
    // A picture larger than the whole limit is not kept.
    void insert(const QUrl &address, const QImage &image);

    qsizetype totalBytes() const { return m_images.totalCost(); }
    qsizetype limitBytes() const { return m_images.maxCost(); }

private:
    QCache<QUrl, QImage> m_images;
};
