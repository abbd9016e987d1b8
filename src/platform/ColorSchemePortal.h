#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// The desktop's light or dark preference, as the desktop portal publishes it (org.freedesktop.appearance
// color-scheme: 1 prefers dark, 2 prefers light, 0 has no preference). No preference, any other value and
// no portal at all read as light. The first answer is asked for without blocking; later changes follow the
// portal's SettingChanged signal.
class ColorSchemePortal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");

    explicit ColorSchemePortal(QObject *parent = nullptr); // on the session bus
    explicit ColorSchemePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    // True once the first question has its answer (or failed); until then isDark() is the light default or
    // what a change announced meanwhile said.
    bool isReady() const { return m_ready; }

    // The scheme a portal value means: true for dark.
    static bool meansDark(const QVariant &value);

signals:
    void darkChanged(bool dark);
    void readyChanged();

private slots:
    void settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    QCoro::Task<> readCurrent();
    void setDark(bool dark);
    void markReady();

    QDBusConnection m_bus;
    bool m_dark = false;
    bool m_ready = false;
    quint64 m_changesSeen = 0;
};
