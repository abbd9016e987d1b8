/*
 * Strokes a part of a wavy circle's outline. Each setter stores its value, emits its signal and
 * repaints. paint asks WavyCircle for the outline trimmed to the fraction, laid inside the item
 * less half the line width, then strokes it with round caps.
 */
#include "WavyArc.h"

#include "WavyCircle.h"

#include <QPainter>

WavyArc::WavyArc(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WavyArc::setPoints(int points)
{
    if (points == m_points)
        return;
    m_points = points;
    emit shapeChanged();
    update();
}

void WavyArc::setDepth(double depth)
{
    if (depth == m_depth)
        return;
    m_depth = depth;
    emit shapeChanged();
    update();
}

void WavyArc::setFraction(double fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    emit fractionChanged();
    update();
}

void WavyArc::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void WavyArc::setLineWidth(double width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    emit shapeChanged();
    update();
}

QRectF WavyArc::outlineRect() const
{
    const double half = m_lineWidth / 2;
    // The pen is centred on the path, so insetting by half the line width keeps the stroke inside
    // the item. For example, a 100 point wide item with width 4 gives a path from 2 to 98.
    return boundingRect().adjusted(half, half, -half, -half);
}

void WavyArc::paint(QPainter *painter)
{
    const QPainterPath arc = WavyCircle(m_points, m_depth).trimmedArc(outlineRect(), m_fraction);
    // An empty path, as trimmedArc may return, paints nothing.
    if (arc.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    // A limit of 10 pen widths lets sharp joins stay pointed before they are cut flat.
    pen.setMiterLimit(10);
    painter->setPen(pen);
    painter->drawPath(arc);
}
