#include "ui/KeyboardNavigation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace {

// The scroll position along one axis that shows [start, end) of the content in a view `extent` long, moved
// from `position` as little as possible, kept inside [lowest, highest].
qreal shownPosition(qreal position, qreal extent, qreal start, qreal end, qreal margin, qreal lowest, qreal highest)
{
    qreal wanted = position;
    if (end - start + 2 * margin > extent || start - margin < position)
        wanted = start - margin;
    else if (end + margin > position + extent)
        wanted = end + margin - extent;
    return std::clamp(wanted, lowest, std::max(lowest, highest));
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A button, switch or menu entry; a combo box while its list is closed (open, Enter chooses in the list).
bool takesSpace(const QQuickItem *item)
{
    if (item->inherits("QQuickAbstractButton"))
        return true;
    if (!item->inherits("QQuickComboBox"))
        return false;
    const auto *list = item->property("popup").value<QObject *>();
    return !list || !list->property("visible").toBool();
}

} // namespace

KeyboardNavigation::KeyboardNavigation(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void KeyboardNavigation::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
}

void KeyboardNavigation::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    m_pressed.clear();
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardNavigation::focusMoved);
}

bool KeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        m_onKeyboard = true;
        return pressesButton(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        return pressesButton(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        m_onKeyboard = false;
        // The pointer takes the ring away from where the keyboard left it, whether or not what it presses
        // takes focus.
        if (QQuickItem *item = m_window->activeFocusItem(); item && item->property("focusReason").isValid())
            item->setProperty("focusReason", int(Qt::MouseFocusReason));
        break;
    default:
        break;
    }
    return false;
}

// The Basic style's buttons take only Space: Enter is handed to them as Space, press and release alike, so
// that a button, a switch, a menu entry or a combo box does on Enter exactly what it does on Space.
bool KeyboardNavigation::pressesButton(QKeyEvent *key)
{
    if (!isEnterKey(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const bool press = key->type() == QEvent::KeyPress;
    QQuickItem *target = press ? m_window->activeFocusItem() : m_pressed.data();
    if (!target || !target->isEnabled() || (press && !takesSpace(target)))
        return false;
    if (key->isAutoRepeat())
        return true;
    m_pressed = press ? target : nullptr;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(target, &space);
    return true;
}

void KeyboardNavigation::focusMoved()
{
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    if (!item)
        return;
    const QVariant reason = item->property("focusReason");
    const bool tabbed = reason.toInt() == Qt::TabFocusReason || reason.toInt() == Qt::BacktabFocusReason;
    // Focus handed back as a popup closes, or put in a dialog's field as it opens, is the keyboard's when the
    // keyboard did it: the control then shows its ring as after Tab.
    if (reason.isValid() && !tabbed && m_onKeyboard && reason.toInt() != Qt::ShortcutFocusReason)
        item->setProperty("focusReason", int(Qt::ShortcutFocusReason));
    // A click focuses what is already in sight; only the keyboard moves focus where the user cannot see it.
    if (!reason.isValid() || tabbed)
        bringIntoView(item, 8);
}

void KeyboardNavigation::bringIntoView(QQuickItem *item, qreal margin)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF area = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal contentHeight = view->property("contentHeight").toReal();
        if (contentHeight > view->height()) {
            const qreal origin = view->property("originY").toReal();
            // A floating button may lie over the view's foot; what is under it is not in sight.
            const qreal covered = std::clamp(view->property("coveredBelow").toReal(), 0.0, view->height());
            const qreal y = shownPosition(view->property("contentY").toReal(), view->height() - covered, area.top(),
                                          area.bottom(), margin, origin - view->property("topMargin").toReal(),
                                          origin + contentHeight + view->property("bottomMargin").toReal()
                                              - view->height());
            view->setProperty("contentY", y);
        }
        const qreal contentWidth = view->property("contentWidth").toReal();
        if (contentWidth > view->width()) {
            const qreal origin = view->property("originX").toReal();
            const qreal x = shownPosition(view->property("contentX").toReal(), view->width(), area.left(),
                                          area.right(), margin, origin - view->property("leftMargin").toReal(),
                                          origin + contentWidth + view->property("rightMargin").toReal()
                                              - view->width());
            view->setProperty("contentX", x);
        }
    }
}
