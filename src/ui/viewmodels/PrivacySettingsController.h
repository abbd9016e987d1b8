#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class Settings;
class WindowPrivacyShield;
class ZeduZizuzApp;

// The privacy page's capture switch: `PrivacySettingsController { app: App }`. Where the desktop cannot keep
// the window out of capture the switch is unavailable, shows off and stores nothing, so it never claims a
// protection that does not exist.
class PrivacySettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool captureAvailable READ captureAvailable NOTIFY appChanged)
    Q_PROPERTY(bool captureBlocked READ captureBlocked NOTIFY captureBlockedChanged)
    // Under the switch while it is unavailable; empty otherwise.
    Q_PROPERTY(QString captureDetail READ captureDetail NOTIFY appChanged)

public:
    explicit PrivacySettingsController(QObject *parent = nullptr);
    // Tests: the settings and the shield directly.
    PrivacySettingsController(Settings &settings, const WindowPrivacyShield &shield, QObject *parent = nullptr);

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);

    bool captureAvailable() const;
    bool captureBlocked() const;
    QString captureDetail() const;
    // The user turned the switch; stored only where the desktop can honour it.
    Q_INVOKABLE void setCaptureBlocked(bool blocked);

signals:
    void appChanged();
    void captureBlockedChanged();

private:
    void use(Settings *settings, const WindowPrivacyShield *shield);

    ZeduZizuzApp *m_app = nullptr;
    QPointer<Settings> m_settings;
    const WindowPrivacyShield *m_shield = nullptr;
    QMetaObject::Connection m_settingsConnection;
};
