#include "ui/CoverDecoder.h"

#include "TestMain.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// A chunk's header alone: its declared length and its type, with no data behind it.
QByteArray chunkHeader(quint32 length, const char *type)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(length, header.data());
    return header + QByteArray(type, 4);
}

// The image library's IEND chunk, with its CRC.
const QByteArray iend = QByteArrayLiteral("\0\0\0\0IEND\xae\x42\x60\x82");

// A valid 5×3 PNG whose pixels are followed, before the end, by a tEXt chunk that declares about 1.7 GB
// and holds a few bytes: what a broken or hostile artwork server can send.
QByteArray hugeTextAfterThePixels()
{
    const QByteArray png = encoded(filled(5, 3), "PNG");
    Q_ASSERT(png.endsWith(iend));
    return png.chopped(iend.size()) + chunkHeader(1701314598, "tEXt") + QByteArray("Comment\0cut short", 17);
}

// The same chunk before the pixels, which the decoder meets while reading the header.
QByteArray hugeTextBeforeThePixels()
{
    const QByteArray png = encoded(filled(5, 3), "PNG");
    // The signature (8 bytes) and IHDR (12 + 13) come first.
    constexpr qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + chunkHeader(1701314598, "tEXt") + png.mid(afterHeader);
}

// Starts the count of the process's peak memory again from what it holds now.
bool resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The most memory the process has held since the last reset, in KiB.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class tst_CoverDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void hugeChunkCostsNoMemory_data();
    void hugeChunkCostsNoMemory();
};

void tst_CoverDecoder::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The picture's size; an invalid size: refused.
    QTest::addColumn<QSize>("size");

    const QByteArray png = encoded(filled(5, 3), "PNG");
    QTest::newRow("PNG") << png << QSize(5, 3);
    QTest::newRow("JPEG") << encoded(filled(5, 3), "JPEG") << QSize(5, 3);
    QTest::newRow("bytes after the PNG's end") << png + "trailing" << QSize(5, 3);
    QTest::newRow("the longest side a cover may have")
        << encoded(filled(CoverDecoder::maxSide, 1), "PNG") << QSize(CoverDecoder::maxSide, 1);
    QTest::newRow("wider than a cover may be") << encoded(filled(CoverDecoder::maxSide + 1, 1), "PNG") << QSize();
    QTest::newRow("taller than a cover may be") << encoded(filled(1, CoverDecoder::maxSide + 1), "JPEG") << QSize();
    QTest::newRow("a tEXt chunk after the pixels declaring 1.7 GB") << hugeTextAfterThePixels() << QSize();
    QTest::newRow("a tEXt chunk before the pixels declaring 1.7 GB") << hugeTextBeforeThePixels() << QSize();
    QTest::newRow("a chunk's data cut short")
        << png.chopped(iend.size()) + chunkHeader(100, "tEXt") + QByteArray(99, 'a') << QSize();
    // Only a chunk's data is allocated as declared; a cut CRC costs nothing, and the picture is whole.
    QTest::newRow("the end chunk's CRC cut short") << png.chopped(1) << QSize(5, 3);
    QTest::newRow("no picture") << QByteArray("<html>no</html>") << QSize();
    QTest::newRow("nothing") << QByteArray() << QSize();
}

void tst_CoverDecoder::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);

    const QImage image = CoverDecoder::decode(bytes);
    QCOMPARE(image.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

void tst_CoverDecoder::hugeChunkCostsNoMemory_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("after the pixels") << hugeTextAfterThePixels();
    QTest::newRow("before the pixels") << hugeTextBeforeThePixels();
}

// Refused without the decoder allocating the declared length (left to the image library, it took 1.7 GB).
void tst_CoverDecoder::hugeChunkCostsNoMemory()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(resetPeakResident());
    const qint64 before = peakResidentKiB();
    QVERIFY(before > 0);
    QVERIFY(CoverDecoder::decode(bytes).isNull());
    QCOMPARE_LT(peakResidentKiB() - before, 64 * 1024);
}

ZZ_GUI_TEST_MAIN(tst_CoverDecoder)
#include "tst_CoverDecoder.moc"
