/*
 * Computes the wavy outline afresh on every call from the rectangle given: vertices places the
 * corners, path closes them into a shape, and trimmedArc walks the same corners by length to cut a
 * partial stroke.
 */
#include "WavyCircle.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

WavyCircle::WavyCircle(int points, double depth)
    : m_points(points)
    , m_depth(depth)
{
}

int WavyCircle::vertexCount() const
{
    // Counted in 64 bits: a huge count must not overflow into a small one.
    return int(std::max<qint64>(2 * qint64(m_points), 8));
}

QList<QPointF> WavyCircle::vertices(const QRectF &rect) const
{
    const int n = vertexCount();
    const QPointF centre = rect.center();
    // Half the shorter side keeps the outline round in a non-square rectangle.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    const double inner = 1 - m_depth;
    QList<QPointF> corners;
    corners.reserve(n);
    for (int i = 0; i < n; ++i) {
        // y grows downwards, so growing angles go clockwise on screen.
        const double angle = 2 * std::numbers::pi * i / n - std::numbers::pi / 2;
        const double f = i % 2 == 0 ? 1.0 : inner;
        corners.append(centre + QPointF(radius * f * std::cos(angle), radius * f * std::sin(angle)));
    }
    return corners;
}

QPainterPath WavyCircle::path(const QRectF &rect) const
{
    const QList<QPointF> corners = vertices(rect);
    QPainterPath outline(corners.first());
    for (qsizetype i = 1; i < corners.size(); ++i)
        outline.lineTo(corners.at(i));
    outline.lineTo(corners.first());
    outline.closeSubpath();
    return outline;
}

QPainterPath WavyCircle::trimmedArc(const QRectF &rect, double fraction) const
{
    QPainterPath arc;
    // Written as a negation so that NaN, which fails every comparison, also gives the empty path.
    if (!(fraction > 0))
        return arc;
    fraction = std::min(fraction, 1.0);
    QList<QPointF> corners = vertices(rect);
    // The first corner is appended so the closing side is measured and walked like the others.
    corners.append(corners.first());
    double total = 0;
    for (qsizetype i = 1; i < corners.size(); ++i)
        total += QLineF(corners.at(i - 1), corners.at(i)).length();

    // Example: eight sides of 10 give 80; fraction 0.3 leaves 24, so two whole sides are drawn and
    // the arc stops 0.4 along the third.
    double left = total * fraction;
    arc.moveTo(corners.first());
    for (qsizetype i = 1; i < corners.size() && left > 0; ++i) {
        const QLineF side(corners.at(i - 1), corners.at(i));
        if (side.length() <= left) {
            arc.lineTo(side.p2());
            left -= side.length();
        } else {
            arc.lineTo(side.pointAt(left / side.length()));
            left = 0;
        }
    }
    const QPointF centre = rect.center();
    // Turns -90 degrees about the centre: the top corner (cx, cy - r) lands on (cx - r, cy).
    const QTransform turn = QTransform::fromTranslate(centre.x(), centre.y()).rotate(-90).translate(-centre.x(), -centre.y());
    return turn.map(arc);
}
