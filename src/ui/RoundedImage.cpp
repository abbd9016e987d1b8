#include "ui/RoundedImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setImage(const QImage &image)
{
    // A new picture is always drawn again: QImage equality compares pixels, which is no cheaper.
    m_image = image;
    m_reduced = QImage();
    emit imageChanged();
    update();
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
    const QRectF bounds(0, 0, width(), height());
    if (m_image.isNull() || bounds.isEmpty())
        return;

    QPainterPath shape;
    if (m_circle) {
        const qreal side = std::min(bounds.width(), bounds.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(bounds.center());
        shape.addEllipse(square);
    } else {
        const qreal radius = std::clamp(m_radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
        shape.addRoundedRect(bounds, radius, radius);
    }

    // Scale to fill: the larger factor covers both sides; the overflow is centred and cut by the shape.
    const qreal scale = std::max(bounds.width() / m_image.width(), bounds.height() / m_image.height());
    // A large picture shown small is reduced once with area averaging; sampling it at paint time would
    // skip pixels and look grainy.
    const qreal deviceScale = std::max(painter->deviceTransform().m11(), 1.0);
    const QSize onDevice(qCeil(m_image.width() * scale * deviceScale), qCeil(m_image.height() * scale * deviceScale));
    const QImage *source = &m_image;
    if (onDevice.width() < m_image.width()) {
        if (m_reduced.size() != onDevice)
            m_reduced = m_image.scaled(onDevice, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        source = &m_reduced;
    }
    QTransform placement;
    placement.translate(bounds.center().x() - m_image.width() * scale / 2,
                        bounds.center().y() - m_image.height() * scale / 2);
    placement.scale(m_image.width() * scale / source->width(), m_image.height() * scale / source->height());
    QBrush picture(*source);
    picture.setTransform(placement);

    // Filling the shape with the picture as a brush keeps the edge antialiased, which a clip path does not.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->fillPath(shape, picture);
    painter->restore();
}
