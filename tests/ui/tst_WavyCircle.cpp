/*
 * Tests `WavyCircle`, a star-like outline whose corners alternate between an outer radius and a
 * shorter inner one around a rectangle's centre, and `WavyProgressRing`, which paints that
 * outline. The vertex count is twice the point count, with a floor of 8. Vertices start straight
 * up and run clockwise, and `path` is a closed polyline through them. `trimmedArc` returns the
 * leading fraction of the outline, starting at nine o'clock and passing over the top. The ring is
 * painted into an image and sampled at positions along the full arc to see where the arc colour
 * appears.
 */
#include "ui/components/WavyCircle.h"
#include "ui/components/WavyProgressRing.h"

#include "TestMain.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Euclidean distance, used to compare points within small tolerances.
double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// The wavy outline's geometry and the ring drawn from it.
class tst_WavyCircle : public QObject
{
    Q_OBJECT

private slots:
    void vertexCount_data();
    void vertexCount();
    void verticesAlternateFromTheTopClockwise();
    void pathClosesOnTheFirstVertex();
    void trimmedArcStartsAtNineAndGrowsOverTheTop_data();
    void trimmedArcStartsAtNineAndGrowsOverTheTop();
    void ringPaintsTrackAndArc_data();
    void ringPaintsTrackAndArc();
};

void tst_WavyCircle::vertexCount_data()
{
    // Vertices are two per point, so 12 gives 24 and 5 gives 10: odd counts are kept. Any count
    // below 4 (3, 0, negative) gives the 8 vertices of four points.
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("vertices");

    QTest::newRow("12 points") << 12 << 24;
    QTest::newRow("22 points") << 22 << 44;
    QTest::newRow("4 points") << 4 << 8;
    QTest::newRow("3 points") << 3 << 8;
    QTest::newRow("0 points") << 0 << 8;
    QTest::newRow("negative") << -5 << 8;
    QTest::newRow("5 points") << 5 << 10;
}

void tst_WavyCircle::vertexCount()
{
    QFETCH(int, points);
    QFETCH(int, vertices);
    const WavyCircle circle(points, 0.1);
    QCOMPARE(circle.vertexCount(), vertices);
    // `vertices()` returns exactly `vertexCount()` corners for a given rectangle.
    QCOMPARE(circle.vertices(QRectF(0, 0, 50, 50)).size(), vertices);
}

void tst_WavyCircle::verticesAlternateFromTheTopClockwise()
{
    // Points 0, depth 0.5 in 100 × 60: 8 corners alternating between radius 30 and 15 about (50, 30).
    const QList<QPointF> corners = WavyCircle(0, 0.5).vertices(QRectF(0, 0, 100, 60));
    QCOMPARE(corners.size(), 8);
    const QPointF centre(50, 30);
    for (int i = 0; i < 8; ++i) {
        // The outer radius is half the shorter side, 60 / 2 = 30. Depth 0.5 takes that fraction
        // off for the odd corners, giving 30 × (1 − 0.5) = 15.
        QVERIFY2(std::abs(distance(corners.at(i), centre) - (i % 2 == 0 ? 30.0 : 15.0)) < 1e-9, qPrintable(QString::number(i)));
        const double angle = std::atan2(corners.at(i).y() - centre.y(), corners.at(i).x() - centre.x());
        // Corner i sits i/8 of a turn past −π/2. With screen y growing downward, −π/2 points
        // straight up and growing angles turn clockwise.
        const double expected = 2 * std::numbers::pi * i / 8 - std::numbers::pi / 2;
        // `remainder` folds the difference into [−π, π], so angles that wrap around ±π still
        // compare as equal.
        QVERIFY(std::abs(std::remainder(angle - expected, 2 * std::numbers::pi)) < 1e-9);
    }
    // Straight up first, then to the right (clockwise on screen), the inner corner at 45°.
    QVERIFY(distance(corners.at(0), QPointF(50, 0)) < 1e-9);
    // Corner 1 lies at radius 15, 45° clockwise from the top: 15/√2 to the right of the centre and
    // 15/√2 above it.
    QVERIFY(distance(corners.at(1), QPointF(50 + 15 / std::sqrt(2.0), 30 - 15 / std::sqrt(2.0))) < 1e-9);
    // Corner 2 is at three o'clock on the outer radius of 30, not at the rectangle's edge of 100.
    // The radius therefore follows the shorter side.
    QVERIFY(distance(corners.at(2), QPointF(80, 30)) < 1e-9);
    QVERIFY(distance(corners.at(4), QPointF(50, 60)) < 1e-9);
    QVERIFY(distance(corners.at(6), QPointF(20, 30)) < 1e-9);
}

void tst_WavyCircle::pathClosesOnTheFirstVertex()
{
    // A 44 × 44 rectangle with 22 points gives 44 corners, so elements 0 to 44 cover the move, 43
    // lines and the closing line.
    const QRectF rect(10, 20, 44, 44);
    const WavyCircle circle(22, 0.06);
    const QPainterPath outline = circle.path(rect);
    const QList<QPointF> corners = circle.vertices(rect);
    // A move, one line per corner after the first and one back to it.
    QVERIFY(outline.elementCount() >= 45);
    QCOMPARE(QPointF(outline.elementAt(0)), corners.first());
    for (int i = 1; i < 44; ++i) {
        QVERIFY(outline.elementAt(i).isLineTo());
        QCOMPARE(QPointF(outline.elementAt(i)), corners.at(i));
    }
    // Element 44 brings the outline back to the first corner, to within 1e-9.
    QVERIFY(distance(outline.elementAt(44), corners.first()) < 1e-9);
}

void tst_WavyCircle::trimmedArcStartsAtNineAndGrowsOverTheTop_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QPointF>("end"); // where the arc ends, in a 100 × 100 square about (50, 50)

    // 11 of the 44 corners: an inner one, at 0.94 of the radius.
    QTest::newRow("a quarter: at the top") << 0.25 << QPointF(50, 3);
    QTest::newRow("half: at the right") << 0.5 << QPointF(100, 50);
    QTest::newRow("three quarters: at the bottom") << 0.75 << QPointF(50, 97);
    QTest::newRow("whole: back at the left") << 1.0 << QPointF(0, 50);
    // Fractions above 1 are clamped to the whole outline.
    QTest::newRow("above 1: whole") << 1.7 << QPointF(0, 50);
}

void tst_WavyCircle::trimmedArcStartsAtNineAndGrowsOverTheTop()
{
    QFETCH(double, fraction);
    QFETCH(QPointF, end);
    const QRectF rect(0, 0, 100, 100);
    const WavyCircle circle(22, 0.06);
    const QPainterPath arc = circle.trimmedArc(rect, fraction);
    QVERIFY(distance(arc.pointAtPercent(0), QPointF(0, 50)) < 1e-6);
    QVERIFY2(distance(arc.pointAtPercent(1), end) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(arc.pointAtPercent(1).x()).arg(arc.pointAtPercent(1).y())));
    // Over the top: a point early on lies in the upper left quarter.
    if (fraction >= 0.25) {
        // Dividing 0.125 by the clamped fraction picks the point one eighth of the full outline
        // past the start. That is halfway from nine o'clock to the top.
        const QPointF early = arc.pointAtPercent(0.125 / std::min(fraction, 1.0));
        QVERIFY(early.x() < 50 && early.y() < 50);
    }
    // The trimmed length is the clamped fraction of the full outline's length.
    QCOMPARE(arc.length(), circle.path(rect).length() * std::min(fraction, 1.0));
    // Zero, negative and NaN fractions all give an empty path.
    QVERIFY(circle.trimmedArc(rect, 0).isEmpty());
    QVERIFY(circle.trimmedArc(rect, -0.2).isEmpty());
    QVERIFY(circle.trimmedArc(rect, std::numeric_limits<double>::quiet_NaN()).isEmpty());
}

void tst_WavyCircle::ringPaintsTrackAndArc_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("topLeftOrange");  // on the outline at 10:30
    QTest::addColumn<bool>("topRightOrange"); // at 1:30
    QTest::addColumn<bool>("bottomOrange");   // at 6

    // Arc positions: 10:30 is 0.125 of the way round, 1:30 is 0.375 and 6 o'clock is 0.75. A third
    // (about 0.33) passes 10:30 but not 1:30, and half passes both but not the bottom.
    QTest::newRow("nothing played") << 0.0 << false << false << false << false;
    QTest::newRow("a third: up to 1 o'clock") << 1.0 / 3 << false << true << false << false;
    QTest::newRow("half") << 0.5 << false << true << true << false;
    QTest::newRow("all") << 1.0 << false << true << true << true;
    // 28 %: past the top, not yet at 1:30.
    QTest::newRow("loading") << 0.9 << true << true << false << false;
}

void tst_WavyCircle::ringPaintsTrackAndArc()
{
    QFETCH(double, progress);
    QFETCH(bool, loading);
    QFETCH(bool, topLeftOrange);
    QFETCH(bool, topRightOrange);
    QFETCH(bool, bottomOrange);

    WavyProgressRing ring;
    // A 47-pixel ring insets its outline 1.5 on each side: 47 − 3 = 44 across, as checked below.
    ring.setSize(QSizeF(47, 47));
    ring.setProgress(progress);
    ring.setLoading(loading);
    ring.setTrackColor(Qt::black);
    ring.setArcColor(QColor(255, 122, 0));
    QCOMPARE(ring.endFraction(), loading ? 0.28 : progress);
    QCOMPARE(ring.outlineRect(), QRectF(1.5, 1.5, 44, 44));

    QImage image(47, 47, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter is destroyed at the end of this block, so painting is finished before any
        // pixel is read.
        QPainter painter(&image);
        ring.paint(&painter);
    }
    // Corners of a 22-point, 0.06-depth outline in the ring's rectangle, used to sample the track.
    const QList<QPointF> corners = WavyCircle(22, 0.06).vertices(ring.outlineRect());
    const auto orangeAt = [&image](const QPointF &point) {
        const QColor seen = image.pixelColor(point.toPoint());
        // The arc colour is (255, 122, 0). The bounds leave room for antialiased blending with the
        // white background.
        return seen.red() > 200 && seen.green() > 90 && seen.green() < 170 && seen.blue() < 80;
    };
    // Points on the whole arc's course: 10:30, 1:30 and 6 o'clock.
    const QPainterPath arc = WavyCircle(22, 0.06).trimmedArc(ring.outlineRect(), 1.0);
    QCOMPARE(orangeAt(arc.pointAtPercent(0.125)), topLeftOrange);
    QCOMPARE(orangeAt(arc.pointAtPercent(0.375)), topRightOrange);
    QCOMPARE(orangeAt(arc.pointAtPercent(0.75)), bottomOrange);
    // The grey ring shows where there is no arc: a faint black over white, drawn antialiased.
    const QColor ringColour = image.pixelColor(corners.at(22).toPoint());
    if (!bottomOrange)
        QVERIFY2(ringColour.red() < 250 && ringColour.red() > 180 && ringColour.red() == ringColour.blue(),
                 qPrintable(ringColour.name()));
    // Edges are blended, not just two colours.
    QSet<QRgb> colours;
    for (int y = 0; y < 47; ++y)
        for (int x = 0; x < 47; ++x)
            colours.insert(image.pixel(x, y));
    // More than four distinct colours show that the edges are antialiased.
    QVERIFY(colours.size() > 4);
}

ZZ_GUI_TEST_MAIN(tst_WavyCircle)
#include "tst_WavyCircle.moc"
