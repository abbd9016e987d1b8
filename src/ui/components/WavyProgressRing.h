#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

// The ring around the mini player's artwork: the whole wavy outline faintly in the primary colour, and
// over it the played part in the accent colour, starting at 9 o'clock. While loading the arc stands at a
// fixed 28 %. The outline's rectangle is the item's shrunk by half the line width on every side, so that
// the strokes are not cut off: make the item 3 px larger than the outline (47 × 47 for a 44 × 44 ring).
class WavyProgressRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY trackColorChanged)
    Q_PROPERTY(QColor arcColor READ arcColor WRITE setArcColor NOTIFY arcColorChanged)
    Q_PROPERTY(double endFraction READ endFraction NOTIFY endFractionChanged)

public:
    static constexpr int points = 22;
    static constexpr double depth = 0.06;
    static constexpr double lineWidth = 3;
    static constexpr double trackOpacity = 0.14;
    static constexpr double loadingFraction = 0.28;

    explicit WavyProgressRing(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    QColor trackColor() const { return m_trackColor; }
    void setTrackColor(const QColor &color);
    QColor arcColor() const { return m_arcColor; }
    void setArcColor(const QColor &color);
    // How much of the outline the arc covers.
    double endFraction() const { return m_loading ? loadingFraction : m_progress; }

    // The rectangle the outline is drawn in.
    QRectF outlineRect() const;
    void paint(QPainter *painter) override;

signals:
    void progressChanged();
    void loadingChanged();
    void trackColorChanged();
    void arcColorChanged();
    void endFractionChanged();

private:
    double m_progress = 0;
    bool m_loading = false;
    QColor m_trackColor = Qt::black;
    QColor m_arcColor = QColor(0xFF, 0x7A, 0x00);
};
