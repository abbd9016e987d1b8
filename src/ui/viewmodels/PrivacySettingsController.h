#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class HistoryStore;
class Settings;
class WindowPrivacyShield;

// The privacy page: `PrivacySettingsController { settings: App.settings; history: App.history;
// shield: Views.privacyShield }`. Clears the two histories, and runs the capture switch: where the desktop
// cannot keep the window out of capture the switch is unavailable, shows off and stores nothing, so it never
// claims a protection that does not exist.
class PrivacySettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("library/HistoryStore.h")
    Q_MOC_INCLUDE("platform/Settings.h")
    Q_MOC_INCLUDE("ui/WindowPrivacyShield.h")
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(WindowPrivacyShield *shield READ shield WRITE setShield NOTIFY shieldChanged)
    Q_PROPERTY(bool captureAvailable READ captureAvailable NOTIFY shieldChanged)
    Q_PROPERTY(bool captureBlocked READ captureBlocked NOTIFY captureBlockedChanged)
    // Under the switch while it is unavailable; empty otherwise.
    Q_PROPERTY(QString captureDetail READ captureDetail NOTIFY shieldChanged)

public:
    explicit PrivacySettingsController(QObject *parent = nullptr);
    // Tests: the settings and the shield directly.
    PrivacySettingsController(Settings &settings, WindowPrivacyShield &shield, QObject *parent = nullptr);

    Settings *settings() const;
    void setSettings(Settings *settings);
    HistoryStore *history() const;
    void setHistory(HistoryStore *history);
    WindowPrivacyShield *shield() const;
    void setShield(WindowPrivacyShield *shield);

    bool captureAvailable() const;
    bool captureBlocked() const;
    QString captureDetail() const;
    // The user turned the switch; stored only where the desktop can honour it.
    Q_INVOKABLE void setCaptureBlocked(bool blocked);
    Q_INVOKABLE void clearListenHistory();
    Q_INVOKABLE void clearSearchHistory();

signals:
    void settingsChanged();
    void historyChanged();
    void shieldChanged();
    void captureBlockedChanged();

private:
    QPointer<Settings> m_settings;
    QPointer<HistoryStore> m_history;
    QPointer<WindowPrivacyShield> m_shield;
    QMetaObject::Connection m_settingsConnection;
};
