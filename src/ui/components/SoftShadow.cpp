/*
 * Paints the Gaussian-blurred shadow of a rounded rectangle into the item. Each setter stores its
 * value, emits its signal and schedules a repaint. paint fills the shrunken shape directly when
 * there is no blur; otherwise it draws the image that render builds. render precomputes one
 * premultiplied colour per sixteenth of a point of distance from the edge, then gives each pixel
 * the colour for its signed distance from the rounded rectangle.
 */
#include "SoftShadow.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SoftShadow::setBlurRadius(double radius)
{
    // A negative radius becomes 0, so spread never goes below 0 and a zero radius means a sharp
    // shape.
    radius = std::max(radius, 0.0);
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    emit blurRadiusChanged();
    update();
}

void SoftShadow::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

double SoftShadow::coverage(double distance, double blurRadius)
{
    // The negated test also catches NaN: with no blur, coverage is full on and inside the edge and
    // nothing outside it.
    if (!(blurRadius > 0))
        return distance <= 0 ? 1 : 0;
    // A blurred half-plane: the Gaussian's tail beyond the distance.
    return 0.5 * std::erfc(distance / (blurRadius * std::numbers::sqrt2));
}

void SoftShadow::paint(QPainter *painter)
{
    // The shape lies spread (3 × blurRadius) inside the item on every side. An item no larger than
    // twice the spread in either direction draws nothing.
    const QRectF shape = boundingRect().adjusted(spread(), spread(), -spread(), -spread());
    if (shape.isEmpty())
        return;
    if (!(m_blurRadius > 0)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
        return;
    }
    // Without a device, one pixel per point is assumed. With one, the image matches the device's
    // pixels so the shadow stays sharp on dense screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawImage(boundingRect(), render(boundingRect().size(), ratio, m_color, m_blurRadius, m_cornerRadius));
}

QImage SoftShadow::render(const QSizeF &size, qreal pixelRatio, const QColor &color, double blurRadius,
                          double cornerRadius)
{
    // For example, a 100 × 80 point item at ratio 2 gives a 200 × 160 pixel image.
    const QSize pixels = (size * pixelRatio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    const double spread = 3 * blurRadius;
    const double halfWidth = size.width() / 2 - spread;
    const double halfHeight = size.height() / 2 - spread;
    if (halfWidth <= 0 || halfHeight <= 0 || pixels.isEmpty())
        return image;
    // The corner can be no larger than half the shape's shorter side. For example, a 100 × 80 item
    // with blur 10 has spread 30, half-sizes 20 and 10, so a corner of 16 becomes 10.
    const double corner = std::clamp(cornerRadius, 0.0, std::min(halfWidth, halfHeight));

    // The opacity at each sixteenth of a point from the shape's edge, over the blur's reach: erfc once per
    // step rather than once per pixel.
    constexpr int stepsPerPoint = 16;
    // For example, a blur of 24 gives spread 72 and reach 1152, so the table holds 2305 shades,
    // from 72 points inside to 72 points outside.
    const int reach = int(std::ceil(spread * stepsPerPoint));
    std::vector<QRgb> shades(std::size_t(2 * reach + 1));
    for (int i = -reach; i <= reach; ++i) {
        const double alpha = color.alphaF() * coverage(double(i) / stepsPerPoint, blurRadius);
        shades[std::size_t(i + reach)] = qPremultiply(qRgba(color.red(), color.green(), color.blue(),
                                                            int(std::lround(alpha * 255))));
    }

    // Each pixel takes the opacity of its signed distance from the rounded rectangle; every offset of a
    // rounded rectangle is one too, with its corner grown or shrunk by the offset.
    const double centreX = size.width() / 2;
    const double centreY = size.height() / 2;
    for (int row = 0; row < pixels.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        // The row's distance beyond the straight part of the sides, measured at the pixel's centre
        // in points; it is negative while the row lies level with the straight sides.
        const double dy = std::abs((row + 0.5) / pixelRatio - centreY) - (halfHeight - corner);
        for (int column = 0; column < pixels.width(); ++column) {
            const double dx = std::abs((column + 0.5) / pixelRatio - centreX) - (halfWidth - corner);
            // The signed distance from a rounded rectangle: positive outside, negative inside, and
            // 0 on the outline.
            const double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0)
                - corner;
            const long step = std::lround(outside * stepsPerPoint);
            // Distances beyond the reach clamp to the table's ends, which hold the full colour
            // deep inside and nearly nothing far outside.
            line[column] = shades[std::size_t(std::clamp<long>(step, -reach, reach) + reach)];
        }
    }
    return image;
}
