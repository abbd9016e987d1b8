#pragma once

#include <QByteArray>
#include <QImage>

// Turns a cover's bytes from an artwork server into a picture within a fixed memory budget, whatever the
// bytes claim: pictures larger than a cover can be are refused from their declared size, before any pixel
// is decoded, and the decoder may not allocate past the budget. Safe to call from any thread.
class CoverDecoder
{
public:
    // The longest side a cover may declare, in pixels.
    static constexpr int maxSide = 4096;
    // What one decode may allocate for its pixels, in MiB: a maxSide square at 32 bits per pixel.
    static constexpr int allocationLimitMiB = 64;

    // The picture, or a null image when the bytes are no picture or it would not fit the budget.
    static QImage decode(const QByteArray &bytes);

    // Whether every chunk of a PNG declares no more than the bytes hold. The image library allocates a
    // chunk's declared length before reading it, so a few bytes could otherwise cost gigabytes. True for
    // bytes that are no PNG.
    static bool pngChunksFit(const QByteArray &bytes);
};
