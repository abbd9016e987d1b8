/*
 * Stands in for the catalog search in UI tests by keeping three lists indexed alike: each request,
 * its outcome once it has ended, and the coroutine suspended on it. search() and
 * artistSuggestions() open a request and suspend until answerSongs(), answerArtists() or a flipped
 * cancel token ends it. end() then resumes the waiting task inside that same call. An outcome
 * without the expected list surfaces to the caller as an OperationCanceledError transport error.
 */
#include "FakeCatalogSearch.h"

#include "catalog/TransportError.h"
#include "platform/CancelToken.h"


QCoro::Task<QList<Track>> FakeCatalogSearch::search(QString query, std::shared_ptr<CancelToken> cancel)
{
    const int index = open(Kind::Songs, std::move(query), std::move(cancel));
    // The awaiter suspends only while no outcome is stored for this index; if one is already
    // there, the task goes straight on.
    const Outcome outcome = co_await OutcomeAwaiter{this, index};
    // Both a cancelled request, whose outcome is empty, and an answer given as nullopt end up in
    // this throw.
    if (!outcome.songs)
        throw TransportError(QNetworkReply::OperationCanceledError);
    co_return *outcome.songs;
}

QCoro::Task<QList<ArtistSuggestion>> FakeCatalogSearch::artistSuggestions(QString query,
                                                                          std::shared_ptr<CancelToken> cancel)
{
    const int index = open(Kind::Artists, std::move(query), std::move(cancel));
    const Outcome outcome = co_await OutcomeAwaiter{this, index};
    if (!outcome.artists)
        throw TransportError(QNetworkReply::OperationCanceledError);
    co_return *outcome.artists;
}

QList<int> FakeCatalogSearch::requestsOf(Kind kind) const
{
    QList<int> indexes;
    for (int i = 0; i < m_requests.size(); ++i) {
        if (m_requests.at(i).kind == kind)
            indexes.append(i);
    }
    return indexes;
}

int FakeCatalogSearch::openRequest(Kind kind, const QString &query) const
{
    for (int i = 0; i < m_requests.size(); ++i) {
        const Request &request = m_requests.at(i);
        // The scan starts at index 0, so the oldest open match wins over later requests with the
        // same kind and text.
        if (request.kind == kind && request.query == query && !request.ended)
            return i;
    }
    return -1;
}

int FakeCatalogSearch::openCount() const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [](const Request &r) { return !r.ended; }));
}

void FakeCatalogSearch::answerSongs(int index, std::optional<QList<Track>> songs)
{
    end(index, {std::move(songs), std::nullopt});
}

void FakeCatalogSearch::answerArtists(int index, std::optional<QList<ArtistSuggestion>> artists)
{
    end(index, {std::nullopt, std::move(artists)});
}

int FakeCatalogSearch::open(Kind kind, QString query, std::shared_ptr<CancelToken> cancel)
{
    const int index = int(m_requests.size());
    m_requests.append({kind, std::move(query), cancel, false});
    m_outcomes.append(std::nullopt);
    m_waiters.append(nullptr);
    if (cancel && m_honoursCancel) {
        // The lambda captures the index, so a flip of this token ends exactly this request with an
        // empty outcome.
        connect(cancel.get(), &CancelToken::cancelled, this, [this, index] { end(index, {}); });
    }
    return index;
}

void FakeCatalogSearch::end(int index, Outcome outcome)
{
    // Out-of-range indexes and second endings do nothing, so an answer that arrives after a cancel
    // is dropped.
    if (index < 0 || index >= m_requests.size() || m_requests.at(index).ended)
        return;
    m_requests[index].ended = true;
    m_outcomes[index] = std::move(outcome);
    // exchange clears the slot before resuming; when the task never suspended, the slot is null
    // and nothing is resumed.
    if (const std::coroutine_handle<> waiter = std::exchange(m_waiters[index], nullptr))
        waiter.resume();
}
