#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

// A wavy circle's outline stroked from its start to `fraction` of its length, turned a quarter
// counter-clockwise so that it starts at 9 o'clock and grows over the top, with round caps. The outline
// fills the item shrunk by half the line width on every side, so that the stroke is not cut off.
class WavyArc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int points READ points WRITE setPoints NOTIFY shapeChanged)
    Q_PROPERTY(double depth READ depth WRITE setDepth NOTIFY shapeChanged)
    // Above 1 draws the whole outline; 0 or less nothing.
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY fractionChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY shapeChanged)

public:
    explicit WavyArc(QQuickItem *parent = nullptr);

    int points() const { return m_points; }
    void setPoints(int points);
    double depth() const { return m_depth; }
    void setDepth(double depth);
    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);

    QRectF outlineRect() const;
    void paint(QPainter *painter) override;

signals:
    void shapeChanged();
    void fractionChanged();
    void colorChanged();

private:
    int m_points = 18;
    double m_depth = 0.1;
    double m_fraction = 0;
    QColor m_color = Qt::white;
    double m_lineWidth = 4;
};
