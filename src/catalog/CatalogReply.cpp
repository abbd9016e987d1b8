#include "catalog/CatalogReply.h"

#include "catalog/YouTubeMusicCatalog.h"

CatalogReply::CatalogReply(QString query, std::shared_ptr<CancelToken> cancel)
    : m_query(std::move(query))
    , m_cancel(std::move(cancel))
{
}

std::shared_ptr<CatalogReply> CatalogReply::send(Http &http, const QString &origin, QString query,
                                                 std::shared_ptr<CancelToken> cancel)
{
    auto reply = std::make_shared<CatalogReply>(std::move(query), std::move(cancel));
    // Not awaited: the request's own task keeps the reply until the answer is in.
    run(reply, &http, origin);
    return reply;
}

bool CatalogReply::answers(const QString &query, const std::shared_ptr<CancelToken> &cancel) const
{
    return m_query == query && m_cancel == cancel;
}

QCoro::Task<> CatalogReply::run(std::shared_ptr<CatalogReply> reply, Http *http, QString origin)
{
    try {
        const YouTubeMusicCatalog catalog(*http, std::move(origin));
        auto searching = catalog.search(reply->m_query, reply->m_cancel);
        reply->m_rows = co_await std::move(searching);
    } catch (...) {
        reply->m_failure = std::current_exception();
    }
    reply->m_done = true;
    const QList<std::coroutine_handle<>> readers = std::exchange(reply->m_readers, {});
    for (const std::coroutine_handle<> reader : readers)
        reader.resume();
}

QCoro::Task<QList<YouTubeMusicItem>> CatalogReply::rows(std::shared_ptr<CatalogReply> reply)
{
    co_await Arrival{reply.get()};
    if (reply->m_failure)
        std::rethrow_exception(reply->m_failure);
    // A copy of its own: QCoro moves from a non-const lvalue handed to co_return, which would empty the
    // rows for the next reader.
    QList<YouTubeMusicItem> rows = reply->m_rows;
    co_return rows;
}
