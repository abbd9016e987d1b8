#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

class CancelToken;

// The desktop's own file chooser, reached through the desktop portal (org.freedesktop.portal.FileChooser
// on the session bus). A desktop without a portal, or whose portal cannot show a chooser, answers
// `Unavailable`, and the caller shows a dialog of its own.
class FileChooserPortal : public QObject
{
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.FileChooser");
    static inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

    struct Request
    {
        QString title;
        // An absolute folder to start in; empty: the chooser's own choice.
        QString folder;
        // The name a save chooser proposes.
        QString fileName;
        // The one filter offered, e.g. "Archivos JSON" with {"*.json"}; no name: no filter.
        QString filterName;
        QStringList filterPatterns;
        QString acceptLabel;
    };

    // A filter as the portal takes it: a name and its rules, each a glob (0) or a MIME type (1).
    struct FilterRule
    {
        uint kind = 0;
        QString pattern;
    };
    struct Filter
    {
        QString name;
        QList<FilterRule> rules;
    };

    struct Choice
    {
        enum Outcome { Chosen, Cancelled, Unavailable };
        Outcome outcome = Unavailable;
        // A local file when Chosen.
        QUrl file;
    };

    explicit FileChooserPortal(QObject *parent = nullptr); // on the session bus
    explicit FileChooserPortal(const QDBusConnection &bus, QObject *parent = nullptr);

    QCoro::Task<Choice> saveFile(Request request);
    QCoro::Task<Choice> openFile(Request request);

    // The options a request is sent with, apart from its handle token.
    static QVariantMap options(const Request &request, bool saving);


private slots:
    void responded(uint response, const QVariantMap &results, const QDBusMessage &message);
    void portalGone();

private:
    struct Response
    {
        uint code = 2;
        QVariantMap results;
    };

    QCoro::Task<Choice> ask(QString method, Request request);
    bool follow(const QString &handle);
    void forget(const QString &handle);
    static Choice choiceOf(const Response &response);

    QDBusConnection m_bus;
    quint64 m_requests = 0;
    // Answers by request object path, kept until their caller takes them: one may come before the call's
    // own reply.
    QHash<QString, Response> m_responses;
    // Requests waiting for their answer; a portal that leaves the bus never gives it.
    // The requests awaiting their answer, each with the switch that wakes it.
    QHash<QString, CancelToken *> m_waiting;
    QDBusServiceWatcher m_watcher;
};

Q_DECLARE_METATYPE(FileChooserPortal::FilterRule)
Q_DECLARE_METATYPE(FileChooserPortal::Filter)

QDBusArgument &operator<<(QDBusArgument &argument, const FileChooserPortal::FilterRule &rule);
const QDBusArgument &operator>>(const QDBusArgument &argument, FileChooserPortal::FilterRule &rule);
QDBusArgument &operator<<(QDBusArgument &argument, const FileChooserPortal::Filter &filter);
const QDBusArgument &operator>>(const QDBusArgument &argument, FileChooserPortal::Filter &filter);
