#include "ui/PrivacyShieldItem.h"

#include "app/WindowPrivacyShield.h"
#include "app/ZeduZizuzApp.h"

#include <QQuickWindow>

PrivacyShieldItem::PrivacyShieldItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void PrivacyShieldItem::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    m_app = app;
    emit appChanged();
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
    if (!m_app)
        return;
    WindowPrivacyShield &shield = m_app->privacyShield();
    shield.setWindow(window());
    shield.update();
}
