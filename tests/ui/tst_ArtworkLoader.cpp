/*
 * Runs the per-view picture loader against a fake HTTP server, through a real ArtworkService and
 * ArtworkCache. init wipes the artwork disk folder and builds a fresh cache and service for each
 * test. cleanup destroys the service before the cache it was built on. The checks wait with a
 * timeout because a picture only arrives after a network reply.
 */
#include "ui/viewmodels/ArtworkLoader.h"

#include "ui/ArtworkCache.h"
#include "ui/ArtworkService.h"
#include "platform/Paths.h"

#include "FakeHttpServer.h"
#include "TestMain.h"
#include "Settle.h"

#include <QBuffer>
#include <QDir>

namespace {

// Encodes a single-colour 8×8 PNG and passes the delay through to the fake reply.
FakeReply pngReply(QColor colour, int delayMs = 0)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {200, {{"Content-Type", "image/png"}}, bytes, delayMs, false};
}

} // namespace

class tst_ArtworkLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsAndSharesThroughTheCache();
    void changedAddressClearsAtOnceAndDropsTheLatePicture();

private:
    QUrl at(const QString &path) const { return QUrl(m_server.origin() + path); }

    FakeHttpServer m_server;
    std::unique_ptr<ArtworkCache> m_cache;
    std::unique_ptr<ArtworkService> m_service;
};

void tst_ArtworkLoader::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    // Removing the disk folder first stops a response stored by an earlier test from answering
    // without a request.
    QDir(Paths::cacheFolder(QStringLiteral("artwork"))).removeRecursively();
    m_cache = std::make_unique<ArtworkCache>();
    m_service = std::make_unique<ArtworkService>(*m_cache, Paths::cacheFolder(QStringLiteral("artwork")));
}

void tst_ArtworkLoader::cleanup()
{
    // The service goes first because it holds a reference to the cache.
    m_service.reset();
    m_cache.reset();
}

void tst_ArtworkLoader::loadsAndSharesThroughTheCache()
{
    // Only the 600x600 path is routed, yet the loader asks for 100x100. The single request
    // recorded shows that the address was rewritten to the large rendition.
    m_server.route(QStringLiteral("/a/600x600bb.jpg"), pngReply(Qt::red));
    ArtworkLoader first(*m_service);
    first.setAddress(at(QStringLiteral("/a/100x100bb.jpg")));
    SETTLE_VERIFY_WITH_TIMEOUT(first.hasImage(), 10000);
    QCOMPARE(first.image().pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(m_server.requests().size(), 1);

    // A second view of the same song finds it in the cache and sends nothing.
    ArtworkLoader second(*m_service);
    second.setAddress(at(QStringLiteral("/a/100x100bb.jpg")));
    SETTLE_VERIFY_WITH_TIMEOUT(second.hasImage(), 10000);
    // The request count is still one, so the second loader took the picture from the cache.
    QCOMPARE(m_server.requests().size(), 1);
}

void tst_ArtworkLoader::changedAddressClearsAtOnceAndDropsTheLatePicture()
{
    m_server.route(QStringLiteral("/shown.png"), pngReply(Qt::green));
    // Answered only once the test has moved on.
    m_server.route(QStringLiteral("/slow.png"), pngReply(Qt::red, FakeReply::untilReleased));
    ArtworkLoader loader(*m_service);
    loader.setAddress(at(QStringLiteral("/shown.png")));
    SETTLE_VERIFY_WITH_TIMEOUT(loader.hasImage(), 10000);

    // The old picture goes the moment the address changes.
    loader.setAddress(at(QStringLiteral("/slow.png")));
    // The picture is dropped synchronously inside setAddress, before any reply comes back.
    QVERIFY(!loader.hasImage());
    // Waiting until the server has seen the slow request makes sure it is in flight before the
    // address changes again.
    SETTLE_COMPARE_WITH_TIMEOUT(m_server.requestsTo(QStringLiteral("/slow.png")).size(), 1, 10000);
    // Gone to a song without artwork before the slow answer came: it must not show.
    loader.setAddress(QUrl());
    m_server.release(QStringLiteral("/slow.png"));
    // The late answer still fills the shared cache under its own address, which shows it has
    // arrived. The loader, now on an empty address, must not pick it up.
    SETTLE_VERIFY_WITH_TIMEOUT(m_cache->find(at(QStringLiteral("/slow.png"))).has_value(), 10000);
    QVERIFY(!loader.hasImage());
}

ZZ_GUI_TEST_MAIN(tst_ArtworkLoader)
#include "tst_ArtworkLoader.moc"
