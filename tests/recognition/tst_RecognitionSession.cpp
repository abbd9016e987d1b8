/*
 * Drives a RecognitionSession with generated audio blocks and a scripted song matcher. The tests
 * check when lookups are asked, how many seconds each one covers, and how answers become
 * matchFound or noMatchFound signals. init gives every test a fresh script shared with the
 * matcher, a session that owns that matcher, and spies on both signals. hear feeds blocks and then
 * waits for an exact lookup count, so lookups are always counted after the event loop has run. The
 * script's answer pushes replies to the session, and its delivered counter shows when a reply has
 * arrived.
 */
#include "recognition/RecognitionSession.h"

#include "ScriptedSongMatcher.h"
#include "TestMain.h"
#include "Settle.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <memory>

namespace {

// `seconds` of noise, different in every block.
AudioBlock noise(int seconds, int rate = 11025, int channels = 1)
{
    // Seeded, so runs repeat, and static, so each call goes on along the same sequence and no two
    // blocks sound alike.
    static QRandomGenerator generator(11);
    // The size is seconds × rate × channels 16-bit samples: noise(1) is 22050 bytes, and noise(1,
    // 8000, 2) is 32000 bytes. Every sample is written below, so leaving the array uninitialized
    // is fine.
    QByteArray samples(qsizetype(seconds) * rate * channels * 2, Qt::Uninitialized);
    auto *values = reinterpret_cast<qint16 *>(samples.data());
    // bounded(20000) gives 0..19999, so the samples range from -10000 to 9999.
    for (qsizetype i = 0; i < qsizetype(seconds) * rate * channels; ++i)
        values[i] = qint16(int(generator.bounded(20000)) - 10000);
    return {samples, rate, channels};
}

} // namespace

class tst_RecognitionSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstLookupAfterTwelveSeconds();
    void thenEverySixSeconds();
    void lookupsNeverOverlap();
    void fingerprintsTheLastTwoMinutes();
    void restartDropsEarlierLookups();
    void anotherFormatStartsOver();

private:
    // Hands the blocks in and waits until the lookups asked number `asked`.
    void hear(const QList<AudioBlock> &blocks, int asked);
    QList<int> askedSeconds() const;

    // Shared with the matcher the session owns: the test reads asked and delivered from it and
    // sends replies through answer.
    std::shared_ptr<ScriptedSongMatcher::Script> m_lookups;
    std::unique_ptr<RecognitionSession> m_session;
    std::unique_ptr<QSignalSpy> m_matches;
    std::unique_ptr<QSignalSpy> m_noMatches;
};

void tst_RecognitionSession::init()
{
    m_lookups = std::make_shared<ScriptedSongMatcher::Script>();
    m_session = std::make_unique<RecognitionSession>(std::make_unique<ScriptedSongMatcher>(m_lookups));
    // The spies attach to this test's session, so their counts start at zero in every test.
    m_matches = std::make_unique<QSignalSpy>(m_session.get(), &RecognitionSession::matchFound);
    m_noMatches = std::make_unique<QSignalSpy>(m_session.get(), &RecognitionSession::noMatchFound);
}

void tst_RecognitionSession::cleanup()
{
    // Teardown runs in the reverse order of init: first the spies, then the session with its
    // matcher, then this handle on the script.
    m_matches.reset();
    m_noMatches.reset();
    m_session.reset();
    m_lookups.reset();
    // Lookups still out end now, so that no continuation is left waiting when the process exits.
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents skips DeferredDelete events, so objects released with deleteLater
    // need this second call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_RecognitionSession::hear(const QList<AudioBlock> &blocks, int asked)
{
    for (const AudioBlock &block : blocks)
        m_session->matchStreamingAudio(block);
    // If the count overshoots, the predicate never holds and the compare below fails. hear with an
    // unchanged count therefore checks that the blocks started no lookup.
    settle([&] { return m_lookups->asked.size() == asked; });
    QCOMPARE(m_lookups->asked.size(), asked);
}

QList<int> tst_RecognitionSession::askedSeconds() const
{
    QList<int> seconds;
    for (const AudioFingerprint &fingerprint : std::as_const(m_lookups->asked))
        seconds.append(fingerprint.seconds);
    return seconds;
}

void tst_RecognitionSession::firstLookupAfterTwelveSeconds()
{
    QList<AudioBlock> blocks;
    // Twelve one-second blocks mean the session has heard only 11 s before the last one arrives.
    for (int i = 0; i < 12; ++i)
        blocks.append(noise(1));
    // A lookup begun before the twelfth second would cover fewer seconds.
    hear(blocks, 1);
    QCOMPARE(askedSeconds(), QList<int>{12});

    // Each lookup ends in one report.
    m_lookups->answer(std::nullopt);
    settle([&] { return m_noMatches->size() == 1; });
    QCOMPARE(m_noMatches->size(), 1);
    QCOMPARE(m_matches->size(), 0);
}

void tst_RecognitionSession::thenEverySixSeconds()
{
    // One 12-second block reaches the first lookup at once.
    hear({noise(12)}, 1);
    // Each round answers the lookup that is out, waits for its report, then adds 6 s: 12 + 6 × 3
    // gives lookups at 12, 18, 24 and 30.
    for (int lookup = 1; lookup <= 3; ++lookup) {
        m_lookups->answer(std::nullopt);
        settle([&] { return m_noMatches->size() == lookup; });
        QCOMPARE(m_noMatches->size(), lookup);
        QList<AudioBlock> blocks;
        for (int i = 0; i < 6; ++i)
            blocks.append(noise(1));
        hear(blocks, lookup + 1);
    }
    QCOMPARE(askedSeconds(), (QList<int>{12, 18, 24, 30}));

    // The match is read back from the first signal's first argument and must equal what the script
    // answered.
    const SongMatch match{MatchedSong{QStringLiteral("t"), std::nullopt, std::nullopt}};
    m_lookups->answer(match);
    settle([&] { return m_matches->size() == 1; });
    QCOMPARE(m_matches->size(), 1);
    QCOMPARE(m_matches->first().first().value<SongMatch>(), match);
}

void tst_RecognitionSession::lookupsNeverOverlap()
{
    hear({noise(12)}, 1);
    QList<AudioBlock> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.append(noise(1));
    // At 20 s the lookup due at 18 s has not started, because the one from 12 s is still out.
    hear(blocks, 1); // 20 s heard, the first lookup still out

    m_lookups->answer(std::nullopt);
    settle([&] { return m_lookups->delivered == 1; });
    QCOMPARE(m_lookups->delivered, 1);
    // The lookup due at 18 s waited for the next audio after the first ended; the next one stays on the grid.
    hear({noise(1)}, 2);
    m_lookups->answer(std::nullopt);
    settle([&] { return m_lookups->delivered == 2; });
    QCOMPARE(m_lookups->delivered, 2);
    // 21 + 2 = 23 s, still short of 24, the next slot on the 6-second grid counted from 12.
    hear({noise(2)}, 2);
    hear({noise(1)}, 3);
    QCOMPARE(askedSeconds(), (QList<int>{12, 21, 24}));
}

void tst_RecognitionSession::fingerprintsTheLastTwoMinutes()
{
    // Every block sounds different, so the fingerprint tells which 120 s the lookup covered.
    QList<AudioBlock> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.append(noise(10));
    blocks.append(noise(7));
    // 20 s and then 120 s in all, but the second lookup waits until the first is answered. The
    // final 7 s bring 127 s, and that lookup covers 120.
    hear(blocks.first(2), 1);
    hear(blocks.mid(2, 10), 1);
    m_lookups->answer(std::nullopt);
    settle([&] { return m_lookups->delivered == 1; });
    QCOMPARE(m_lookups->delivered, 1);
    hear({blocks.last()}, 2); // 127 s heard

    // The last 120 s begin 7 s into the first block.
    KeptAudio lastTwoMinutes(std::chrono::seconds(1000));
    AudioBlock firstPart = blocks.first();
    // Drops 7 × 11025 × 2 = 154350 bytes (7 s of 16-bit mono), keeping 3 s. Then 3 + 11 × 10 + 7 =
    // 120 s.
    firstPart.samples = firstPart.samples.sliced(7 * 11025 * 2);
    lastTwoMinutes.append(firstPart);
    for (const AudioBlock &block : blocks.mid(1))
        lastTwoMinutes.append(block);
    QCOMPARE(lastTwoMinutes.seconds(), 120.0);
    const std::optional<AudioFingerprint> expected = AudioFingerprint::of(lastTwoMinutes);
    QVERIFY(expected);
    QCOMPARE(m_lookups->asked.last().seconds, 120);
    // Both forms of the fingerprint must match the one built from exactly those 120 s.
    QCOMPARE(m_lookups->asked.last().raw, expected->raw);
    QCOMPARE(m_lookups->asked.last().encoded, expected->encoded);
}

void tst_RecognitionSession::restartDropsEarlierLookups()
{
    hear({noise(12)}, 1);
    m_session->restart();
    // SongMatch{nullopt} is still a match and raises matchFound below. Here it raises none because
    // restart dropped the lookup it answers.
    m_lookups->answer(SongMatch{std::nullopt});
    settle([&] { return m_lookups->delivered == 1; });
    QCOMPARE(m_lookups->delivered, 1);
    QCOMPARE(m_matches->size(), 0);

    // The new listen counts its own 12 s.
    hear({noise(6)}, 1);
    // The first 6 s start nothing. The second 6 s reach 12 s, because the 12 s heard before
    // restart no longer count.
    hear({noise(6)}, 2);
    QCOMPARE(m_lookups->asked.last().seconds, 12);
    m_lookups->answer(SongMatch{std::nullopt});
    settle([&] { return m_matches->size() == 1; });
    QCOMPARE(m_matches->size(), 1);
}

void tst_RecognitionSession::anotherFormatStartsOver()
{
    hear({noise(10, 11025, 1)}, 0);
    QList<AudioBlock> blocks;
    for (int i = 0; i < 11; ++i)
        blocks.append(noise(1, 8000, 2));
    // 10 s at 11025 Hz mono plus 11 s at 8000 Hz stereo: 21 s in all, but the change of format
    // restarted the count at 11.
    hear(blocks, 0);
    hear({noise(1, 8000, 2)}, 1);
    QCOMPARE(askedSeconds(), QList<int>{12});
}

ZZ_TEST_MAIN(tst_RecognitionSession)
#include "tst_RecognitionSession.moc"
