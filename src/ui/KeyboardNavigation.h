#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickWindow;

// What the window does for a user on the keyboard beyond Qt's own focus chain, from a zero-sized item placed
// once in it: Enter and Return press the focused button as Space does; a control that takes focus from the
// keyboard is scrolled into sight inside every list or page around it; and focus that moves by itself (a
// popup closing, a dialog opening) while the user is on the keyboard counts as the keyboard's, so that the
// focus ring stays in sight.
class KeyboardNavigation : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit KeyboardNavigation(QQuickItem *parent = nullptr);

    // Moves each flickable around `item` (innermost first) the least that shows the item whole, or its top
    // edge when it is taller than the view; `margin` pixels of its surroundings come along where there is room.
    // A flickable's `coveredBelow` property, where it has one, is the height at its foot that a floating
    // control hides, which counts as out of sight.
    static void bringIntoView(QQuickItem *item, qreal margin);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);
    void focusMoved();
    bool pressesButton(QKeyEvent *key);

    QPointer<QQuickWindow> m_window;
    // The button Enter went down on, which the release lets go of.
    QPointer<QQuickItem> m_pressed;
    // Whether the last press was a key's rather than the pointer's.
    bool m_onKeyboard = false;
};
