/*
 * Resolves an artwork address to a decoded picture. The address is first rewritten to its large
 * rendition and looked up in the shared cache. On a miss, the picture is fetched through this
 * service's own HTTP session with a disk cache and decoded on the thread pool. Only then is it
 * stored in the shared cache, under the rewritten address.
 */
#include "ui/ArtworkService.h"

#include "ui/ArtworkCache.h"
#include "ui/CoverDecoder.h"

#include <QAbstractNetworkCache>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <memory>

ArtworkService::ArtworkService(ArtworkCache &cache, const QString &diskCacheFolder, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
{
    // The manager becomes the disk cache's parent, so the cache lives as long as the session.
    auto *diskCache = new QNetworkDiskCache(&m_http.manager());
    diskCache->setCacheDirectory(diskCacheFolder);
    m_http.manager().setCache(diskCache);
}

// A load still waiting for its answer ends with the session, with nothing, instead of never.
ArtworkService::~ArtworkService() = default;

void ArtworkService::clearDiskCache()
{
    m_http.manager().cache()->clear();
}

QUrl ArtworkService::rewrite(const QUrl &address)
{
    QString text = address.toString(QUrl::FullyEncoded);
    // For example, a path ending "/100x100bb.jpg" becomes "/600x600bb.jpg"; an address with
    // neither marker comes back unchanged.
    text.replace(QStringLiteral("/100x100bb."), QStringLiteral("/600x600bb."));
    text.replace(QStringLiteral("w120-h120"), QStringLiteral("w600-h600"));
    const QUrl rewritten(text, QUrl::StrictMode);
    // Falls back to the original address when the edited text no longer parses in strict mode.
    return rewritten.isValid() ? rewritten : address;
}

QCoro::Task<std::optional<QImage>> ArtworkService::load(QUrl address)
{
    if (address.isEmpty())
        co_return std::nullopt;
    const QUrl url = rewrite(address);
    if (std::optional<QImage> cached = m_cache.find(url))
        co_return cached;
    // Only an HTTP answer can carry the picture.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return std::nullopt;

    HttpRequest request;
    request.url = url;
    request.userAgent = userAgent;
    request.timeout = std::chrono::milliseconds(timeoutMs);
    request.maxBodyBytes = maxBodyBytes;
    // The service may be destroyed while the request or the decoding is awaited; each resumption
    // checks this pointer before it touches any member.
    QPointer<ArtworkService> self(this);
    auto sending = m_http.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (!self || response.status != 200)
        co_return std::nullopt;

    // The body is copied into the worker's lambda, so the decoding owns its bytes.
    QFuture<QImage> decoding = QtConcurrent::run([body = response.body] { return CoverDecoder::decode(body); });
    const QImage image = co_await decoding;
    if (!self || image.isNull())
        co_return std::nullopt;
    m_cache.insert(url, image);
    co_return image;
}
