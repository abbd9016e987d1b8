#pragma once

#include "ui/ContributorsReader.h"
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

// The about page: `AboutController { reader: Views.contributors }`. Fetches the contributors when the page is
// complete (no repository configured: no request, an empty list) and opens their profiles. A reply that
// arrives after the page is gone writes nothing.
class AboutController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ContributorsReader *reader READ reader WRITE setReader NOTIFY readerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Whether there is a repository whose contributors are asked for: without one the page has no list to show.
    Q_PROPERTY(bool listsContributors READ listsContributors NOTIFY readerChanged)
    // [{ id, login, avatarURL (empty unless http or https), profileURL, countText }] in the service's order.
    Q_PROPERTY(QVariantList contributors READ contributorList NOTIFY contributorsChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    struct Sources
    {
        ContributorsReader *reader = nullptr;
        // Empty: the desktop's handler.
        UrlOpener openUrl;
    };

    explicit AboutController(QObject *parent = nullptr);
    explicit AboutController(Sources sources, QObject *parent = nullptr);

    // `count` as a plain decimal number and " contribuciones".
    static QString countText(qint64 count);
    // Only addresses of the web may leave the program for the desktop's handlers.
    static bool isWebAddress(const QUrl &url);
    static QString versionText();

    ContributorsReader *reader() const { return m_reader; }
    void setReader(ContributorsReader *reader);
    bool loading() const { return m_loading; }
    bool listsContributors() const;
    const QList<GitHubContributor> &contributors() const { return m_contributors; }
    QVariantList contributorList() const;

    // Opens a profile address with the desktop's browser; anything but http and https is refused.
    Q_INVOKABLE bool openProfile(const QUrl &url);
    // Fetches again; the shown list stays until the answer replaces it.
    Q_INVOKABLE void reload();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void readerChanged();
    void loadingChanged();
    void contributorsChanged();
    // A fetch wrote its result.
    void loaded();

private:
    QCoro::Task<> load(quint64 generation);

    UrlOpener m_openUrl;
    QPointer<ContributorsReader> m_reader;
    bool m_complete = false;
    quint64 m_generation = 0;
    bool m_loading = true;
    QList<GitHubContributor> m_contributors;
};
