#pragma once

#include "app/ZeduZizuzApp.h"
#include "ui/models/GitHubContributor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <functional>

class Http;

// The about page: `AboutController { app: App }`. Fetches the configured repository's contributors when the
// page is complete (no repository configured: no request, an empty list) and opens their profiles. A reply
// that arrives after the page is gone writes nothing.
class AboutController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // [{ id, login, avatarURL (empty unless http or https), profileURL, countText }] in the service's order.
    Q_PROPERTY(QVariantList contributors READ contributorList NOTIFY contributorsChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    struct Sources
    {
        Http *http = nullptr;
        QString origin;
        // "owner/name"; empty: nothing is asked.
        QString repository;
        UrlOpener openUrl;
    };

    static const QByteArray userAgent;

    explicit AboutController(QObject *parent = nullptr);
    explicit AboutController(Sources sources, QObject *parent = nullptr);

    // `count` as a plain decimal number and " contribuciones".
    static QString countText(qint64 count);
    // Only addresses of the web may leave the program for the desktop's handlers.
    static bool isWebAddress(const QUrl &url);
    static QString versionText();

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);
    bool loading() const { return m_loading; }
    const QList<GitHubContributor> &contributors() const { return m_contributors; }
    QVariantList contributorList() const;

    // Opens a profile address with the desktop's browser; anything but http and https is refused.
    Q_INVOKABLE bool openProfile(const QUrl &url);
    // Fetches again; the shown list stays until the answer replaces it.
    Q_INVOKABLE void reload();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appChanged();
    void loadingChanged();
    void contributorsChanged();
    // A fetch wrote its result.
    void loaded();

private:
    QCoro::Task<> load(quint64 generation);

    Sources m_sources;
    QPointer<ZeduZizuzApp> m_app;
    bool m_complete = false;
    quint64 m_generation = 0;
    bool m_loading = true;
    QList<GitHubContributor> m_contributors;
};
