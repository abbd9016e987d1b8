#include "ui/ArtworkService.h"

#include "ui/ArtworkCache.h"
#include "ui/CoverDecoder.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <memory>

ArtworkService::ArtworkService(ArtworkCache &cache, const QString &diskCacheFolder, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_network(new QNetworkAccessManager(this))
{
    auto *diskCache = new QNetworkDiskCache(m_network);
    diskCache->setCacheDirectory(diskCacheFolder);
    m_network->setCache(diskCache);
}

ArtworkService::~ArtworkService()
{
    // A load still waiting for its answer ends now, with nothing, instead of never.
    const QList<QNetworkReply *> running = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : running)
        reply->abort();
}

void ArtworkService::clearDiskCache()
{
    m_network->cache()->clear();
}

QUrl ArtworkService::rewrite(const QUrl &address)
{
    QString text = address.toString(QUrl::FullyEncoded);
    text.replace(QStringLiteral("/100x100bb."), QStringLiteral("/600x600bb."));
    text.replace(QStringLiteral("w120-h120"), QStringLiteral("w600-h600"));
    const QUrl rewritten(text, QUrl::StrictMode);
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

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setTransferTimeout(timeoutMs);
    QPointer<ArtworkService> self(this);
    QNetworkReply *sent = m_network->get(request);
    // The reply is the network manager's child and goes with the service if the service goes first.
    const QPointer<QNetworkReply> reply(sent);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    co_await sent;
    if (!self || !reply)
        co_return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != 200)
        co_return std::nullopt;

    QFuture<QImage> decoding = QtConcurrent::run([body = reply->readAll()] { return CoverDecoder::decode(body); });
    const QImage image = co_await decoding;
    if (!self || image.isNull())
        co_return std::nullopt;
    m_cache.insert(url, image);
    co_return image;
}
