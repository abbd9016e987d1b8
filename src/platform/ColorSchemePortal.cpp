#include "platform/ColorSchemePortal.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>

namespace {

Q_LOGGING_CATEGORY(colorSchemeLog, "zeduzizuz.colorscheme")

// Read answers with the value inside a variant inside a variant; a signal carries one variant.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QObject *parent)
    : ColorSchemePortal(QDBusConnection::sessionBus(), parent)
{
}

ColorSchemePortal::ColorSchemePortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        markReady();
        return;
    }
    // QtDBus finds the slot's argument types by name, and QDBusVariant has none until it is registered: the
    // first portal of a process would otherwise never hear a change, and connect() would only say false.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant))))
        qCWarning(colorSchemeLog, "changes of the desktop's colour scheme will not be followed");
    readCurrent();
}

bool ColorSchemePortal::meansDark(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    const QMetaType type = plain.metaType();
    if (type == QMetaType::fromType<uint>())
        return plain.toUInt() == 1;
    if (type == QMetaType::fromType<int>())
        return plain.toInt() == 1;
    return false;
}

QCoro::Task<> ColorSchemePortal::readCurrent()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    QPointer<ColorSchemePortal> self(this);
    const quint64 changesBefore = m_changesSeen;
    QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    // A change announced while the question was out is newer than this answer.
    if (changesBefore == m_changesSeen && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        setDark(meansDark(reply.arguments().constFirst()));
    markReady();
}

void ColorSchemePortal::settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingNamespace != appearanceNamespace || key != colorSchemeKey)
        return;
    ++m_changesSeen;
    setDark(meansDark(value.variant()));
}

void ColorSchemePortal::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged(dark);
}

void ColorSchemePortal::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}
