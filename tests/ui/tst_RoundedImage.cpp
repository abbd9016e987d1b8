/*
 * Tests that RoundedImage paints its picture clipped to a rounded rectangle or to a circle, scaled
 * to cover the item without stretching, and left fully transparent where nothing is drawn. Most
 * cases call paint() straight onto a transparent ARGB image, with no window, and then probe the
 * alpha and colour of single pixels. A last case puts the item in a real window on the software
 * scene graph and checks a grabbed frame. The helpers build flat or banded pictures whose colours
 * show which part of the source reached each output pixel.
 */
#include "ui/RoundedImage.h"

#include "TestMain.h"
#include "PromptTry.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Three vertical bands, green | blue | red, each `band` pixels wide and `height` high.
QImage bands(int band, int height)
{
    // Three bands side by side, so bands(10, 10) gives a 30 × 10 picture whose x ranges 0–9, 10–19
    // and 20–29 are green, blue and red.
    QImage image(3 * band, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, band, height, Qt::green);
    painter.fillRect(band, 0, band, height, Qt::blue);
    painter.fillRect(2 * band, 0, band, height, Qt::red);
    return image;
}

// 40 × 40 by default, smaller than every item here, so these pictures are always scaled up.
QImage solid(QColor colour, QSize size = QSize(40, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage render(RoundedImage &item)
{
    // Premultiplied ARGB filled with transparent, so any pixel the item leaves alone keeps alpha 0
    // and the clipped areas can be told apart from the picture.
    QImage out(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    item.paint(&painter);
    return out;
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Any pixel with alpha strictly between 0 and 255 shows that the clipped edge is anti-aliased
// rather than hard.
bool hasPartlyCoveredPixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = alphaAt(image, x, y);
            if (alpha > 0 && alpha < 255)
                return true;
        }
    }
    return false;
}

} // namespace

class tst_RoundedImage : public QObject
{
    Q_OBJECT

private slots:
    void roundedCornersAreCutOff();
    void circleCutsMoreThanTheCorners();
    void fillsWithoutStretching();
    void largePictureShownSmallKeepsItsColours();
    void nothingWithoutAPicture();
    void drawsOnTheSoftwareRenderer();
};

void tst_RoundedImage::roundedCornersAreCutOff()
{
    RoundedImage item;
    item.setSize(QSizeF(100, 100));
    item.setImage(solid(Qt::red));
    item.setRadius(20);
    const QImage out = render(item);

    // One pixel in from each corner lies outside the radius-20 arc: (1, 1) is about 26.9 from the
    // arc centre (20, 20).
    for (const QPoint corner : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 98), QPoint(98, 98)})
        QCOMPARE(alphaAt(out, corner.x(), corner.y()), 0);
    // Inside the corner arc, on the edges and in the centre: the picture.
    for (const QPoint inside : {QPoint(10, 10), QPoint(50, 0), QPoint(0, 50), QPoint(99, 50), QPoint(50, 50)})
        QCOMPARE(out.pixel(inside), qRgb(255, 0, 0));
    // An anti-aliased rounded edge must leave some pixels only partly covered.
    QVERIFY(hasPartlyCoveredPixel(out));
}

void tst_RoundedImage::circleCutsMoreThanTheCorners()
{
    RoundedImage item;
    item.setSize(QSizeF(100, 60));
    item.setImage(solid(Qt::blue));
    item.setRadius(20);
    item.setCircle(true);
    const QImage out = render(item);

    // A circle of diameter 60 centred at (50, 30).
    QCOMPARE(alphaAt(out, 15, 5), 0); // inside a radius-20 rectangle, outside the circle
    // The circle takes the smaller side, 60, as its diameter: (15, 5) is about 43 from (50, 30),
    // and (5, 30) and (95, 30) are 45 from it, all beyond the radius of 30.
    QCOMPARE(alphaAt(out, 5, 30), 0);
    QCOMPARE(alphaAt(out, 95, 30), 0);
    QCOMPARE(out.pixel(50, 30), qRgb(0, 0, 255));
    // (50, 2) and (22, 30) are both 28 from the centre, just inside the circle.
    QCOMPARE(out.pixel(50, 2), qRgb(0, 0, 255));
    QCOMPARE(out.pixel(22, 30), qRgb(0, 0, 255));
    QVERIFY(hasPartlyCoveredPixel(out));
}

void tst_RoundedImage::fillsWithoutStretching()
{
    // A 300 × 100 picture in a 100 × 100 square: scaled by 1, only the middle band shows, to every edge.
    RoundedImage item;
    item.setSize(QSizeF(100, 100));
    // Scale is max(100 / 300, 100 / 100) = 1, with 100 cut on each side, leaving only the blue
    // band.
    item.setImage(bands(100, 100));
    const QImage out = render(item);
    for (const QPoint point : {QPoint(0, 0), QPoint(2, 50), QPoint(50, 50), QPoint(97, 50), QPoint(99, 99)})
        QCOMPARE(out.pixel(point), qRgb(0, 0, 255));

    // A 30 × 10 picture in a 100 × 50 item: scaled by 5 to 150 × 50, 25 cut on each side.
    item.setSize(QSizeF(100, 50));
    // The item is reused without a radius, so only the cover scaling is checked here.
    item.setImage(bands(10, 10));
    const QImage wide = render(item);
    // x = 10 maps to source x (10 + 25) / 5 = 7 (green), x = 50 maps to 15 (blue) and x = 90 maps
    // to 23 (red).
    QCOMPARE(wide.pixel(10, 25), qRgb(0, 255, 0));
    QCOMPARE(wide.pixel(50, 25), qRgb(0, 0, 255));
    QCOMPARE(wide.pixel(90, 25), qRgb(255, 0, 0));
    // Full alpha at the top and bottom rows shows the picture reaches both edges, with no bars
    // above or below.
    QCOMPARE(alphaAt(wide, 50, 0), 255);
    QCOMPARE(alphaAt(wide, 50, 49), 255);
}

void tst_RoundedImage::largePictureShownSmallKeepsItsColours()
{
    // Fine black and white stripes average to grey when reduced; sampling would give black or white.
    QImage stripes(600, 600, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    RoundedImage item;
    item.setSize(QSizeF(52, 52));
    item.setImage(stripes);
    // Each output pixel covers about 600 / 52 ≈ 11.5 source columns, so a filtered reduction lands
    // near 127; the bounds 90–165 leave room for filter differences.
    item.setRadius(52 * 0.22);
    const QImage out = render(item);
    // Points near the middle, well away from the rounded corners.
    for (const QPoint point : {QPoint(20, 26), QPoint(26, 26), QPoint(31, 26)}) {
        const int grey = qGray(out.pixel(point));
        QVERIFY2(grey > 90 && grey < 165, qPrintable(QString::number(grey)));
    }
}

void tst_RoundedImage::nothingWithoutAPicture()
{
    RoundedImage item;
    item.setSize(QSizeF(20, 20));
    item.setRadius(4);
    // With no image set, a radius alone must not paint anything, not even a background.
    const QImage out = render(item);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x)
            QCOMPARE(alphaAt(out, x, y), 0);
    }
}

void tst_RoundedImage::drawsOnTheSoftwareRenderer()
{
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(120, 120);
    // The item sits at (10, 10) and is 100 wide, so in window coordinates the circle is centred at
    // (60, 60) with radius 50.
    RoundedImage item(window.contentItem());
    item.setPosition(QPointF(10, 10));
    item.setSize(QSizeF(100, 100));
    item.setCircle(true);
    item.setImage(solid(Qt::red));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pixel checks assume the software backend; on any other backend the test stops here.
    QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    QImage grabbed;
    // The grab is taken inside the condition, so each time the condition is evaluated it looks at
    // a fresh frame until the centre shows red.
    ZZ_TRY_VERIFY((grabbed = window.grabWindow(), grabbed.pixel(60, 60) == qRgb(255, 0, 0)));
    // (12, 12) is about 67.9 from (60, 60), outside the circle, while (60, 12) is 48 away and
    // inside it.
    QCOMPARE(grabbed.pixel(12, 12), qRgb(255, 255, 255)); // outside the circle: the window shows through
    QCOMPARE(grabbed.pixel(60, 12), qRgb(255, 0, 0));
}

ZZ_GUI_TEST_MAIN(tst_RoundedImage)
#include "tst_RoundedImage.moc"
