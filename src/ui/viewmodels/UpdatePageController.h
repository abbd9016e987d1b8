#pragma once

#include "updater/UpdateStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

// The update page over the update store: `UpdatePageController { updates: App.updates }`. The store's
// operations are tasks; the page starts them and does not wait, and leaving the page stops neither.
class UpdatePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UpdateStore *updates READ updates WRITE setUpdates NOTIFY updatesChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString checkText READ checkText NOTIFY stateChanged)
    Q_PROPERTY(QString updateText READ updateText NOTIFY stateChanged)
    // The store's status line.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY stateChanged)
    // The update button shows while a release is offered and acts unless an update runs.
    Q_PROPERTY(bool showsUpdate READ showsUpdate NOTIFY stateChanged)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY stateChanged)

public:
    explicit UpdatePageController(QObject *parent = nullptr);

    static QString versionText();
    static QString checkText(bool checking);
    static QString updateText(bool downloading, const QString &version);

    UpdateStore *updates() const { return m_updates; }
    void setUpdates(UpdateStore *updates);
    QString checkText() const;
    QString updateText() const;
    QString message() const;
    bool canCheck() const;
    bool showsUpdate() const;
    bool canUpdate() const;

    Q_INVOKABLE void check();
    Q_INVOKABLE void downloadLatest();

signals:
    void updatesChanged();
    void stateChanged();

private:
    QPointer<UpdateStore> m_updates;
    QList<QMetaObject::Connection> m_connections;
};
