/*
 * Paints a filled wavy shape: each setter stores a changed value, signals it and asks for a
 * repaint, and paint rebuilds the geometry from the current properties.
 */
#include "WavyCircleItem.h"

#include "WavyCircle.h"

#include <QPainter>

WavyCircleItem::WavyCircleItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WavyCircleItem::setPoints(int points)
{
    if (points == m_points)
        return;
    m_points = points;
    emit pointsChanged();
    update();
}

void WavyCircleItem::setDepth(double depth)
{
    if (depth == m_depth)
        return;
    m_depth = depth;
    emit depthChanged();
    update();
}

void WavyCircleItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void WavyCircleItem::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // No pen, so only the fill is drawn and nothing spills past the bounding rectangle.
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(WavyCircle(m_points, m_depth).path(boundingRect()));
}
