#include "SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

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
    if (!(blurRadius > 0))
        return distance <= 0 ? 1 : 0;
    // A blurred half-plane: the Gaussian's tail beyond the distance.
    return 0.5 * std::erfc(distance / (blurRadius * std::numbers::sqrt2));
}

void SoftShadow::paint(QPainter *painter)
{
    const QRectF shape = boundingRect().adjusted(spread(), spread(), -spread(), -spread());
    if (shape.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double opacity = m_color.alphaF();
    if (!(m_blurRadius > 0)) {
        painter->setBrush(m_color);
        painter->drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
        return;
    }

    // Nested rounded rectangles from the outermost in, each adding what brings the total to the blurred
    // edge's opacity at its distance; the layers overlap, so each one's alpha is the share still missing.
    constexpr double step = 1.5;
    double reached = 0;
    for (double outside = spread(); outside > -spread(); outside -= step) {
        const double target = opacity * coverage(outside - step / 2, m_blurRadius);
        if (target <= reached)
            continue;
        const double alpha = 1 - (1 - target) / (1 - reached);
        reached = target;
        const QRectF layer = shape.adjusted(-outside, -outside, outside, outside);
        if (layer.isEmpty())
            break;
        const double corner = std::max(0.0, m_cornerRadius + outside);
        QColor colour = m_color;
        colour.setAlphaF(float(alpha));
        painter->setBrush(colour);
        painter->drawRoundedRect(layer, corner, corner);
    }
}
