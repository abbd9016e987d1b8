#include "ui/viewmodels/AboutController.h"

#include "platform/AppVersion.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"
#include "ui/viewmodels/CountLabel.h"

#include <QDesktopServices>
#include <QVariantMap>

#include <utility>

const QByteArray AboutController::userAgent = QByteArrayLiteral("ZeduZizuz Linux");

namespace {

// The list of a 200 reply; any other status, no reply or an undecodable body: none.
QCoro::Task<QList<GitHubContributor>> fetchContributors(Http *http, QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    request.userAgent = AboutController::userAgent;
    auto sending = http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        co_return QList<GitHubContributor>();
    co_return GitHubContributor::listFromJson(response.body).value_or(QList<GitHubContributor>());
}

} // namespace

AboutController::AboutController(QObject *parent)
    : AboutController(Sources{}, parent)
{
}

AboutController::AboutController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

QString AboutController::countText(qint64 count)
{
    return CountLabel(count, QStringLiteral("contribución"), QStringLiteral("contribuciones"));
}

bool AboutController::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString AboutController::versionText()
{
    return QStringLiteral("Versión ") + AppVersion();
}

void AboutController::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    m_app = app;
    m_sources = {};
    if (app) {
        m_sources.http = &app->http();
        m_sources.origin = app->serviceConfig().contributorsOrigin;
        m_sources.repository = app->serviceConfig().contributorsRepository;
    }
    emit appChanged();
    if (m_complete)
        reload();
}

QVariantList AboutController::contributorList() const
{
    QVariantList list;
    for (const GitHubContributor &contributor : m_contributors) {
        list.append(QVariantMap{
            {QStringLiteral("id"), contributor.id},
            {QStringLiteral("login"), contributor.login},
            {QStringLiteral("avatarURL"), isWebAddress(contributor.avatarURL) ? contributor.avatarURL.toString() : QString()},
            {QStringLiteral("profileURL"), contributor.profileURL.toString()},
            {QStringLiteral("countText"), countText(contributor.contributions)},
        });
    }
    return list;
}

bool AboutController::openProfile(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return m_sources.openUrl ? m_sources.openUrl(url) : QDesktopServices::openUrl(url);
}

void AboutController::reload()
{
    load(++m_generation);
}

void AboutController::componentComplete()
{
    m_complete = true;
    reload();
}

QCoro::Task<> AboutController::load(quint64 generation)
{
    QPointer<AboutController> self(this);
    QList<GitHubContributor> found;
    if (m_sources.http && !m_sources.repository.isEmpty()) {
        const QUrl url(m_sources.origin + QStringLiteral("/repos/") + m_sources.repository
                       + QStringLiteral("/contributors?per_page=100"));
        auto fetching = fetchContributors(m_sources.http, url);
        found = co_await std::move(fetching);
        if (!self || generation != self->m_generation)
            co_return;
    }
    self->m_contributors = std::move(found);
    emit self->contributorsChanged();
    if (self->m_loading) {
        self->m_loading = false;
        emit self->loadingChanged();
    }
    emit self->loaded();
}
