/*
 * Drives the artist-onboarding view model through scripted sources. Each catalog search and each
 * save is a coroutine that stays suspended on a Gate until the test opens it, and the typing pause
 * waits on a ManualClock that the test advances by hand. Script::sources hands the model lambdas
 * that capture the Script by pointer, so the Script must outlive the model; this holds because
 * every test declares it first. Each test calls componentComplete to send the start search, then
 * answers gates by their index in the order the searches were recorded, and finishes with drain
 * before anything is destroyed.
 */
#include "ui/viewmodels/ArtistOnboardingController.h"

#include "ManualClock.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace {

// Something the model waits for; it resumes the waiter inside open().
struct Gate
{
    // The search text, kept so searchTexts can report what the model asked for, in the order it
    // asked.
    QString label;
    bool opened = false;
    // Set by a test before open() so that the resumed search throws instead of returning results.
    bool fails = false;
    // Holds at most one suspended coroutine: the last one that awaited this gate while it was
    // closed.
    std::coroutine_handle<> waiting;

    void open()
    {
        opened = true;
        // Clearing the handle before resuming means a second open() finds nothing to resume. drain
        // relies on this when it reopens gates that were already answered.
        if (const auto resuming = std::exchange(waiting, {}))
            resuming.resume();
    }
};

// An awaiter that finishes at once if the gate is already open, and otherwise parks the coroutine
// in the gate for open() to resume. It carries no value, so the task reads its result from the
// Script after it resumes.
struct Through
{
    Gate *gate;
    bool await_ready() const noexcept { return gate->opened; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiting = handle; }
    void await_resume() const noexcept {}
};

// For example, artist("UC1") gives the id UC1 and the name "Artista UC1", with the third field
// left empty.
ArtistSuggestion artist(const QString &id)
{
    return {id, QStringLiteral("Artista ") + id, std::nullopt};
}

// The catalog and the account's save, each answered only when the test says so, and the clock that the typing
// pause waits on.
struct Script
{
    // This is a shared pointer because sources() hands the same clock to the model.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QList<std::shared_ptr<Gate>> searches;
    // Keyed by gate address and filled by answer() just before it opens the gate. A gate opened
    // without an answer, as in drain, makes value() return an empty list.
    QHash<Gate *, QList<ArtistSuggestion>> results;
    // Every list the model sent to save, in call order, so a test can count which presses reached
    // the save.
    QList<QList<ArtistSuggestion>> saves;
    // Only the gate of the latest save; a later save replaces it.
    std::shared_ptr<Gate> pendingSave;
    // Read when the save resumes, not when it starts, so a test may set it after save() and before
    // opening the gate.
    bool saveResult = false;

    // The gate is appended before the coroutine suspends, so the search shows up in searches as
    // soon as the model calls it. The frame keeps its own shared_ptr, so the gate lives as long as
    // either the frame or the list holds it.
    QCoro::Task<QList<ArtistSuggestion>> search(QString text)
    {
        auto gate = std::make_shared<Gate>();
        gate->label = text;
        searches.append(gate);
        co_await Through{gate.get()};
        // The failure reaches the model as an exception thrown out of the awaited task.
        if (gate->fails)
            throw std::runtime_error("sin red");
        co_return results.value(gate.get());
    }

    QCoro::Task<bool> save(QList<ArtistSuggestion> artists)
    {
        saves.append(artists);
        pendingSave = std::make_shared<Gate>();
        // A local copy keeps this frame's own gate alive after a later save replaces pendingSave.
        const auto gate = pendingSave;
        co_await Through{gate.get()};
        co_return saveResult;
    }

    QStringList searchTexts() const
    {
        QStringList texts;
        for (const auto &gate : searches)
            texts.append(gate->label);
        return texts;
    }

    // The index counts searches from zero in the order they were started, so 0 is the start search
    // sent by componentComplete. Results are stored before open() because opening resumes the
    // coroutine right away, and it reads results immediately.
    void answer(int index, const QList<ArtistSuggestion> &found)
    {
        results.insert(searches.at(index).get(), found);
        searches.at(index)->open();
    }

    ArtistOnboardingController::Sources sources()
    {
        // The lambdas capture this, which ties the model's sources to this Script's lifetime.
        return {[this](QString text) { return search(std::move(text)); },
                [this](QList<ArtistSuggestion> artists) { return save(std::move(artists)); },
                clock};
    }

    // Lets every suspended task end, so none is left behind.
    void drain()
    {
        // Advancing first lets any pending typing pause expire and start its search, so the loop
        // below opens that gate too.
        clock->advance(ArtistOnboardingController::debounce);
        for (const auto &gate : std::as_const(searches))
            gate->open();
        if (pendingSave)
            pendingSave->open();
    }
};

QStringList ids(const QList<ArtistSuggestion> &artists)
{
    QStringList list;
    for (const auto &a : artists)
        list.append(a.id);
    return list;
}

// Numbered ids from a given start; for example, artists(1, 3) gives UC1, UC2 and UC3.
QList<ArtistSuggestion> artists(int from, int count)
{
    QList<ArtistSuggestion> list;
    for (int i = from; i < from + count; ++i)
        list.append(artist(QStringLiteral("UC%1").arg(i)));
    return list;
}

} // namespace

class tst_ArtistOnboardingController : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheStartSearchAtOnce();
    void spacesOnlySearchesTheStartTextAtOnce();
    void aBurstOfTypingSendsOneSearch();
    void aSupersededAnswerChangesNothing();
    void aFailedSearchEmptiesTheGrid();
    void selectionIsCappedAtEightAndSurvivesSearches();
    void aFailedSaveKeepsTheSelection();
    void aSuccessfulSaveCompletes();
};

void tst_ArtistOnboardingController::startsWithTheStartSearchAtOnce()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    // Before componentComplete the model already reports loading, and nothing can be continued.
    QVERIFY(model.loading());
    QVERIFY(!model.canContinue());
    model.componentComplete();
    // An empty list of waits shows that the start search skipped the typing pause.
    QVERIFY(script.clock->waits().isEmpty());
    QCOMPARE(script.searchTexts(), QStringList{QStringLiteral("Música México artistas populares")});
    // Opening the gate resumes the search synchronously, so the grid is filled by the next check
    // without running an event loop.
    script.answer(0, artists(1, 3));
    QVERIFY(!model.loading());
    QCOMPARE(ids(model.artists()), (QStringList{"UC1", "UC2", "UC3"}));
    QCOMPARE(model.artistList().size(), 3);
    script.drain();
}

void tst_ArtistOnboardingController::spacesOnlySearchesTheStartTextAtOnce()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    model.componentComplete();
    script.answer(0, {});
    // A query of only spaces counts as empty. The model goes straight back to the start text, with
    // no pause.
    model.setQuery(QStringLiteral("   "));
    QVERIFY(script.clock->waits().isEmpty());
    QCOMPARE(script.searchTexts().last(), ArtistOnboardingController::startQuery);
    script.drain();
}

void tst_ArtistOnboardingController::aBurstOfTypingSendsOneSearch()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    model.componentComplete();
    script.answer(0, {});
    model.setQuery(QStringLiteral("a"));
    model.setQuery(QStringLiteral("ab"));
    model.setQuery(QStringLiteral(" abc "));
    // Each of the three edits asks for its own 350 ms wait.
    QCOMPARE(script.clock->waits(), (QList<std::chrono::nanoseconds>(3, std::chrono::milliseconds(350))));
    script.clock->advance(ArtistOnboardingController::debounce);
    // After one pause only the last text goes out, trimmed from " abc " to "abc". The two earlier
    // waits lead to no search.
    QCOMPARE(script.searchTexts(), (QStringList{ArtistOnboardingController::startQuery, QStringLiteral("abc")}));
    script.drain();
}

void tst_ArtistOnboardingController::aSupersededAnswerChangesNothing()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    model.componentComplete();
    script.answer(0, artists(1, 2));
    model.setQuery(QStringLiteral("Sha"));
    script.clock->advance(ArtistOnboardingController::debounce);
    // Loading turns true as soon as the search for Sha is sent.
    QVERIFY(model.loading());
    model.setQuery(QStringLiteral("Shakira"));
    script.clock->advance(ArtistOnboardingController::debounce);
    QCOMPARE(script.searchTexts().mid(1), (QStringList{"Sha", "Shakira"}));

    QSignalSpy written(&model, &ArtistOnboardingController::artistsChanged);
    // The answer for Sha arrives after Shakira was sent. It emits no artistsChanged, loading stays
    // on, and the grid keeps the start results UC1 and UC2.
    script.answer(1, artists(10, 4));
    QCOMPARE(written.count(), 0);
    QVERIFY(model.loading());
    QCOMPARE(ids(model.artists()), (QStringList{"UC1", "UC2"}));

    script.answer(2, artists(20, 1));
    QVERIFY(!model.loading());
    QCOMPARE(ids(model.artists()), QStringList{"UC20"});
    script.drain();
}

void tst_ArtistOnboardingController::aFailedSearchEmptiesTheGrid()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    model.componentComplete();
    script.answer(0, artists(1, 2));
    model.setQuery(QStringLiteral("x"));
    script.clock->advance(ArtistOnboardingController::debounce);
    // The gate is marked as failing before it opens, so the resumed search throws.
    script.searches[1]->fails = true;
    script.searches[1]->open();
    QVERIFY(!model.loading());
    QVERIFY(model.artists().isEmpty());
    // A failed search shows no message; only the grid is emptied.
    QVERIFY(model.message().isEmpty());
    script.drain();
}

void tst_ArtistOnboardingController::selectionIsCappedAtEightAndSurvivesSearches()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    model.componentComplete();
    script.answer(0, artists(1, 10));
    // Choosing leaves the grid as it is (its cards, pictures and scroll position stay).
    QSignalSpy gridWrites(&model, &ArtistOnboardingController::artistsChanged);
    QSignalSpy choices(&model, &ArtistOnboardingController::selectionChanged);
    // Toggling UC1 through UC9 selects the first eight. The ninth is refused and emits no
    // selectionChanged, which is why exactly eight signals are expected.
    for (int i = 1; i <= 9; ++i)
        model.toggle(QStringLiteral("UC%1").arg(i));
    QCOMPARE(model.selected().size(), 8);
    QVERIFY(!ids(model.selected()).contains(QStringLiteral("UC9")));
    QCOMPARE(model.selectedIDs(), ids(model.selected()));
    QCOMPARE(choices.size(), 8);
    QCOMPARE(gridWrites.size(), 0);

    // A selected card still comes off, and then the ninth fits.
    model.toggle(QStringLiteral("UC3"));
    model.toggle(QStringLiteral("UC9"));
    // UC9 goes to the end, after UC8, because the order follows when each artist was chosen, not
    // the id.
    QCOMPARE(ids(model.selected()), (QStringList{"UC1", "UC2", "UC4", "UC5", "UC6", "UC7", "UC8", "UC9"}));

    // A new search does not clear the choice; the save sends it in the order it was made.
    model.setQuery(QStringLiteral("otro"));
    script.clock->advance(ArtistOnboardingController::debounce);
    // The new grid holds only UC30 and UC31, none of the chosen artists, yet canContinue still
    // holds.
    script.answer(1, artists(30, 2));
    QVERIFY(model.canContinue());
    model.save();
    QCOMPARE(script.saves.size(), 1);
    QCOMPARE(ids(script.saves[0]), ids(model.selected()));
    script.drain();
}

void tst_ArtistOnboardingController::aFailedSaveKeepsTheSelection()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    QSignalSpy completed(&model, &ArtistOnboardingController::completed);
    model.componentComplete();
    script.answer(0, artists(1, 3));
    model.toggle(QStringLiteral("UC2"));
    model.save();
    // While a save runs, continuing is off and the button text changes.
    QVERIFY(model.saving());
    QVERIFY(!model.canContinue());
    QCOMPARE(model.continueText(), QStringLiteral("Guardando…"));
    // A second press during the running save is ignored, so the count of saves stays at one.
    model.save();
    QCOMPARE(script.saves.size(), 1);

    script.saveResult = false;
    // The result is set first because the coroutine reads saveResult only once it resumes here.
    script.pendingSave->open();
    QCOMPARE(model.message(), QStringLiteral("No se pudieron guardar los artistas."));
    QVERIFY(!model.saving());
    QVERIFY(model.canContinue());
    QCOMPARE(model.continueText(), QStringLiteral("Continuar"));
    QCOMPARE(ids(model.selected()), QStringList{"UC2"});
    // A failed save never emits completed.
    QCOMPARE(completed.count(), 0);

    // The next press clears the message before it tries again.
    model.save();
    QVERIFY(model.message().isEmpty());
    QCOMPARE(script.saves.size(), 2);
    script.drain();
}

void tst_ArtistOnboardingController::aSuccessfulSaveCompletes()
{
    Script script;
    ArtistOnboardingController model(script.sources());
    QSignalSpy completed(&model, &ArtistOnboardingController::completed);
    model.componentComplete();
    script.answer(0, artists(1, 3));
    model.toggle(QStringLiteral("UC1"));
    model.toggle(QStringLiteral("UC3"));
    model.save();
    script.saveResult = true;
    script.pendingSave->open();
    // completed fires exactly once, synchronously, when the save's gate opens with a true result.
    QCOMPARE(completed.count(), 1);
    QVERIFY(!model.saving());
    // The save sends the artists in the order they were chosen.
    QCOMPARE(ids(script.saves[0]), (QStringList{"UC1", "UC3"}));
    script.drain();
}

ZZ_TEST_MAIN(tst_ArtistOnboardingController)
#include "tst_ArtistOnboardingController.moc"
