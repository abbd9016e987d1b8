/*
 * Draws the progress ring: the setters store a changed value, emit its signal and schedule a
 * repaint, and paint strokes the faint full outline first and the played arc over it, both in the
 * rectangle outlineRect gives.
 */
#include "WavyProgressRing.h"

#include "WavyCircle.h"

#include <QPainter>

WavyProgressRing::WavyProgressRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WavyProgressRing::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
    // endFraction is derived from progress, so bindings on it must hear of the change too.
    emit endFractionChanged();
    update();
}

void WavyProgressRing::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    emit endFractionChanged();
    update();
}

void WavyProgressRing::setTrackColor(const QColor &color)
{
    if (color == m_trackColor)
        return;
    m_trackColor = color;
    emit trackColorChanged();
    update();
}

void WavyProgressRing::setArcColor(const QColor &color)
{
    if (color == m_arcColor)
        return;
    m_arcColor = color;
    emit arcColorChanged();
    update();
}

QRectF WavyProgressRing::outlineRect() const
{
    const double half = lineWidth / 2;
    // With a line width of 3, a 50 × 50 item gives a 47 × 47 rectangle.
    return boundingRect().adjusted(half, half, -half, -half);
}

void WavyProgressRing::paint(QPainter *painter)
{
    const WavyCircle outline(points, depth);
    const QRectF rect = outlineRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);

    QColor faint = m_trackColor;
    // Scales the existing alpha, so an opaque colour ends at 0.14 and a half-transparent one at
    // 0.07.
    faint.setAlphaF(faint.alphaF() * trackOpacity);
    QPen ring(faint, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    ring.setMiterLimit(10);
    painter->setPen(ring);
    painter->drawPath(outline.path(rect));

    const QPainterPath arc = outline.trimmedArc(rect, endFraction());
    // Nothing to draw at zero progress; the track alone stays.
    if (arc.isEmpty())
        return;
    QPen played(m_arcColor, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    played.setMiterLimit(10);
    painter->setPen(played);
    painter->drawPath(arc);
}
