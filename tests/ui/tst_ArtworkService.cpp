/*
 * Exercises the service that turns a picture address into a decoded image. It rewrites small size
 * markers to the 600-pixel rendition, fetches over HTTP through a session with a disk cache,
 * decodes the body, and keeps the image in the shared ArtworkCache under the rewritten address.
 * init gives each test a fresh memory cache and service over an emptied disk folder, and load
 * blocks on the service's task through awaitTask. The tests cover rewriting, one request followed
 * by cache hits, failures that are never remembered, schemes that send nothing, persistence on
 * disk across services, and destroying the service while it loads or decodes.
 */
#include "ui/ArtworkService.h"

#include "ui/ArtworkCache.h"
#include "platform/Paths.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestMain.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

QByteArray png(QColor colour)
{
    // The picture is opaque, so pixel reads compare directly with plain qRgb values.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The status parameter lets a failure row carry a valid picture together with a status that is not
// 200.
FakeReply pngReply(QColor colour, int status = 200)
{
    return {status, {{"Content-Type", "image/png"}}, png(colour), 0, false};
}

// Wraps the text in a QUrl and waits for the task to finish. Every failure shows up as an empty
// optional.
std::optional<QImage> load(ArtworkService &service, const QString &address)
{
    QUrl url(address);
    return awaitTask(service.load(std::move(url)));
}

} // namespace

class tst_ArtworkService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rewritesTheSizeMarkers_data();
    void rewritesTheSizeMarkers();
    void loadsTheLargeRenditionOnceThenFromTheCache();
    void failuresGiveNothingAndAskAgain_data();
    void failuresGiveNothingAndAskAgain();
    void otherSchemesSendNothing_data();
    void otherSchemesSendNothing();
    void responsesGoThroughTheDiskCache();
    void clearingTheDiskCacheKeepsDecodedPictures();
    void serviceGoneWhileLoading();
    void serviceGoneWhileDecoding();

private:
    FakeHttpServer m_server;
    std::unique_ptr<ArtworkCache> m_cache;
    std::unique_ptr<ArtworkService> m_service;
};

void tst_ArtworkService::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    QDir(Paths::cacheFolder(QStringLiteral("artwork"))).removeRecursively();
    m_cache = std::make_unique<ArtworkCache>();
    // Both the service and the test read the same disk folder, so files stored there can be
    // inspected below.
    m_service = std::make_unique<ArtworkService>(*m_cache, Paths::cacheFolder(QStringLiteral("artwork")));
}

void tst_ArtworkService::cleanup()
{
    // The service is destroyed before the cache it refers to.
    m_service.reset();
    m_cache.reset();
}

void tst_ArtworkService::rewritesTheSizeMarkers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("rewritten");

    // 100x100bb that follows a slash and comes before a dot becomes 600x600bb.
    QTest::newRow("small rendition in the path")
        << "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/ab/100x100bb.jpg"
        << "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/ab/600x600bb.jpg";
    // w120-h120 becomes w600-h600 wherever it appears, in the path or in the query.
    QTest::newRow("w120-h120 in the path") << "https://lh3.googleusercontent.com/abc=w120-h120-l90-rj"
                                            << "https://lh3.googleusercontent.com/abc=w600-h600-l90-rj";
    QTest::newRow("w120-h120 in the query") << "https://i.ytimg.com/vi/abc/hq.jpg?size=w120-h120&x=1"
                                             << "https://i.ytimg.com/vi/abc/hq.jpg?size=w600-h600&x=1";
    QTest::newRow("both markers") << "https://art.example/w120-h120/100x100bb.png?v=2"
                                  << "https://art.example/w600-h600/600x600bb.png?v=2";
    // Every occurrence is rewritten, not just the first.
    QTest::newRow("every occurrence") << "https://art.example/w120-h120/100x100bb.x/w120-h120/100x100bb.png"
                                      << "https://art.example/w600-h600/600x600bb.x/w600-h600/600x600bb.png";
    // Other sizes and separate width and height parameters are left as they are.
    QTest::newRow("neither") << "https://art.example/300x300bb.jpg?w=120&h=120"
                             << "https://art.example/300x300bb.jpg?w=120&h=120";
    // Matching is case-sensitive, so upper-case markers stay unchanged.
    QTest::newRow("upper case") << "https://art.example/100X100BB.jpg?s=W120-H120"
                                << "https://art.example/100X100BB.jpg?s=W120-H120";
    // The 100x100bb marker needs both its leading slash and its trailing dot; the next two rows
    // keep the address unchanged without them.
    QTest::newRow("marker without its dot") << "https://art.example/100x100bb-1.jpg"
                                            << "https://art.example/100x100bb-1.jpg";
    QTest::newRow("marker without its slash") << "https://art.example/a100x100bb.jpg"
                                              << "https://art.example/a100x100bb.jpg";
}

void tst_ArtworkService::rewritesTheSizeMarkers()
{
    QFETCH(QString, address);
    QFETCH(QString, rewritten);

    // Comparing the fully encoded form makes any change to the encoding show up as a mismatch.
    QCOMPARE(ArtworkService::rewrite(QUrl(address)).toString(QUrl::FullyEncoded), rewritten);
}

void tst_ArtworkService::loadsTheLargeRenditionOnceThenFromTheCache()
{
    // Only the large path is routed, so a request for the small one would get no picture.
    m_server.route(QStringLiteral("/image/600x600bb.png"), pngReply(Qt::red));

    const std::optional<QImage> first = load(*m_service, m_server.origin() + QStringLiteral("/image/100x100bb.png"));
    QVERIFY(first);
    QCOMPARE(first->size(), QSize(8, 8));
    QCOMPARE(first->pixel(4, 4), qRgb(255, 0, 0));
    QCOMPARE(m_server.requests().size(), 1);
    const RecordedRequest &request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QStringLiteral("/image/600x600bb.png"));
    QCOMPARE(request.header("User-Agent"), QByteArray("ZeduZizuz/1.0.8"));
    // The single request is a GET to the rewritten path, carrying exactly one User-Agent header
    // with a fixed value.
    QCOMPARE(request.headerCount("User-Agent"), 1);

    // The small and the large address both find the picture kept under the large one.
    for (const QString &path : {QStringLiteral("/image/100x100bb.png"), QStringLiteral("/image/600x600bb.png")}) {
        const std::optional<QImage> again = load(*m_service, m_server.origin() + path);
        QVERIFY(again);
        QCOMPARE(again->pixel(4, 4), qRgb(255, 0, 0));
    }
    // Still one request: both later loads came from the memory cache.
    QCOMPARE(m_server.requests().size(), 1);
    QVERIFY(m_cache->find(QUrl(m_server.origin() + QStringLiteral("/image/600x600bb.png"))));
    // Nothing is stored under the small address, so a small lookup only finds the picture after it
    // is rewritten.
    QVERIFY(!m_cache->find(QUrl(m_server.origin() + QStringLiteral("/image/100x100bb.png"))));
}

void tst_ArtworkService::failuresGiveNothingAndAskAgain_data()
{
    QTest::addColumn<FakeReply>("reply");

    // A status other than 200 fails even with a valid picture in the body; 201 fails as well.
    QTest::newRow("not found, even with a picture") << pngReply(Qt::red, 404);
    QTest::newRow("created is not OK") << pngReply(Qt::red, 201);
    QTest::newRow("server error") << pngReply(Qt::red, 500);
    // The status is fine, but the body is not a picture.
    QTest::newRow("HTML page") << FakeReply{200, {{"Content-Type", "text/html"}},
                                           "<!doctype html><html><body>Not here</body></html>", 0, false};
    QTest::newRow("empty body") << FakeReply{200, {{"Content-Type", "image/png"}}, {}, 0, false};
    // Cut to 40 bytes, the PNG cannot be decoded.
    QTest::newRow("cut-off picture") << FakeReply{200, {{"Content-Type", "image/png"}}, png(Qt::red).left(40), 0,
                                                 false};
    QTest::newRow("dropped connection") << FakeReply::dropped();
    // A good picture padded past the ceiling is not even read whole.
    QTest::newRow("beyond the ceiling") << FakeReply{200, {{"Content-Type", "image/png"}},
                                                    png(Qt::red) + QByteArray(ArtworkService::maxBodyBytes, '\0'), 0,
                                                    false};
}

void tst_ArtworkService::failuresGiveNothingAndAskAgain()
{
    QFETCH(FakeReply, reply);

    m_server.route(QStringLiteral("/art/600x600bb.png"), reply);
    const QString address = m_server.origin() + QStringLiteral("/art/100x100bb.png");
    // A dropped connection may be tried twice by the network layer itself: count that asking goes on.
    QVERIFY(!load(*m_service, address));
    // The count is taken after the first load, so the next check only needs it to grow.
    const qsizetype asked = m_server.requestsTo(QStringLiteral("/art/600x600bb.png")).size();
    QVERIFY(asked >= 1);
    QVERIFY(!load(*m_service, address));
    // The second load sent at least one more request, so the failure was not cached.
    QVERIFY(m_server.requestsTo(QStringLiteral("/art/600x600bb.png")).size() > asked);

    // Nothing about the failure is kept: once the server has the picture, the next load shows it.
    m_server.route(QStringLiteral("/art/600x600bb.png"), pngReply(Qt::blue));
    const std::optional<QImage> image = load(*m_service, address);
    QVERIFY(image);
    QCOMPARE(image->pixel(4, 4), qRgb(0, 0, 255));
}

void tst_ArtworkService::otherSchemesSendNothing_data()
{
    QTest::addColumn<QString>("address");

    QTemporaryDir files;
    // Without this the folder would be removed when this data function returns, before the test
    // body reads the file.
    files.setAutoRemove(false);
    const QString file = files.filePath(QStringLiteral("100x100bb.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(png(Qt::red));
    out.close();

    QTest::newRow("file") << QUrl::fromLocalFile(file).toString();
    // An inline PNG that would decode if it were accepted.
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(Qt::red).toBase64());
    // Points at the fake server's own port, so any attempt would be recorded there.
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1/art/100x100bb.png").arg(m_server.port());
    QTest::newRow("no scheme") << QStringLiteral("//127.0.0.1:%1/art/100x100bb.png").arg(m_server.port());
    // An empty address must also give nothing and send nothing.
    QTest::newRow("empty") << QString();
}

void tst_ArtworkService::otherSchemesSendNothing()
{
    QFETCH(QString, address);

    // Any path would get a good picture, so an empty result with no recorded request comes only
    // from the service refusing the address.
    m_server.setFallback([](const RecordedRequest &) { return pngReply(Qt::red); });
    QVERIFY(!load(*m_service, address));
    QVERIFY(m_server.requests().isEmpty());
    // The fallback is removed so it cannot answer requests in later tests.
    m_server.setFallback({});
}

void tst_ArtworkService::responsesGoThroughTheDiskCache()
{
    FakeReply cacheable = pngReply(Qt::green);
    // max-age lets the response be stored by the disk cache.
    cacheable.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=3600")});
    m_server.route(QStringLiteral("/kept/600x600bb.png"), cacheable);
    const QString address = m_server.origin() + QStringLiteral("/kept/100x100bb.png");
    QVERIFY(load(*m_service, address));
    QCOMPARE(m_server.requests().size(), 1);
    // The service is destroyed before its folder is inspected, and a later service is then built
    // over the same folder.
    m_service.reset();

    // The path is built from the isolated cache home rather than from Paths, so the check confirms
    // where files actually land.
    const QString folder = IsolatedEnvironment::current().cacheHome() + QStringLiteral("/ZeduZizuz/artwork");
    QDirIterator stored(folder, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(stored.hasNext(), qPrintable(folder));

    // A later run starts with an empty memory cache and finds the response on disk.
    ArtworkCache emptyCache;
    ArtworkService later(emptyCache, Paths::cacheFolder(QStringLiteral("artwork")));
    const std::optional<QImage> image = load(later, address);
    QVERIFY(image);
    QCOMPARE(image->pixel(4, 4), qRgb(0, 255, 0));
    // Still one request, so the picture came from disk rather than from the network.
    QCOMPARE(m_server.requests().size(), 1);
}

void tst_ArtworkService::clearingTheDiskCacheKeepsDecodedPictures()
{
    FakeReply cacheable = pngReply(Qt::blue);
    cacheable.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=3600")});
    m_server.route(QStringLiteral("/cleared/600x600bb.png"), cacheable);
    const QString address = m_server.origin() + QStringLiteral("/cleared/600x600bb.png");
    QVERIFY(load(*m_service, address));
    const QString folder = IsolatedEnvironment::current().cacheHome() + QStringLiteral("/ZeduZizuz/artwork");
    const auto storedFiles = [&folder] {
        int files = 0;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        return files;
    };
    QVERIFY(storedFiles() > 0);

    // Clearing the disk cache removes every stored file.
    m_service->clearDiskCache();
    QCOMPARE(storedFiles(), 0);
    // The decoded picture is still shown without asking again.
    QVERIFY(m_cache->find(QUrl(address)));
    QVERIFY(load(*m_service, address));
    // The memory cache still answers, so the request count stays at one.
    QCOMPARE(m_server.requests().size(), 1);
    // A run that has only the disk to go by asks the network again.
    m_service.reset();
    ArtworkCache emptyCache;
    ArtworkService later(emptyCache, Paths::cacheFolder(QStringLiteral("artwork")));
    QVERIFY(load(later, address));
    // A second request: with an empty memory cache and a cleared disk, the network was asked
    // again.
    QCOMPARE(m_server.requests().size(), 2);
}

void tst_ArtworkService::serviceGoneWhileLoading()
{
    FakeReply slow = pngReply(Qt::red);
    // The delay keeps the reply pending long enough for the service to be destroyed first.
    slow.delayMs = 2000;
    m_server.route(QStringLiteral("/slow/600x600bb.png"), slow);
    // Once the request reaches the server, the service is reset on the next turn of the event
    // loop, while the reply is still being held back.
    QObject::connect(&m_server, &FakeHttpServer::requestReceived, m_service.get(),
                     [this] { QTimer::singleShot(0, this, [this] { m_service.reset(); }); });
    // load still returns, with no image, even though its service is gone.
    QVERIFY(!load(*m_service, m_server.origin() + QStringLiteral("/slow/600x600bb.png")));
    QVERIFY(!m_service);
    // Nothing was put in the shared cache after the service went away.
    QVERIFY(!m_cache->find(QUrl(m_server.origin() + QStringLiteral("/slow/600x600bb.png"))));
}

void tst_ArtworkService::serviceGoneWhileDecoding()
{
    // Large enough that decoding outlasts one turn of the event loop.
    QImage large(1600, 1600, QImage::Format_RGB32);
    // A varied pattern keeps the PNG from compressing down to almost nothing, so decoding takes
    // real time.
    for (int y = 0; y < large.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x * y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Lightly compressed: written in half the time, decoded in the same.
    large.save(&buffer, "PNG", 80);
    m_server.route(QStringLiteral("/large/600x600bb.png"), FakeReply{200, {{"Content-Type", "image/png"}}, bytes, 0, false});
    // The answer has come: the picture is being decoded when the service goes.
    QNetworkAccessManager *network = &m_service->session().manager();
    // finished marks the end of the download, and the reset is queued one turn later, so it lands
    // while the body is being decoded.
    QObject::connect(network, &QNetworkAccessManager::finished, this,
                     [this] { QTimer::singleShot(0, this, [this] { m_service.reset(); }); });
    QVERIFY(!load(*m_service, m_server.origin() + QStringLiteral("/large/600x600bb.png")));
    QVERIFY(!m_service);
    // The decoded picture never reached the cache after the service was destroyed.
    QVERIFY(!m_cache->find(QUrl(m_server.origin() + QStringLiteral("/large/600x600bb.png"))));
}

ZZ_GUI_TEST_MAIN(tst_ArtworkService)
#include "tst_ArtworkService.moc"
