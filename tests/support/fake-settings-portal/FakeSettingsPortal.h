#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop portal's settings interface, holding one setting: the appearance's colour scheme. An
// invalid value is a portal without that key (Read fails with NotFound, ReadAll leaves it out).
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version CONSTANT)

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString appearance = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");

    FakeSettingsPortal(const QDBusConnection &bus, const QVariant &colorScheme);

    uint version() const { return 2; }

    // Reads are answered only when released, all of them with the value of that moment.
    void setHoldReplies(bool hold) { m_hold = hold; }
    void releaseReplies();
    // The scheme changes, and the portal says so.
    void change(const QVariant &colorScheme);
    // SettingChanged for any setting, leaving the scheme as it is.
    void announce(const QString &settingNamespace, const QString &key, const QVariant &value);

signals:
    // Not on the bus: the Nth Read call came in.
    void readCalled(int reads);

public slots:
    QDBusVariant Read(const QString &settingNamespace, const QString &key);
    QMap<QString, QVariantMap> ReadAll(const QStringList &namespaces);

private:
    QDBusConnection m_bus;
    QVariant m_colorScheme;
    bool m_hold = false;
    int m_reads = 0;
    QList<QDBusMessage> m_held;
};
