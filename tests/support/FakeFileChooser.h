#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop portal's file chooser on a test's bus: it records each request and answers it as told,
// through the request object's Response signal, the way the real portal does.
class FakeFileChooser : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    struct Call
    {
        QString method;
        QString parentWindow;
        QString title;
        QVariantMap options;
        QString handle;
    };

    // Registers the portal's name and object on `bus`; check registered().
    explicit FakeFileChooser(const QDBusConnection &bus);
    ~FakeFileChooser() override;

    bool registered() const { return m_registered; }

    // How the next requests are answered: the response code (0 chosen, 1 cancelled, 2 failed) and files.
    uint response = 0;
    QStringList uris;
    // The Response signal goes out before the call's reply, as a fast portal may do.
    bool answerBeforeReply = false;
    // The request gets a path of the portal's own choosing, not the one the token gives; the caller can
    // listen there only once it has the reply, so hold the answer until then.
    bool ownHandle = false;
    // The call fails, as on a portal without a file chooser.
    bool refuse = false;
    // Requests wait for answerHeld().
    bool hold = false;

    QList<Call> calls;

    void answerHeld();

public slots:
    QDBusObjectPath SaveFile(const QString &parentWindow, const QString &title, const QVariantMap &options);
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options);

private:
    QDBusObjectPath request(const QString &method, const QString &parentWindow, const QString &title,
                            const QVariantMap &options);
    void answer(const QString &handle);

    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_held;
};
