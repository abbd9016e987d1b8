#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

// The blurred shadow of a rounded rectangle, painted: shader effects draw nothing on the software renderer.
// The shape is the item's rectangle shrunk by `spread` on every side, so place the item that much larger
// than what casts the shadow (and shifted by the shadow's offset). The blur is a Gaussian whose standard
// deviation is `blurRadius`, as the platform's shadow radius is, reaching 3 deviations beyond the shape.
class SoftShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Its alpha is the shadow's opacity where the shape lies well inside.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double spread READ spread NOTIFY blurRadiusChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double spread() const { return 3 * m_blurRadius; }

    // The share of the full opacity at `distance` outside a straight edge of the shape (negative inside).
    static double coverage(double distance, double blurRadius);

    // The shadow as drawn in an item of `size` points, at `pixelRatio` pixels a point.
    static QImage render(const QSizeF &size, qreal pixelRatio, const QColor &color, double blurRadius,
                         double cornerRadius);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void blurRadiusChanged();
    void cornerRadiusChanged();

private:
    QColor m_color = QColor(0, 0, 0, 115);
    double m_blurRadius = 24;
    double m_cornerRadius = 0;
};
