/*
 * Asks the desktop portal for an open or save dialog. The answer arrives as a Response signal on a
 * per-request object, not as the call's reply. ask subscribes to that request path, sends the
 * call, then takes an answer already stored in m_responses. Otherwise it waits on a CancelToken
 * listed in m_waiting until responded or portalGone wakes it. choiceOf turns the raw code and
 * results into a Choice.
 */
#include "platform/FileChooserPortal.h"

#include "platform/CancelToken.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>

#include <utility>

// Marshals a rule as the D-Bus struct (us), and a Filter as (sa(us)), the shapes the portal's
// filter options use.
QDBusArgument &operator<<(QDBusArgument &argument, const FileChooserPortal::FilterRule &rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FileChooserPortal::FilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const FileChooserPortal::Filter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FileChooserPortal::Filter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

FileChooserPortal::FileChooserPortal(QObject *parent)
    : FileChooserPortal(QDBusConnection::sessionBus(), parent)
{
}

FileChooserPortal::FileChooserPortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_watcher(service, bus, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &FileChooserPortal::portalGone);
    // The types are registered here so that options maps holding them can be marshalled in a later
    // call.
    qDBusRegisterMetaType<FilterRule>();
    qDBusRegisterMetaType<QList<FilterRule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
}

QCoro::Task<FileChooserPortal::Choice> FileChooserPortal::saveFile(Request request)
{
    return ask(QStringLiteral("SaveFile"), std::move(request));
}

QCoro::Task<FileChooserPortal::Choice> FileChooserPortal::openFile(Request request)
{
    return ask(QStringLiteral("OpenFile"), std::move(request));
}

QVariantMap FileChooserPortal::options(const Request &request, bool saving)
{
    QVariantMap options;
    if (!request.folder.isEmpty()) {
        // A byte string ending in NUL, as file names are on the desktop.
        QByteArray folder = QFile::encodeName(request.folder);
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }
    if (saving && !request.fileName.isEmpty())
        options.insert(QStringLiteral("current_name"), request.fileName);
    // Each pattern becomes a glob rule (kind 0), and the one filter is sent both as the list and
    // as the current filter.
    if (!request.filterName.isEmpty()) {
        Filter filter{request.filterName, {}};
        for (const QString &pattern : request.filterPatterns)
            filter.rules.append({0, pattern});
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<Filter>{filter}));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    }
    if (!request.acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    return options;
}

QCoro::Task<FileChooserPortal::Choice> FileChooserPortal::ask(QString method, Request request)
{
    // Without a bus there is no portal to ask, and the default Choice is Unavailable.
    if (!m_bus.isConnected())
        co_return Choice{};
    // The coroutine may resume after this object is destroyed; self is then null, and each resume
    // checks it before touching members.
    QPointer<FileChooserPortal> self(this);

    // The request's object path follows from our bus name and the token; listening there before calling
    // catches an answer that comes before the call's reply.
    const QString token = QStringLiteral("zeduzizuz%1").arg(++m_requests);
    // E.g. the unique name ":1.42" becomes "1_42", giving the path .../request/1_42/ followed by
    // the token.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    if (!follow(expected))
        co_return Choice{};

    QVariantMap options = FileChooserPortal::options(request, method == QLatin1String("SaveFile"));
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // The empty first argument is the parent window identifier, left unset.
    call << QString() << request.title << options;
    QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return Choice{};
    // A D-Bus error, or a reply without an object path, means there is no request to follow: the
    // subscription is dropped and the caller gets Unavailable.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || reply.arguments().constFirst().metaType() != QMetaType::fromType<QDBusObjectPath>()) {
        forget(expected);
        co_return Choice{};
    }

    // An older portal names the request its own way.
    const QString handle = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (handle != expected) {
        forget(expected);
        if (!follow(handle))
            co_return Choice{};
    }
    if (!m_responses.contains(handle)) {
        // One-shot: an answer and the portal's leaving may both come before this resumes, and a waiting
        // coroutine must be woken once only.
        CancelToken arrived;
        // The token lives in this coroutine frame, and m_waiting points at it only while the
        // coroutine is suspended.
        m_waiting.insert(handle, &arrived);
        co_await qCoro(&arrived, &CancelToken::cancelled);
        if (!self)
            co_return Choice{};
        m_waiting.remove(handle);
    }
    // take removes the stored answer, and forget then ends the signal subscription for this path.
    const Response response = m_responses.take(handle);
    forget(handle);
    co_return choiceOf(response);
}

bool FileChooserPortal::follow(const QString &handle)
{
    // Listens on the request path from any sender; responded also receives the message so it can
    // tell which request the answer belongs to.
    return m_bus.connect(QString(), handle, requestInterface, QStringLiteral("Response"), this,
                         SLOT(responded(uint, QVariantMap, QDBusMessage)));
}

void FileChooserPortal::forget(const QString &handle)
{
    m_bus.disconnect(QString(), handle, requestInterface, QStringLiteral("Response"), this,
                     SLOT(responded(uint, QVariantMap, QDBusMessage)));
    m_responses.remove(handle);
}

void FileChooserPortal::responded(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    // An answer for a path nobody is waiting on yet stays stored until ask takes it.
    m_responses.insert(message.path(), Response{response, results});
    if (CancelToken *arrived = m_waiting.value(message.path()))
        arrived->cancel();
}

void FileChooserPortal::portalGone()
{
    // Each waiting request without an answer gets a default Response, whose code 2 choiceOf reads
    // as Unavailable, and then every waiter is woken.
    for (auto waiting = m_waiting.cbegin(); waiting != m_waiting.cend(); ++waiting) {
        if (!m_responses.contains(waiting.key()))
            m_responses.insert(waiting.key(), Response{});
        waiting.value()->cancel();
    }
}

FileChooserPortal::Choice FileChooserPortal::choiceOf(const Response &response)
{
    // 1: the user cancelled; anything else but success: the chooser could not be shown.
    if (response.code == 1)
        return {Choice::Cancelled, {}};
    if (response.code != 0)
        return {};
    const QStringList uris = response.results.value(QStringLiteral("uris")).toStringList();
    // Only the first URI is used. With none, value(0) gives an empty string, which makes an
    // invalid URL that is not a local file and so counts as Cancelled.
    const QUrl file(uris.value(0), QUrl::StrictMode);
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return {Choice::Cancelled, {}};
    return {Choice::Chosen, file};
}
