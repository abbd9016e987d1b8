/*
 * Answers the settings portal's Read and ReadAll over D-Bus from one colour-scheme value, and
 * sends SettingChanged on request. A Read for the colour scheme is answered at once or, while
 * replies are held, kept until releaseReplies answers the kept calls with the value of that
 * moment. Failing Reads and ReadAll are never held.
 */
#include "FakeSettingsPortal.h"

#include <QDBusMetaType>

#include <utility>

namespace {

// Read's answer is a variant holding the value's variant, as the portal's first version defined it.
QDBusVariant readAnswer(const QVariant &value)
{
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
}

// An empty list asks for everything; "org.freedesktop.*" becomes "org.freedesktop.", a prefix of
// "org.freedesktop.appearance"; any other pattern must match exactly.
bool namespaceAsked(const QStringList &patterns, const QString &settingNamespace)
{
    if (patterns.isEmpty())
        return true;
    for (const QString &pattern : patterns) {
        if (pattern == settingNamespace)
            return true;
        if (pattern.endsWith(QLatin1String(".*")) && settingNamespace.startsWith(pattern.chopped(1)))
            return true;
    }
    return false;
}

} // namespace

FakeSettingsPortal::FakeSettingsPortal(const QDBusConnection &bus, const QVariant &colorScheme)
    : m_bus(bus)
    , m_colorScheme(colorScheme)
{
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
}

void FakeSettingsPortal::releaseReplies()
{
    // std::exchange empties m_held before any reply goes out; a call held while the scheme was
    // valid gets NotFound if change() has since made it invalid.
    for (const QDBusMessage &call : std::exchange(m_held, {})) {
        if (m_colorScheme.isValid())
            m_bus.send(call.createReply(QVariant::fromValue(readAnswer(m_colorScheme))));
        else
            m_bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found")));
    }
}

void FakeSettingsPortal::change(const QVariant &colorScheme)
{
    // Stored before the signal goes out, so a Read made on hearing it sees the new value.
    m_colorScheme = colorScheme;
    announce(appearance, colorSchemeKey, colorScheme);
}

void FakeSettingsPortal::announce(const QString &settingNamespace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
    m_bus.send(signal);
}

QDBusVariant FakeSettingsPortal::Read(const QString &settingNamespace, const QString &key)
{
    // Counted before any check, so failing reads count too; the first call reports 1.
    emit readCalled(++m_reads);
    if (settingNamespace != appearance || key != colorSchemeKey || !m_colorScheme.isValid()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    if (m_hold) {
        // QtDBus then sends no reply for the return value; the kept message is what releaseReplies
        // later answers.
        setDelayedReply(true);
        m_held.append(message());
        return {};
    }
    return readAnswer(m_colorScheme);
}

QMap<QString, QVariantMap> FakeSettingsPortal::ReadAll(const QStringList &namespaces)
{
    QMap<QString, QVariantMap> settings;
    if (m_colorScheme.isValid() && namespaceAsked(namespaces, appearance))
        settings.insert(appearance, {{colorSchemeKey, m_colorScheme}});
    return settings;
}
