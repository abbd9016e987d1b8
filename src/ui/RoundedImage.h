#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A picture scaled to fill the item (aspect kept, overflow cut) inside a rounded rectangle or a circle.
// Painted, not masked by a shader, so that it draws the same on the software renderer.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool circle READ circle WRITE setCircle NOTIFY circleChanged)

public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    // A circle as wide as the item's shorter side, centred; radius is then ignored.
    bool circle() const { return m_circle; }
    void setCircle(bool circle);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void radiusChanged();
    void circleChanged();

private:
    QImage m_image;
    // The picture reduced to its size on the device, made at the first paint that needs it.
    QImage m_reduced;
    qreal m_radius = 0;
    bool m_circle = false;
};
