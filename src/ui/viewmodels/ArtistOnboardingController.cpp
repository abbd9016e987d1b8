/*
 * Drives the first-run artist picker. Searches run as coroutines numbered by m_generation:
 * setQuery, setCatalog and componentComplete each start one. A search that finds a newer number
 * after a wait stops without touching the grid or loading. Typed text waits for the debounce to
 * settle, while an empty query searches startQuery at once. Choices live in m_selected, apart from
 * the grid, and save() hands them to the account store through runSave.
 */
#include "ui/viewmodels/ArtistOnboardingController.h"

#include "account/AccountStore.h"
#include "catalog/CatalogSearch.h"
#include "ui/viewmodels/SearchOrEmpty.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

const QString ArtistOnboardingController::startQuery = QStringLiteral("Música México artistas populares");
const QString ArtistOnboardingController::saveFailedMessage = QStringLiteral("No se pudieron guardar los artistas.");

namespace {

// A search that gives no result reaches the grid as an empty list, so callers only ever handle
// lists.
QCoro::Task<QList<ArtistSuggestion>> suggestionsOrNothing(ArtistOnboardingController::Suggestions suggestions, QString text)
{
    auto searching = searchOrEmpty(suggestions(std::move(text)), QStringLiteral("Artist onboarding search"));
    const std::optional<QList<ArtistSuggestion>> found = co_await std::move(searching);
    co_return found.value_or(QList<ArtistSuggestion>());
}

} // namespace

ArtistOnboardingController::ArtistOnboardingController(QObject *parent)
    : ArtistOnboardingController(Sources{}, parent)
{
}

// m_debounce is built from m_sources.clock. This works because m_sources is declared before
// m_debounce and is initialised first.
ArtistOnboardingController::ArtistOnboardingController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_debounce(m_sources.clock)
{
}

CatalogSearch *ArtistOnboardingController::catalog() const
{
    return m_catalog;
}

AccountStore *ArtistOnboardingController::account() const
{
    return m_account;
}

void ArtistOnboardingController::setCatalog(CatalogSearch *catalog)
{
    if (catalog == m_catalog)
        return;
    m_catalog = catalog;
    // Cleared first, so a null catalog leaves no search function and later searches return early.
    m_sources.suggestions = nullptr;
    // The views' catalog outlives every screen; its tasks do not need it once started.
    if (catalog)
        m_sources.suggestions = [catalog](QString text) { return catalog->artistSuggestions(std::move(text), {}); };
    emit catalogChanged();
    // Before componentComplete, the first search is left to it.
    if (m_complete)
        startSearch();
}

void ArtistOnboardingController::setAccount(AccountStore *account)
{
    if (account == m_account)
        return;
    m_account = account;
    // Without an account, save() does nothing, since it requires this function.
    m_sources.completeOnboarding = nullptr;
    // The account store outlives every screen and owns the save.
    if (account)
        m_sources.completeOnboarding = [account](QList<ArtistSuggestion> artists) {
            return account->completeOnboarding(std::move(artists));
        };
    emit accountChanged();
}

void ArtistOnboardingController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    if (m_complete)
        startSearch();
}

QVariantList ArtistOnboardingController::artistList() const
{
    QVariantList list;
    for (const ArtistSuggestion &artist : m_artists) {
        // An artist without a picture gets an empty artworkURL string.
        list.append(QVariantMap{{QStringLiteral("id"), artist.id},
                                {QStringLiteral("name"), artist.name},
                                {QStringLiteral("artworkURL"), artist.artworkURL.value_or(QUrl()).toString()}});
    }
    return list;
}

QStringList ArtistOnboardingController::selectedIDs() const
{
    QStringList ids;
    for (const ArtistSuggestion &artist : m_selected)
        ids.append(artist.id);
    return ids;
}

QString ArtistOnboardingController::continueText() const
{
    return m_saving ? QStringLiteral("Guardando…") : QStringLiteral("Continuar");
}

void ArtistOnboardingController::toggle(const QString &id)
{
    const auto chosen = std::find_if(m_selected.begin(), m_selected.end(),
                                     [&id](const ArtistSuggestion &s) { return s.id == id; });
    // Un-choosing looks only at m_selected, so an artist chosen in an earlier search can be
    // dropped even when the grid no longer shows it.
    if (chosen != m_selected.end()) {
        m_selected.erase(chosen);
    } else {
        const auto shown = std::find_if(m_artists.cbegin(), m_artists.cend(),
                                        [&id](const ArtistSuggestion &s) { return s.id == id; });
        // Only artists in the current grid can be chosen. With eight already chosen, the call
        // returns before emitting any signal.
        if (shown == m_artists.cend() || m_selected.size() >= maximumSelection)
            return;
        m_selected.append(*shown);
    }
    emit selectionChanged();
    emit canContinueChanged();
}

void ArtistOnboardingController::save()
{
    // canContinue is false while saving, so a second press during a save starts nothing.
    if (!canContinue() || !m_sources.completeOnboarding)
        return;
    runSave(m_selected);
}

void ArtistOnboardingController::componentComplete()
{
    m_complete = true;
    startSearch();
}

void ArtistOnboardingController::startSearch()
{
    search(++m_generation);
}

QCoro::Task<> ArtistOnboardingController::search(quint64 generation)
{
    QPointer<ArtistOnboardingController> self(this);
    const QString trimmed = m_query.trimmed();
    // Only typed text waits for the pause. An empty or all-space query goes straight to startQuery
    // with no suspension.
    if (!trimmed.isEmpty()) {
        auto waiting = m_debounce.settle();
        co_await std::move(waiting);
        if (!self || generation != self->m_generation)
            co_return;
    }
    // With no catalog, nothing is searched and loading keeps its value.
    if (!m_sources.suggestions)
        co_return;
    setLoading(true);
    auto searching = suggestionsOrNothing(m_sources.suggestions, trimmed.isEmpty() ? startQuery : trimmed);
    QList<ArtistSuggestion> found = co_await std::move(searching);
    // A newer query owns the grid and the spinner now.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_artists = std::move(found);
    emit self->artistsChanged();
    self->setLoading(false);
    emit self->searched();
}

QCoro::Task<> ArtistOnboardingController::runSave(QList<ArtistSuggestion> artists)
{
    QPointer<ArtistOnboardingController> self(this);
    // Setting saving also turns canContinue off and continueText to "Guardando…".
    setSaving(true);
    setMessage(QString());
    auto saving = m_sources.completeOnboarding(std::move(artists));
    const bool ok = co_await std::move(saving);
    // Nothing is written if the controller was destroyed while saving.
    if (!self)
        co_return;
    if (!ok) {
        self->setMessage(saveFailedMessage);
        self->setSaving(false);
        co_return;
    }
    emit self->completed();
    // A slot on completed may destroy the controller, so the pointer is checked again.
    if (self)
        self->setSaving(false);
}

void ArtistOnboardingController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ArtistOnboardingController::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
    // canContinue reads m_saving, so its signal goes out here too.
    emit canContinueChanged();
}

void ArtistOnboardingController::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}
