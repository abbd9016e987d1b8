#include "ui/PrivacyShieldItem.h"

#include "ui/WindowPrivacyShield.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"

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
    ViewServices *views = App::views();
    if (!m_app || !views)
        return;
    WindowPrivacyShield &shield = views->privacyShield();
    shield.setWindow(window());
    shield.update();
}
