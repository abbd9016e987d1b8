/*
 * Backs the about page. It fetches contributors through the reader, shapes them for QML, and opens
 * profile addresses. Each fetch carries a generation number, and reload() increments it. Only the
 * task whose number is still current writes the list.
 */
#include "ui/viewmodels/AboutController.h"

#include "platform/AppVersion.h"
#include "ui/viewmodels/CountLabel.h"

#include <QDesktopServices>
#include <QVariantMap>

#include <utility>

AboutController::AboutController(QObject *parent)
    : AboutController(Sources{}, parent)
{
}

AboutController::AboutController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_openUrl(std::move(sources.openUrl))
    , m_reader(sources.reader)
{
}

QString AboutController::countText(qint64 count)
{
    return CountLabel(count, QStringLiteral("contribución"), QStringLiteral("contribuciones"));
}

bool AboutController::isWebAddress(const QUrl &url)
{
    // The scheme is lower-cased, so "HTTPS" passes. An address without a host, such as "http:foo",
    // is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString AboutController::versionText()
{
    return QStringLiteral("Versión ") + AppVersion();
}

void AboutController::setReader(ContributorsReader *reader)
{
    if (reader == m_reader)
        return;
    m_reader = reader;
    emit readerChanged();
    // Before componentComplete, the first fetch is left to it, so setting the reader while QML
    // builds the page asks only once.
    if (m_complete)
        reload();
}

bool AboutController::listsContributors() const
{
    return m_reader && m_reader->configured();
}

QVariantList AboutController::contributorList() const
{
    QVariantList list;
    for (const GitHubContributor &contributor : m_contributors) {
        // Only the avatar is filtered here. The profile address is passed as is, and openProfile
        // checks it when it is used.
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
    // An injected opener takes the place of the desktop's handler.
    return m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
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
    if (m_reader && m_reader->configured()) {
        auto reading = m_reader->read();
        found = co_await std::move(reading);
        // The object may be gone, or a newer fetch started, while waiting; either way this result
        // is dropped. Without a configured reader nothing is awaited, and the empty list is
        // written at once.
        if (!self || generation != self->m_generation)
            co_return;
    }
    self->m_contributors = std::move(found);
    emit self->contributorsChanged();
    // loading only goes from true to false, on the first write. Later reloads keep the old list
    // showing without the spinner.
    if (self->m_loading) {
        self->m_loading = false;
        emit self->loadingChanged();
    }
    emit self->loaded();
}
