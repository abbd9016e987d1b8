#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "platform/Http.h"

#include <QCoro/QCoroTask>

#include <optional>

class ArtworkCache;

// Loads song artwork over HTTP into the shared artwork cache. Requests go through an HTTP disk cache; the
// pictures are decoded off the GUI thread. Every failure gives nothing and leaves no trace, so the next load
// of the same address asks again.
class ArtworkService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the window, among the views' services")

public:
    static inline const QByteArray userAgent = QByteArrayLiteral("ZeduZizuz/1.0.8");
    static constexpr int timeoutMs = 60000;
    // A 600-pixel picture is a few hundred kilobytes.
    static constexpr qint64 maxBodyBytes = qint64(5) << 20;

    // diskCacheFolder: where HTTP responses are kept between runs.
    ArtworkService(ArtworkCache &cache, const QString &diskCacheFolder, QObject *parent = nullptr);
    ~ArtworkService() override;

    // The picture at address (rewritten to the large rendition), from the cache or the network; nothing
    // when there is none to show.
    QCoro::Task<std::optional<QImage>> load(QUrl address);

    // Empties the HTTP disk cache; pictures already decoded in the shared artwork cache stay.
    void clearDiskCache();

    // The session its requests go through, with the disk cache.
    Http &session() { return m_http; }

    // The address of the 600-pixel rendition: the small-size markers replaced, literally and in order.
    static QUrl rewrite(const QUrl &address);

private:
    ArtworkCache &m_cache;
    // Its own session, for its own disk cache.
    Http m_http;
};
