#pragma once

#include "catalog/CatalogSearch.h"

#include <QList>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>

// A catalog whose requests stay open until the test answers them, in any order. A request whose token
// flips ends at once without an answer, as an aborted HTTP request does, unless the test turns that off
// to stand for an answer that was already on its way.
class FakeCatalogSearch : public CatalogSearch
{
    Q_OBJECT
public:
    enum class Kind { Songs, Artists };

    struct Request
    {
        Kind kind;
        QString query;
        std::shared_ptr<CancelToken> cancel;
        bool ended = false;
    };

    QCoro::Task<QList<Track>> search(QString query, std::shared_ptr<CancelToken> cancel) override;
    QCoro::Task<QList<ArtistSuggestion>> artistSuggestions(QString query,
                                                           std::shared_ptr<CancelToken> cancel) override;

    void setHonoursCancel(bool honours) { m_honoursCancel = honours; }

    const QList<Request> &requests() const { return m_requests; }
    // The requests of one kind, as (index into requests(), query).
    QList<int> requestsOf(Kind kind) const;
    // The oldest request of that kind and text still open; -1 when none is.
    int openRequest(Kind kind, const QString &query) const;
    int openCount() const;

    // Ends request `index` with that list, or with a failure when none is given.
    void answerSongs(int index, std::optional<QList<Track>> songs);
    void answerArtists(int index, std::optional<QList<ArtistSuggestion>> artists);

private:
    struct Outcome
    {
        std::optional<QList<Track>> songs;
        std::optional<QList<ArtistSuggestion>> artists;
    };

    // Resumes the request's task at once, inside the call that ended it, so that a test sees the effect
    // as soon as it answers.
    struct OutcomeAwaiter
    {
        FakeCatalogSearch *fake;
        int index;
        bool await_ready() const { return fake->m_outcomes.at(index).has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { fake->m_waiters[index] = handle; }
        Outcome await_resume() const { return *fake->m_outcomes.at(index); }
    };

    int open(Kind kind, QString query, std::shared_ptr<CancelToken> cancel);
    void end(int index, Outcome outcome);

    bool m_honoursCancel = true;
    QList<Request> m_requests;
    QList<std::optional<Outcome>> m_outcomes;
    QList<std::coroutine_handle<>> m_waiters;
};
