#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ZeduZizuzApp;

// Where the privacy shield sits in the window: a zero-sized item that hands the application's shield the
// window it is shown in, and asks it to apply the setting each time that window changes.
class PrivacyShieldItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)

public:
    explicit PrivacyShieldItem(QQuickItem *parent = nullptr);

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);

signals:
    void appChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach();

    ZeduZizuzApp *m_app = nullptr;
};
