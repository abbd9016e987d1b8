#pragma once

#include "catalog/YouTubeMusicItem.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

class CancelToken;
class Http;

// One catalog search whose answer any number of readers share: the request leaves once, and every
// reader gets its rows or its failure. The request runs to its end even when no reader is left.
class CatalogReply
{
public:
    // Sends the search for `query` to the catalog at `origin` at once. `cancel` as for the catalog's search.
    static std::shared_ptr<CatalogReply> send(Http &http, const QString &origin, QString query,
                                              std::shared_ptr<CancelToken> cancel);

    // Whether this is the search of that text under that token.
    bool answers(const QString &query, const std::shared_ptr<CancelToken> &cancel) const;

    // The rows once the answer is in; throws what the catalog search threw.
    static QCoro::Task<QList<YouTubeMusicItem>> rows(std::shared_ptr<CatalogReply> reply);

    CatalogReply(QString query, std::shared_ptr<CancelToken> cancel);

private:
    struct Arrival
    {
        CatalogReply *reply;
        bool await_ready() const { return reply->m_done; }
        void await_suspend(std::coroutine_handle<> reader) { reply->m_readers.append(reader); }
        void await_resume() const {}
    };

    static QCoro::Task<> run(std::shared_ptr<CatalogReply> reply, Http *http, QString origin);

    QString m_query;
    std::shared_ptr<CancelToken> m_cancel;
    bool m_done = false;
    QList<YouTubeMusicItem> m_rows;
    std::exception_ptr m_failure;
    QList<std::coroutine_handle<>> m_readers;
};
