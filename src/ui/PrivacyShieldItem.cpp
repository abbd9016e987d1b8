/*
 * Hands the shield the window this item sits in, when the shield is set and whenever the item
 * moves to another scene, then has the shield apply its setting.
 */
#include "ui/PrivacyShieldItem.h"

#include <QQuickWindow>

PrivacyShieldItem::PrivacyShieldItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void PrivacyShieldItem::setShield(WindowPrivacyShield *shield)
{
    if (shield == m_shield)
        return;
    m_shield = shield;
    emit shieldChanged();
    attach();
}

void PrivacyShieldItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        attach();
}

void PrivacyShieldItem::attach()
{
    // Nothing to do before a shield is set, or once the set shield is destroyed and the pointer
    // reads null.
    if (!m_shield)
        return;
    m_shield->setWindow(window());
    m_shield->update();
}
