#include "recognition/MusicRecognitionStore.h"

#include "ScriptedSongMatcher.h"
#include "TestMain.h"
#include "Settle.h"

#include <QPromise>
#include <QRandomGenerator>

#include <memory>

using Status = MicrophoneAccess::Status;

// Lets Status and std::optional<SongMatch> go through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(std::optional<SongMatch>)

namespace {

// Calls the fakes received, in order, shared with the test so that it outlives them.
using Journal = std::shared_ptr<QStringList>;

class FakeMicrophoneAccess : public MicrophoneAccess
{
public:
    FakeMicrophoneAccess(Status status, Journal journal)
        : status(status)
        , m_journal(std::move(journal))
    {
    }

    // A prompt still on screen is refused here, so a toggle awaiting it ends with a refusal
    // instead of waiting on a promise that never gets a result.
    ~FakeMicrophoneAccess() override
    {
        if (m_heldPrompt)
            answerPrompt(false);
    }

    Status authorizationStatus() const override
    {
        // One entry per read, so tests can see whether the store consulted the status before
        // acting.
        m_journal->append(QStringLiteral("status"));
        return status;
    }

    QCoro::Task<bool> requestAccess() override
    {
        m_journal->append(QStringLiteral("prompt"));
        // The decision is written into status as a real prompt would record it, so the next status
        // read sees denied or authorized and no second prompt is needed.
        if (!holdPrompts) {
            status = userAllows ? Status::authorized : Status::denied;
            co_return userAllows;
        }
        // The promise is started before its future is taken; the coroutine then suspends until
        // answerPrompt adds a result and finishes it.
        m_heldPrompt = std::make_shared<QPromise<bool>>();
        m_heldPrompt->start();
        const QFuture<bool> answer = m_heldPrompt->future();
        co_return co_await answer;
    }

    // The user's answer to the prompt on screen.
    void answerPrompt(bool allows)
    {
        // Status changes before the result is delivered, so code resuming from the prompt already
        // sees the recorded decision. Expects a held prompt.
        status = allows ? Status::authorized : Status::denied;
        // The member is cleared before the promise is finished, so the destructor does not answer
        // the same prompt a second time.
        const auto prompt = std::exchange(m_heldPrompt, nullptr);
        prompt->addResult(allows);
        prompt->finish();
    }

    // Public so tests can change the answer between taps without rebuilding the store.
    Status status;
    bool userAllows = true;
    bool holdPrompts = false; // prompts wait for answerPrompt()

private:
    Journal m_journal;
    std::shared_ptr<QPromise<bool>> m_heldPrompt;
};

class FakeAudioCapture : public AudioCapture
{
public:
    explicit FakeAudioCapture(Journal journal)
        : m_journal(std::move(journal))
    {
    }

    // A start still held is finished first, with the next scripted outcome, so its awaiting toggle
    // can complete. "destroyed" is journaled last, which releasedDuringStart checks.
    ~FakeAudioCapture() override
    {
        if (m_heldStart)
            finishStart();
        m_journal->append(QStringLiteral("destroyed"));
    }

    QCoro::Task<bool> start() override
    {
        m_journal->append(QStringLiteral("start"));
        // Cleared at every start, so a failing start never leaves the capture marked as running.
        running = false;
        if (!holdStarts)
            co_return startNext();
        m_heldStart = std::make_shared<QPromise<bool>>();
        m_heldStart->start();
        const QFuture<bool> started = m_heldStart->future();
        // Suspends until finishStart, or the destructor, finishes the promise.
        co_return co_await started;
    }

    void stop() override
    {
        m_journal->append(QStringLiteral("stop"));
        running = false;
    }

    // Lets a held start end, with the next scripted outcome.
    void finishStart()
    {
        // Taking the promise out first means a later destructor sees no held start. Expects a
        // start to be held.
        const auto start = std::exchange(m_heldStart, nullptr);
        start->addResult(startNext());
        start->finish();
    }

    // The input runs out or its device goes away: the capture stops and says so, as a real one does.
    bool end()
    {
        // Once stopped or ended, further calls return false and emit nothing, so tests can assert
        // that the input really was running.
        if (!running)
            return false;
        running = false;
        emit ended();
        return true;
    }

    // Hands on `seconds` of 11.025 kHz mono noise, as a running input would; false when it does not run.
    bool hear(int seconds)
    {
        if (!running)
            return false;
        constexpr int rate = 11025;
        // Two bytes per 16-bit mono sample; for example, 12 s gives 132300 samples, or 264600
        // bytes.
        QByteArray samples(qsizetype(seconds) * rate * 2, Qt::Uninitialized);
        auto *values = reinterpret_cast<qint16 *>(samples.data());
        for (qsizetype i = 0; i < qsizetype(seconds) * rate; ++i)
            values[i] = qint16(int(m_noise.bounded(20000)) - 10000);
        // The whole span arrives as one block, so a single hear(12) amounts to 12 s heard at once.
        emit captured({samples, rate, 1});
        return true;
    }

    QList<bool> startOutcomes; // taken in turn; a start succeeds when none is left
    bool holdStarts = false;   // starts wait for finishStart()
    bool running = false;

private:
    bool startNext()
    {
        // An empty list means success; otherwise the first entry decides. For example, {false,
        // false} gives two failures and then successes.
        running = startOutcomes.isEmpty() || startOutcomes.takeFirst();
        return running;
    }

    Journal m_journal;
    std::shared_ptr<QPromise<bool>> m_heldStart;
    QRandomGenerator m_noise{7};
};

// nullopt shows as "nil", so the log tells a cleared value apart from a set one.
QString shown(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("nil"));
}

// Every change the store announces, in order, with the value it changed to.
class StoreLog
{
public:
    // Every connection uses m_context as its receiver, so destroying the log disconnects it. Each
    // entry reads the store's current value when the signal fires.
    explicit StoreLog(MusicRecognitionStore *store)
    {
        QObject::connect(store, &MusicRecognitionStore::listeningChanged, &m_context, [this, store] {
            m_entries << QStringLiteral("listening=%1").arg(store->listening() ? "true" : "false");
        });
        QObject::connect(store, &MusicRecognitionStore::titleChanged, &m_context,
                         [this, store] { m_entries << QStringLiteral("title=") + shown(store->title()); });
        QObject::connect(store, &MusicRecognitionStore::artistChanged, &m_context,
                         [this, store] { m_entries << QStringLiteral("artist=") + shown(store->artist()); });
        QObject::connect(store, &MusicRecognitionStore::artworkURLChanged, &m_context, [this, store] {
            const std::optional<QUrl> &url = store->artworkURL();
            m_entries << QStringLiteral("artworkURL=") + (url ? url->toString() : QStringLiteral("nil"));
        });
        QObject::connect(store, &MusicRecognitionStore::messageChanged, &m_context,
                         [this, store] { m_entries << QStringLiteral("message=") + store->message(); });
    }

    // Returns the entries and empties the list, so each check sees only the changes since the
    // previous take.
    QStringList take() { return std::exchange(m_entries, {}); }

private:
    QObject m_context;
    QStringList m_entries;
};

const QUrl cover(QStringLiteral("https://coverartarchive.org/release-group/a1/front-500"));
// The song every matching test reports; its three fields appear as title, artist and artworkURL
// entries in the log.
const MatchedSong fullSong{QStringLiteral("Cielito"), QStringLiteral("Ana & Beto"), cover};

const QString listeningMessage = QStringLiteral("Escuchando\u2026");
const QString stillListeningMessage = QStringLiteral("Sigo escuchando\u2026");
const QString refusedMessage = QStringLiteral("Activa el micrófono en la configuración del sistema.");
const QString listeningText = QStringLiteral("message=") + listeningMessage;
const QString stillListeningText = QStringLiteral("message=") + stillListeningMessage;

} // namespace

class tst_MusicRecognitionStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialState();
    void startListening();
    void refused_data();
    void refused();
    void promptAskedOnceThenRemembered();
    void failedStartsLeaveNothingRunning();
    void toggleWhileListeningStops_data();
    void toggleWhileListeningStops();
    void noMatchKeepsListening();
    void match_data();
    void match();
    void lateReports_data();
    void lateReports();
    void stopWhileNotListeningCallsNothing();
    void newListenClearsTheResult();
    void toggleDuringStartIsIgnored_data();
    void toggleDuringStartIsIgnored();
    void inputEndingStopsListening_data();
    void inputEndingStopsListening();
    void releasedWhileListeningStopsTheCapture();
    void releasedDuringStart();
    void releasedWhileLookingUp();

private:
    // A store over fakes; the fakes stay reachable while it lives.
    void makeStore(Status status);
    // Clears the journal, taps once and checks the announced changes, then checks that the store
    // listens with the capture running and shows the listening message.
    void startListening(const QStringList &expectedLog);
    // Listens, hears 12 s and has the lookup answered.
    void listenAndAnswer(const std::optional<SongMatch> &match);

    Journal m_journal;
    std::shared_ptr<ScriptedSongMatcher::Script> m_lookups;
    // These point into objects owned by m_store; they are valid only while it lives, and makeStore
    // refreshes them.
    FakeMicrophoneAccess *m_access = nullptr;
    FakeAudioCapture *m_capture = nullptr;
    std::unique_ptr<MusicRecognitionStore> m_store;
    std::unique_ptr<StoreLog> m_log;
};

// Each test begins with access already authorized, so a first tap goes straight to the capture.
void tst_MusicRecognitionStore::init()
{
    makeStore(Status::authorized);
}

void tst_MusicRecognitionStore::cleanup()
{
    // The log goes before the store, so signals emitted while the store is destroyed are not
    // recorded.
    m_log.reset();
    m_store.reset();
    m_lookups.reset();
    // Lookups still out end now, so that no continuation is left waiting when the process exits.
    QCoreApplication::sendPostedEvents();
    // sendPostedEvents without an event type leaves deferred deletions alone, so those are flushed
    // in a separate call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_MusicRecognitionStore::makeStore(Status status)
{
    m_log.reset();
    m_store.reset();
    m_journal = std::make_shared<QStringList>();
    m_lookups = std::make_shared<ScriptedSongMatcher::Script>();
    auto access = std::make_unique<FakeMicrophoneAccess>(status, m_journal);
    auto capture = std::make_unique<FakeAudioCapture>(m_journal);
    // The raw pointers are taken before ownership moves into the store.
    m_access = access.get();
    m_capture = capture.get();
    m_store = std::make_unique<MusicRecognitionStore>(std::move(access), std::move(capture),
                                                      std::make_unique<ScriptedSongMatcher>(m_lookups));
    m_log = std::make_unique<StoreLog>(m_store.get());
}

void tst_MusicRecognitionStore::startListening(const QStringList &expectedLog)
{
    m_journal->clear();
    // waitFor runs the event loop until the toggle's task completes.
    QCoro::waitFor(m_store->toggle());
    QCOMPARE(m_log->take(), expectedLog);
    QVERIFY(m_store->listening());
    QVERIFY(m_capture->running);
    QCOMPARE(m_store->message(), listeningMessage);
}

void tst_MusicRecognitionStore::listenAndAnswer(const std::optional<SongMatch> &match)
{
    // Taps only when the store is not already listening, so this also works after startListening.
    if (!m_store->listening())
        QCoro::waitFor(m_store->toggle());
    QVERIFY(m_capture->hear(12));
    // settle waits for the lookup to arrive; the QCOMPARE that follows reports the count if it
    // never does.
    settle([&] { return m_lookups->waiting.size() == 1; });
    QCOMPARE(m_lookups->waiting.size(), 1);
    m_lookups->answer(match);
    // A match ends listening. No match keeps it going, and the store switches to the
    // still-listening message.
    if (match) {
        QVERIFY(settle([&] { return !m_store->listening(); }));
    } else {
        settle([&] { return m_store->message() == stillListeningMessage; });
        QCOMPARE(m_store->message(), stillListeningMessage);
    }
}

void tst_MusicRecognitionStore::initialState()
{
    QVERIFY(!m_store->listening());
    QCOMPARE(m_store->title(), std::nullopt);
    QCOMPARE(m_store->artist(), std::nullopt);
    QCOMPARE(m_store->artworkURL(), std::nullopt);
    QCOMPARE(m_store->message(), QStringLiteral("Toca el botón y acerca el equipo a la música."));
    QVERIFY(!m_store->hasTitle());
    QVERIFY(m_journal->isEmpty()); // nothing is asked or opened before the first tap
}

void tst_MusicRecognitionStore::startListening()
{
    startListening({QStringLiteral("listening=true"), QStringLiteral("message=Escuchando\u2026")});
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
}

void tst_MusicRecognitionStore::refused_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("asked");

    const QString status = QStringLiteral("status");
    QTest::newRow("denied") << Status::denied << QStringList{status};
    QTest::newRow("restricted") << Status::restricted << QStringList{status};
    // Undetermined status leads to a prompt, which userAllows=false refuses.
    QTest::newRow("refused at the prompt") << Status::notDetermined << QStringList{status, QStringLiteral("prompt")};
}

void tst_MusicRecognitionStore::refused()
{
    QFETCH(Status, status);
    QFETCH(QStringList, asked);
    // A result from an earlier listen stays through the refusal.
    listenAndAnswer(SongMatch{fullSong});
    // Drops the earlier listen's changes and calls, so only the refusal tap is checked.
    m_log->take();
    m_journal->clear();
    m_access->status = status;
    m_access->userAllows = false;

    QCoro::waitFor(m_store->toggle());

    // Only the message changes; the title, artist and artwork from before stay as they were.
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("message=Activa el micrófono en la configuración del sistema.")});
    QCOMPARE(*m_journal, asked); // nothing is started
    QVERIFY(!m_store->listening());
    QCOMPARE(m_store->title(), fullSong.title);
    QCOMPARE(m_store->artist(), fullSong.artist);
    QCOMPARE(m_store->artworkURL(), fullSong.artworkURL);
}

void tst_MusicRecognitionStore::promptAskedOnceThenRemembered()
{
    makeStore(Status::notDetermined);
    m_access->holdPrompts = true;

    // Suspended at the held prompt; the task is kept so it can be awaited once the prompt is
    // answered.
    auto first = m_store->toggle();
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("prompt")}));
    // A second tap while the prompt is on screen neither asks again nor starts anything.
    QCoro::waitFor(m_store->toggle());
    // The journal still holds only the first tap's two entries.
    QCOMPARE(m_journal->size(), 2);

    m_access->answerPrompt(false);
    QCoro::waitFor(std::move(first));
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("message=Activa el micrófono en la configuración del sistema.")});

    // The refusal is on record: the next tap is refused without a prompt.
    m_journal->clear();
    QCoro::waitFor(m_store->toggle());
    QCOMPARE(*m_journal, QStringList{QStringLiteral("status")});
    QCOMPARE(m_store->message(), refusedMessage);
    QVERIFY(!m_store->listening());

    // Allowed at the prompt: the answer decides at once.
    makeStore(Status::notDetermined);
    QCoro::waitFor(m_store->toggle());
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("prompt"), QStringLiteral("start")}));
    QVERIFY(m_store->listening());
}

void tst_MusicRecognitionStore::failedStartsLeaveNothingRunning()
{
    listenAndAnswer(SongMatch{fullSong});
    m_log->take();
    // Two failing starts, after which starts succeed again.
    m_capture->startOutcomes = {false, false};
    const QString failed = QStringLiteral("No se pudo iniciar el micrófono.");

    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_journal->clear();
        QCoro::waitFor(m_store->toggle());
        QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
        QCOMPARE(m_store->message(), failed);
        QVERIFY(!m_store->listening());
        QVERIFY(!m_capture->running);
        QCOMPARE(m_store->title(), fullSong.title); // a failure keeps the earlier result
    }
    // Logged only once, because the second failure sets the same message and announces no change.
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("message=") + failed});

    // A successful start clears the earlier result, announcing each field as nil.
    startListening({QStringLiteral("listening=true"), QStringLiteral("title=nil"), QStringLiteral("artist=nil"),
                    QStringLiteral("artworkURL=nil"), listeningText});
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
}

void tst_MusicRecognitionStore::toggleWhileListeningStops_data()
{
    QTest::addColumn<bool>("heardNothingYet");
    QTest::newRow("listening") << true;
    QTest::newRow("still listening") << false;
}

void tst_MusicRecognitionStore::toggleWhileListeningStops()
{
    QFETCH(bool, heardNothingYet);
    // One branch only taps, leaving the first listening message; the other gets a no-match answer,
    // leaving the still-listening one.
    if (heardNothingYet)
        QCoro::waitFor(m_store->toggle());
    else
        listenAndAnswer(std::nullopt);
    const QString message = m_store->message();
    m_log->take();
    m_journal->clear();

    QCoro::waitFor(m_store->toggle());

    // Stopping announces only listening=false; the message stays as it was.
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("listening=false")});
    QCOMPARE(*m_journal, QStringList{QStringLiteral("stop")}); // no access asked
    QVERIFY(!m_capture->running);
    QCOMPARE(m_store->message(), message);
}

void tst_MusicRecognitionStore::noMatchKeepsListening()
{
    startListening({QStringLiteral("listening=true"), listeningText});
    listenAndAnswer(std::nullopt);
    QCOMPARE(m_log->take(), QStringList{stillListeningText});
    QVERIFY(m_store->listening());
    QVERIFY(m_capture->running);
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
    // The first lookup covers the 12 s heard so far.
    QCOMPARE(m_lookups->asked.first().seconds, 12);

    // Listening goes on: the next report comes after 6 s more.
    QVERIFY(m_capture->hear(6));
    settle([&] { return m_lookups->waiting.size() == 1; });
    QCOMPARE(m_lookups->waiting.size(), 1);
    // The second fingerprint covers everything heard since the start, 12 + 6 = 18 s.
    QCOMPARE(m_lookups->asked.last().seconds, 18);
}

void tst_MusicRecognitionStore::match_data()
{
    QTest::addColumn<SongMatch>("match");
    QTest::addColumn<QStringList>("changes");

    const QString title = QStringLiteral("title=Cielito");
    const QString artist = QStringLiteral("artist=Ana & Beto");
    const QString artwork = QStringLiteral("artworkURL=") + cover.toString();
    const QString identified = QStringLiteral("message=Canción identificada");
    const QString stopped = QStringLiteral("listening=false");

    QTest::newRow("full item") << SongMatch{fullSong} << QStringList{stopped, title, artist, artwork, identified};
    QTest::newRow("no artist") << SongMatch{MatchedSong{fullSong.title, std::nullopt, cover}}
                               << QStringList{stopped, title, artwork, identified};
    QTest::newRow("no artwork") << SongMatch{MatchedSong{fullSong.title, fullSong.artist, std::nullopt}}
                                << QStringList{stopped, title, artist, identified};
    QTest::newRow("no title") << SongMatch{MatchedSong{std::nullopt, fullSong.artist, cover}}
                              << QStringList{stopped, artist, artwork, identified};
    // Fields that stay nil announce nothing, so only the stop and the message appear.
    QTest::newRow("item without any value") << SongMatch{MatchedSong{}} << QStringList{stopped, identified};
    // A match with no media item ends listening with the not-found message.
    QTest::newRow("no media item") << SongMatch{std::nullopt}
                                   << QStringList{stopped, QStringLiteral("message=No se encontró coincidencia.")};
}

void tst_MusicRecognitionStore::match()
{
    QFETCH(SongMatch, match);
    QFETCH(QStringList, changes);
    startListening({QStringLiteral("listening=true"), listeningText});

    listenAndAnswer(match);

    QCOMPARE(m_log->take(), changes);
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start"), QStringLiteral("stop")}));
    QVERIFY(!m_capture->running);
    // value_or gives an empty song, so every field is expected as nullopt when there is no media
    // item.
    const MatchedSong item = match.mediaItem.value_or(MatchedSong{});
    QCOMPARE(m_store->title(), item.title);
    QCOMPARE(m_store->artist(), item.artist);
    QCOMPARE(m_store->artworkURL(), item.artworkURL);
    QCOMPARE(m_store->hasTitle(), item.title.has_value());
}

void tst_MusicRecognitionStore::lateReports_data()
{
    QTest::addColumn<std::optional<SongMatch>>("report");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("match") << std::optional<SongMatch>(SongMatch{fullSong})
                           << QStringList{QStringLiteral("title=Cielito"), QStringLiteral("artist=Ana & Beto"),
                                          QStringLiteral("artworkURL=") + cover.toString(),
                                          QStringLiteral("message=Canción identificada")};
    QTest::newRow("match without item") << std::optional<SongMatch>(SongMatch{std::nullopt})
                                        << QStringList{QStringLiteral("message=No se encontró coincidencia.")};
    // A plain no-match after a stop changes nothing, so the message stays the listening one.
    QTest::newRow("no match") << std::optional<SongMatch>() << QStringList{};
}

void tst_MusicRecognitionStore::lateReports()
{
    QFETCH(std::optional<SongMatch>, report);
    QFETCH(QStringList, changes);
    QCoro::waitFor(m_store->toggle());
    QVERIFY(m_capture->hear(12));
    settle([&] { return m_lookups->waiting.size() == 1; });
    QCOMPARE(m_lookups->waiting.size(), 1);
    // Stopped while the lookup is out; its answer still arrives afterwards.
    m_store->stop();
    m_log->take();
    m_journal->clear();

    m_lookups->answer(report);
    // delivered counts answers handed back to the store; settle waits for this one.
    settle([&] { return m_lookups->delivered == 1; });
    QCOMPARE(m_lookups->delivered, 1); // the session reports as soon as the answer is in
    QCOMPARE(m_log->take(), changes);
    QVERIFY(!m_store->listening());
    QVERIFY(m_journal->isEmpty()); // the stopped capture is left alone
    if (!report)
        QCOMPARE(m_store->message(), listeningMessage);
}

void tst_MusicRecognitionStore::stopWhileNotListeningCallsNothing()
{
    m_store->stop();
    listenAndAnswer(SongMatch{fullSong});
    m_log->take();
    m_journal->clear();
    m_store->stop();
    QVERIFY(m_journal->isEmpty());
    QVERIFY(m_log->take().isEmpty());
}

void tst_MusicRecognitionStore::newListenClearsTheResult()
{
    listenAndAnswer(SongMatch{fullSong});
    m_log->take();
    startListening({QStringLiteral("listening=true"), QStringLiteral("title=nil"), QStringLiteral("artist=nil"),
                    QStringLiteral("artworkURL=nil"), listeningText});
    QVERIFY(!m_store->hasTitle());
    // The new listen fingerprints only what it heard itself.
    QVERIFY(m_capture->hear(12));
    settle([&] { return m_lookups->asked.size() == 2; });
    QCOMPARE(m_lookups->asked.size(), 2);
    QCOMPARE(m_lookups->asked.last().seconds, 12);
}

void tst_MusicRecognitionStore::toggleDuringStartIsIgnored_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("start succeeds") << true;
    QTest::newRow("start fails") << false;
}

void tst_MusicRecognitionStore::toggleDuringStartIsIgnored()
{
    QFETCH(bool, succeeds);
    // The single scripted outcome decides the held start once finishStart releases it.
    m_capture->holdStarts = true;
    m_capture->startOutcomes = {succeeds};

    auto first = m_store->toggle();
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
    // A second tap and a stop during the start both return without calling anything, so the
    // journal keeps its two entries and nothing is logged.
    QCoro::waitFor(m_store->toggle());
    m_store->stop();
    QCOMPARE(m_journal->size(), 2);
    QVERIFY(m_log->take().isEmpty());

    m_capture->finishStart();
    QCoro::waitFor(std::move(first));
    QCOMPARE(m_store->listening(), succeeds);
    const QStringList started{QStringLiteral("listening=true"), listeningText};
    const QStringList failed{QStringLiteral("message=No se pudo iniciar el micrófono.")};
    QCOMPARE(m_log->take(), succeeds ? started : failed);

    // Once the start is over, a tap acts again.
    m_capture->holdStarts = false;
    m_journal->clear();
    QCoro::waitFor(m_store->toggle());
    const QStringList stopping{QStringLiteral("stop")};
    const QStringList starting{QStringLiteral("status"), QStringLiteral("start")};
    // A start that succeeded leaves the store listening, so this tap stops it; a failed one leaves
    // it idle, so this tap starts again.
    QCOMPARE(*m_journal, succeeds ? stopping : starting);
    QCOMPARE(m_store->listening(), !succeeds);
}

void tst_MusicRecognitionStore::inputEndingStopsListening_data()
{
    QTest::addColumn<int>("heardSeconds");
    QTest::addColumn<std::optional<SongMatch>>("lateReport"); // of the lookup still out, if one is
    QTest::addColumn<QStringList>("changesAfterTheEnd");

    const QString failed = QStringLiteral("message=No se pudo iniciar el micrófono.");
    const QString stopped = QStringLiteral("listening=false");
    QTest::newRow("before any lookup") << 5 << std::optional<SongMatch>() << QStringList{stopped, failed};
    QTest::newRow("lookup out, then no match") << 12 << std::optional<SongMatch>() << QStringList{stopped, failed};
    QTest::newRow("lookup out, then a match")
        << 12 << std::optional<SongMatch>(SongMatch{fullSong})
        << QStringList{stopped,
                       failed,
                       QStringLiteral("title=Cielito"),
                       QStringLiteral("artist=Ana & Beto"),
                       QStringLiteral("artworkURL=") + cover.toString(),
                       QStringLiteral("message=Canción identificada")};
}

void tst_MusicRecognitionStore::inputEndingStopsListening()
{
    QFETCH(int, heardSeconds);
    QFETCH(std::optional<SongMatch>, lateReport);
    QFETCH(QStringList, changesAfterTheEnd);
    startListening({QStringLiteral("listening=true"), listeningText});
    QVERIFY(m_capture->hear(heardSeconds));
    // Lookups are made once 12 s have been heard; 5 s leaves none out.
    const bool lookupOut = heardSeconds >= 12;
    if (lookupOut) {
        settle([&] { return m_lookups->waiting.size() == 1; });
        QCOMPARE(m_lookups->waiting.size(), 1);
    }
    m_journal->clear();

    // end() marks the capture stopped and emits ended, as a real input running out would.
    QVERIFY(m_capture->end());
    if (lookupOut) {
        m_lookups->answer(lateReport);
        settle([&] { return m_lookups->delivered == 1; });
        QCOMPARE(m_lookups->delivered, 1);
    }

    // The stop and the failure message come first; a late match is still applied after them.
    QCOMPARE(m_log->take(), changesAfterTheEnd);
    QVERIFY(!m_store->listening());
    QCOMPARE(m_lookups->asked.size(), lookupOut ? 1 : 0);
    // The store does not restart the capture after the end.
    QVERIFY(!m_journal->contains(QStringLiteral("start")));

    // An end reported again, or after the store stopped, changes nothing; a tap starts afresh.
    emit m_capture->ended();
    QVERIFY(m_log->take().isEmpty());
    m_journal->clear();
    QCoro::waitFor(m_store->toggle());
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("status"), QStringLiteral("start")}));
    QVERIFY(m_store->listening());
    QCOMPARE(m_store->message(), listeningMessage);
}

void tst_MusicRecognitionStore::releasedWhileListeningStopsTheCapture()
{
    QCoro::waitFor(m_store->toggle());
    m_journal->clear();
    m_log.reset();
    m_store.reset();
    // Destroying the store stops the capture and then destroys it.
    QCOMPARE(*m_journal, (QStringList{QStringLiteral("stop"), QStringLiteral("destroyed")}));
}

void tst_MusicRecognitionStore::releasedDuringStart()
{
    m_capture->holdStarts = true;
    auto starting = m_store->toggle();
    m_log.reset();
    // Destroying the store destroys the capture, whose destructor finishes the held start with the
    // default outcome, a success.
    m_store.reset(); // the held start ends as the capture goes
    QCOMPARE(m_journal->last(), QStringLiteral("destroyed"));
    QCOMPARE(m_journal->count(QStringLiteral("stop")), 1);
    // The toggle's task still completes once the store is gone.
    QCoro::waitFor(std::move(starting)); // ends without touching the released store
}

void tst_MusicRecognitionStore::releasedWhileLookingUp()
{
    QCoro::waitFor(m_store->toggle());
    QVERIFY(m_capture->hear(12));
    settle([&] { return m_lookups->waiting.size() == 1; });
    QCOMPARE(m_lookups->waiting.size(), 1);
    m_log.reset();
    m_store.reset();
    // Answered only after the store is gone, so the continuation must cope without it.
    m_lookups->answer(SongMatch{fullSong});
    settle([&] { return m_lookups->delivered == 1; });
    QCOMPARE(m_lookups->delivered, 1); // the lookup's continuation finds the store gone
    QCOMPARE(m_journal->count(QStringLiteral("stop")), 1);
}

ZZ_TEST_MAIN(tst_MusicRecognitionStore)
#include "tst_MusicRecognitionStore.moc"
