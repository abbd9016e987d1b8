/*
 * Declares the QML element, registered as WavyCircle, that fills the shape with one colour; its
 * three properties each have their own change signal.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

// A WavyCircle filled with one colour, taking the item's whole size.
class WavyCircleItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WavyCircle)
    Q_PROPERTY(int points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(double depth READ depth WRITE setDepth NOTIFY depthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit WavyCircleItem(QQuickItem *parent = nullptr);

    int points() const { return m_points; }
    void setPoints(int points);
    double depth() const { return m_depth; }
    void setDepth(double depth);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void pointsChanged();
    void depthChanged();
    void colorChanged();

private:
    // 12 points give 24 corners; any value of 4 or less still gives 8.
    int m_points = 12;
    // Inner corners sit at 0.88 of the radius.
    double m_depth = 0.12;
    QColor m_color = Qt::black;
};
