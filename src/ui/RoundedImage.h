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
    // What a picture is drawn into: the item's size, its scale on the device and its outline.
    struct Shape
    {
        QSizeF size;
        qreal deviceScale = 1;
        qreal radius = 0;
        bool circle = false;

        bool operator==(const Shape &) const = default;
    };

    explicit RoundedImage(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    // `drawn`: the picture already drawn into `drawnFor` by draw(), shown while the item keeps that shape.
    void setImage(const QImage &image, const QImage &drawn, const Shape &drawnFor);
    // The item's shape as it stands.
    Shape shape() const;
    // The picture as the item paints it into `shape`, on a transparent ground; safe on any thread.
    static QImage draw(const QImage &picture, const Shape &shape);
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
    // The picture as drawn into m_drawnFor, made at the first paint that needs it unless given.
    QImage m_drawn;
    Shape m_drawnFor;
    qreal m_radius = 0;
    bool m_circle = false;
};
