#include "ui/RoundedImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QtMath>

#include <algorithm>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setImage(const QImage &image)
{
    setImage(image, {}, {});
}

void RoundedImage::setImage(const QImage &image, const QImage &drawn, const Shape &drawnFor)
{
    // A new picture is always drawn again: QImage equality compares pixels, which is no cheaper.
    m_image = image;
    m_drawn = drawn;
    m_drawnFor = drawnFor;
    emit imageChanged();
    update();
}

RoundedImage::Shape RoundedImage::shape() const
{
    return {QSizeF(width(), height()), std::max(window() ? window()->effectiveDevicePixelRatio() : 1.0, 1.0), m_radius,
            m_circle};
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::setCircle(bool circle)
{
    if (circle == m_circle)
        return;
    m_circle = circle;
    emit circleChanged();
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    Shape now = shape();
    now.deviceScale = std::max(painter->deviceTransform().m11(), 1.0);
    if (m_image.isNull() || now.size.isEmpty())
        return;
    // Drawn once per picture and shape: the rounded fill of a picture hands its spans to Qt's shared thread
    // pool and waits for them, however busy the pool is (with covers being decoded there, for 100-300 ms).
    if (m_drawn.isNull() || !(m_drawnFor == now)) {
        m_drawn = draw(m_image, now);
        m_drawnFor = now;
    }
    // Copied, not blended: the item's canvas is cleared before each paint, and blending a large picture with
    // an alpha channel is also handed to that pool.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(0, 0), m_drawn);
    painter->restore();
}

QImage RoundedImage::draw(const QImage &picture, const Shape &shape)
{
    const QRectF bounds(QPointF(0, 0), shape.size);
    QImage drawn(qCeil(bounds.width() * shape.deviceScale), qCeil(bounds.height() * shape.deviceScale),
                 QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull() || drawn.isNull())
        return {};
    drawn.setDevicePixelRatio(shape.deviceScale);
    drawn.fill(Qt::transparent);

    QPainterPath outline;
    if (shape.circle) {
        const qreal side = std::min(bounds.width(), bounds.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(bounds.center());
        outline.addEllipse(square);
    } else {
        const qreal radius = std::clamp(shape.radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
        outline.addRoundedRect(bounds, radius, radius);
    }

    // Scale to fill: the larger factor covers both sides; the overflow is centred and cut by the outline.
    const qreal scale = std::max(bounds.width() / picture.width(), bounds.height() / picture.height());
    // A large picture shown small is reduced once with area averaging; sampling it while filling would
    // skip pixels and look grainy.
    const QSize onDevice(qCeil(picture.width() * scale * shape.deviceScale), qCeil(picture.height() * scale * shape.deviceScale));
    QImage reduced;
    if (onDevice.width() < picture.width())
        reduced = picture.scaled(onDevice, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage &source = reduced.isNull() ? picture : reduced;
    QTransform placement;
    placement.translate(bounds.center().x() - picture.width() * scale / 2,
                        bounds.center().y() - picture.height() * scale / 2);
    placement.scale(picture.width() * scale / source.width(), picture.height() * scale / source.height());
    QBrush brush(source);
    brush.setTransform(placement);

    // Filling the outline with the picture as a brush keeps the edge antialiased, which a clip path does not.
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.fillPath(outline, brush);
    return drawn;
}
