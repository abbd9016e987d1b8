#include "ui/components/SoftShadow.h"

#include "TestMain.h"

#include <QImage>

#include <cmath>
#include <numbers>

// The shadow as painted: its opacity falls off from the shape's edge as a blurred edge does, around the
// corners as along the sides, at any pixel ratio.
class tst_SoftShadow : public QObject
{
    Q_OBJECT

private slots:
    void falloff_data();
    void falloff();
    void cornersFollowTheGrownRadius();
    void tooSmallForItsBlurIsEmpty();
};

namespace {

constexpr double blur = 10;
constexpr double spread = 3 * blur;
constexpr double opacity = 0.5;
// An item 200 × 140 points, so the shape is 140 × 80 with its corners rounded by 20.
const QSizeF itemSize(200, 140);
constexpr double corner = 20;

double alphaAt(const QImage &image, QPointF point)
{
    const QPoint pixel = (point * image.devicePixelRatio()).toPoint();
    return qAlpha(image.pixel(pixel)) / 255.0;
}

// The Gaussian's tail beyond `distance`.
double expected(double distance)
{
    return opacity * 0.5 * std::erfc(distance / (blur * std::numbers::sqrt2));
}

} // namespace

void tst_SoftShadow::falloff_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<double>("outside"); // from the shape's right edge, at mid height; negative inside

    for (const qreal ratio : {1.0, 2.0}) {
        const QByteArray at = ratio == 1 ? "" : " at 2 pixels a point";
        QTest::newRow("well inside" + at) << ratio << -40.0;
        QTest::newRow("one deviation inside" + at) << ratio << -blur;
        QTest::newRow("on the edge" + at) << ratio << 0.0;
        QTest::newRow("one deviation out" + at) << ratio << blur;
        QTest::newRow("two deviations out" + at) << ratio << 2 * blur;
        QTest::newRow("at the item's edge" + at) << ratio << spread - 1;
    }
}

void tst_SoftShadow::falloff()
{
    QFETCH(qreal, ratio);
    QFETCH(double, outside);
    const QImage image = SoftShadow::render(itemSize, ratio, QColor(0, 0, 0, int(opacity * 255)), blur, corner);
    QCOMPARE(image.size(), (itemSize * ratio).toSize());
    QCOMPARE(image.devicePixelRatio(), ratio);
    // Half a pixel to the pixel's centre.
    const double right = itemSize.width() - spread;
    const QPointF point(right + outside, itemSize.height() / 2);
    const double alpha = alphaAt(image, point);
    const double want = expected(outside + 0.5 / ratio);
    QVERIFY2(std::abs(alpha - want) <= 2.0 / 255, qPrintable(QStringLiteral("%1 against %2").arg(alpha).arg(want)));
    // Black stays black: only the opacity varies.
    const QRgb pixel = image.pixel((point * ratio).toPoint());
    QCOMPARE(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0);
}

// Beyond a corner the shadow is as dark at a distance from the rounded corner as beside a side at that
// distance: the offsets of a rounded rectangle are rounded rectangles.
void tst_SoftShadow::cornersFollowTheGrownRadius()
{
    const QImage image = SoftShadow::render(itemSize, 1, QColor(0, 0, 0, int(opacity * 255)), blur, corner);
    // The centre of the shape's top-right corner arc.
    const QPointF centre(itemSize.width() - spread - corner, spread + corner);
    for (const double outside : {-10.0, 0.0, 5.0, 15.0}) {
        const double reach = corner + outside;
        const QPointF diagonal = centre + QPointF(reach, -reach) / std::numbers::sqrt2;
        const QPointF side(itemSize.width() - spread + outside, itemSize.height() / 2);
        QVERIFY2(std::abs(alphaAt(image, diagonal) - alphaAt(image, side)) <= 6.0 / 255,
                 qPrintable(QStringLiteral("%1 out: %2 at the corner, %3 beside the side")
                                .arg(outside)
                                .arg(alphaAt(image, diagonal))
                                .arg(alphaAt(image, side))));
    }
}

void tst_SoftShadow::tooSmallForItsBlurIsEmpty()
{
    const QImage image = SoftShadow::render(QSizeF(2 * spread, 100), 1, Qt::black, blur, corner);
    QCOMPARE(image.size(), QSize(int(2 * spread), 100));
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(qAlpha(image.pixel(x, 50)), 0);
}

ZZ_GUI_TEST_MAIN(tst_SoftShadow)

#include "tst_SoftShadow.moc"
