#include "ui/CoverDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace {

const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
// Length and type before each chunk's data, and its CRC after.
constexpr qsizetype chunkHeaderBytes = 8;
constexpr qsizetype chunkCrcBytes = 4;
// The largest chunk length the format allows.
constexpr quint32 maxChunkLength = 0x7fffffff;

} // namespace

bool CoverDecoder::pngChunksFit(const QByteArray &bytes)
{
    if (!bytes.startsWith(pngSignature))
        return true;
    qsizetype offset = pngSignature.size();
    // A tail too short for a chunk's header, or a cut CRC, is left to the decoder: it allocates nothing for
    // them.
    while (bytes.size() - offset >= chunkHeaderBytes) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + offset);
        if (length > maxChunkLength || qsizetype(length) > bytes.size() - offset - chunkHeaderBytes)
            return false;
        if (bytes.mid(offset + 4, 4) == "IEND")
            return true;
        offset += chunkHeaderBytes + qsizetype(length) + chunkCrcBytes;
    }
    return true;
}

QImage CoverDecoder::decode(const QByteArray &bytes)
{
    // Before the decoder sees anything: reading the header alone goes through the chunks before the pixels.
    if (!pngChunksFit(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMiB);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty() || declared.width() > maxSide || declared.height() > maxSide)
        return {};
    return reader.read();
}
