/*
 * Builds the contributors address from the origin and the repository, then fetches it with a free
 * coroutine, so a request in flight holds only the Http session and its own address, not the
 * reader.
 */
#include "ui/ContributorsReader.h"

#include "platform/Http.h"

#include <QUrl>

#include <utility>

const QByteArray ContributorsReader::userAgent = QByteArrayLiteral("ZeduZizuz Linux");

namespace {

// Any status other than 200, or a body that listFromJson cannot read, gives an empty list.
QCoro::Task<QList<GitHubContributor>> fetch(Http *http, QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    request.userAgent = ContributorsReader::userAgent;
    // One page of short contributor records.
    request.maxBodyBytes = qint64(1) << 20;
    auto sending = http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        co_return QList<GitHubContributor>();
    co_return GitHubContributor::listFromJson(response.body).value_or(QList<GitHubContributor>());
}

QCoro::Task<QList<GitHubContributor>> none()
{
    co_return QList<GitHubContributor>();
}

} // namespace

ContributorsReader::ContributorsReader(Http &http, QString origin, QString repository, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_origin(std::move(origin))
    , m_repository(std::move(repository))
{
}

QCoro::Task<QList<GitHubContributor>> ContributorsReader::read() const
{
    if (!configured())
        return none();
    // With repository "owner/name", the address is the origin followed by
    // "/repos/owner/name/contributors?per_page=100".
    return fetch(&m_http, QUrl(m_origin + QStringLiteral("/repos/") + m_repository
                               + QStringLiteral("/contributors?per_page=100")));
}
