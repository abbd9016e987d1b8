/*
 * Serves the portal's SaveFile and OpenFile on a test bus. Each goes through request(), which
 * records the call and picks the request handle. Depending on the public flags, it then fails the
 * call, holds the answer, or emits the Response signal before or after the reply.
 */
#include "FakeFileChooser.h"

#include "platform/FileChooserPortal.h"

#include <QTimer>

#include <utility>

FakeFileChooser::FakeFileChooser(const QDBusConnection &bus)
    : m_bus(bus)
{
    // Registration counts only if both the object and the service name succeed.
    m_registered = m_bus.registerObject(FileChooserPortal::path, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(FileChooserPortal::service);
}

FakeFileChooser::~FakeFileChooser()
{
    m_bus.unregisterService(FileChooserPortal::service);
    m_bus.unregisterObject(FileChooserPortal::path);
}

QDBusObjectPath FakeFileChooser::SaveFile(const QString &parentWindow, const QString &title, const QVariantMap &options)
{
    return request(QStringLiteral("SaveFile"), parentWindow, title, options);
}

QDBusObjectPath FakeFileChooser::OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options)
{
    return request(QStringLiteral("OpenFile"), parentWindow, title, options);
}

QDBusObjectPath FakeFileChooser::request(const QString &method, const QString &parentWindow, const QString &title,
                                         const QVariantMap &options)
{
    // A caller ":1.42" becomes "1_42", the form the portal uses in request paths.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    // With token "t1" the handle ends ".../1_42/t1". With ownHandle or no token it ends "fake"
    // plus the number of earlier calls, e.g. "fake0".
    const QString handle = ownHandle || token.isEmpty()
        ? QStringLiteral("/org/freedesktop/portal/desktop/request/%1/fake%2").arg(sender).arg(calls.size())
        : QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    calls.append({method, parentWindow, title, options, handle});
    // The call is still recorded. Once an error reply is set, QtDBus ignores the returned value.
    if (refuse) {
        sendErrorReply(QDBusError::UnknownInterface, QStringLiteral("No file chooser here"));
        return {};
    }
    if (hold) {
        m_held.append(handle);
        return QDBusObjectPath(handle);
    }
    if (answerBeforeReply) {
        answer(handle);
        return QDBusObjectPath(handle);
    }
    // After the reply has gone out.
    QTimer::singleShot(0, this, [this, handle] { answer(handle); });
    return QDBusObjectPath(handle);
}

void FakeFileChooser::answerHeld()
{
    // m_held is emptied before answering, so repeated calls answer each held request only once.
    for (const QString &handle : std::exchange(m_held, {}))
        answer(handle);
}

void FakeFileChooser::answer(const QString &handle)
{
    QDBusMessage signal = QDBusMessage::createSignal(handle, FileChooserPortal::requestInterface,
                                                     QStringLiteral("Response"));
    QVariantMap results;
    // response and uris are read when the answer goes out, not when the request came in, so
    // changes made while a request is held apply to it.
    if (response == 0)
        results.insert(QStringLiteral("uris"), uris);
    signal << response << results;
    m_bus.send(signal);
}
