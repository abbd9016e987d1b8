#pragma once

#include "ui/WindowPrivacyShield.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Where the privacy shield sits in the window: a zero-sized item that hands the shield
// (`PrivacyShieldItem { shield: Views.privacyShield }`) the window it is shown in, and asks it to apply the
// setting each time that window changes.
class PrivacyShieldItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WindowPrivacyShield *shield READ shield WRITE setShield NOTIFY shieldChanged)

public:
    explicit PrivacyShieldItem(QQuickItem *parent = nullptr);

    WindowPrivacyShield *shield() const { return m_shield; }
    void setShield(WindowPrivacyShield *shield);

signals:
    void shieldChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach();

    QPointer<WindowPrivacyShield> m_shield;
};
