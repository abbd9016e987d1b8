/*
 * Checks the memory cache of decoded pictures, which is keyed by address and costs each picture in
 * bytes. The tests cover lookups, replacement under the same address, eviction of the least
 * recently used past a byte limit, and refusal of a picture larger than the whole limit. Every
 * square costs a known 400 bytes, so totals can be compared exactly.
 */
#include "ui/ArtworkCache.h"

#include "TestMain.h"

namespace {

// 10 × 10 pixels of 4 bytes: 400 bytes each.
QImage square(QRgb colour)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QUrl address(const char *name)
{
    return QUrl(QStringLiteral("https://art.example/") + QLatin1String(name) + QStringLiteral("/600x600bb.jpg"));
}

} // namespace

class tst_ArtworkCache : public QObject
{
    Q_OBJECT

private slots:
    void keepsPicturesByAddress();
    void leastRecentlyUsedGoFirstPastTheLimit();
    void aPictureLargerThanTheLimitIsNotKept();
};

void tst_ArtworkCache::keepsPicturesByAddress()
{
    ArtworkCache cache;
    // The default limit is 128 MiB when no size is given.
    QCOMPARE(cache.limitBytes(), qsizetype(128 * 1024 * 1024));
    QVERIFY(!cache.find(address("a")));

    cache.insert(address("a"), square(qRgb(255, 0, 0)));
    cache.insert(address("b"), square(qRgb(0, 0, 255)));
    QCOMPARE(cache.find(address("a"))->pixel(5, 5), qRgb(255, 0, 0));
    QCOMPARE(cache.find(address("b"))->pixel(5, 5), qRgb(0, 0, 255));
    // Two squares of 400 bytes each make 800.
    QCOMPARE(cache.totalBytes(), qsizetype(800));

    // The same address again replaces the picture and its cost.
    cache.insert(address("a"), square(qRgb(0, 255, 0)));
    QCOMPARE(cache.find(address("a"))->pixel(5, 5), qRgb(0, 255, 0));
    // Replacing a picture takes off its old 400 bytes before adding the new 400, so the total
    // stays at 800.
    QCOMPARE(cache.totalBytes(), qsizetype(800));
    QVERIFY(!cache.find(address("c")));
}

void tst_ArtworkCache::leastRecentlyUsedGoFirstPastTheLimit()
{
    // A limit of 1200 bytes holds exactly three squares, so a fourth forces one out.
    ArtworkCache cache(1200);
    cache.insert(address("a"), square(qRgb(1, 1, 1)));
    cache.insert(address("b"), square(qRgb(2, 2, 2)));
    cache.insert(address("c"), square(qRgb(3, 3, 3)));
    QVERIFY(cache.find(address("a"))); // now the most recently used

    // Adding d makes 1600 bytes. Since a was just used, b is now the least recently used and is
    // evicted, which brings the total back to 1200.
    cache.insert(address("d"), square(qRgb(4, 4, 4)));
    QVERIFY(cache.find(address("a")));
    QVERIFY(!cache.find(address("b")));
    QVERIFY(cache.find(address("c")));
    QVERIFY(cache.find(address("d")));
    QCOMPARE(cache.totalBytes(), qsizetype(1200));
}

void tst_ArtworkCache::aPictureLargerThanTheLimitIsNotKept()
{
    ArtworkCache cache(1000);
    cache.insert(address("small"), square(qRgb(1, 1, 1)));
    // 20 × 20 pixels at 4 bytes each is 1600 bytes, more than the limit of 1000 on its own.
    QImage large(20, 20, QImage::Format_ARGB32);
    large.fill(Qt::red);
    cache.insert(address("large"), large);
    QVERIFY(!cache.find(address("large")));
    QVERIFY(cache.find(address("small")));
    QVERIFY(cache.totalBytes() <= cache.limitBytes());
}

ZZ_GUI_TEST_MAIN(tst_ArtworkCache)
#include "tst_ArtworkCache.moc"
