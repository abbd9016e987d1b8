#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// The star-like circle of the play button and the progress ring: corners alternating between the full
// radius and a smaller one, starting straight up and going clockwise.
class WavyCircle
{
public:
    WavyCircle(int points, double depth);

    int points() const { return m_points; }
    double depth() const { return m_depth; }
    // Twice the points, and never fewer than 8.
    int vertexCount() const;
    // The corners in drawing order, the first at the top; the closing return to it is not repeated.
    QList<QPointF> vertices(const QRectF &rect) const;
    // The closed outline for the rectangle.
    QPainterPath path(const QRectF &rect) const;
    // The outline from its start to `fraction` of its length (clamped to 0…1), then turned a quarter
    // counter-clockwise about the centre, so that it starts at 9 o'clock and grows over the top. Empty at 0.
    QPainterPath trimmedArc(const QRectF &rect, double fraction) const;

private:
    int m_points;
    double m_depth;
};
