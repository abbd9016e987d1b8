/*
 * Counts the frames heard since the last restart and decides when a lookup is due. The kept audio
 * is copied into the lookup coroutine, fingerprinted on a one-thread pool and then handed to the
 * matcher. m_lookupRunning allows one lookup at a time, and m_generation, bumped by restart, marks
 * reports of older lookups to be dropped.
 */
#include "recognition/RecognitionSession.h"

#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <utility>

RecognitionSession::RecognitionSession(std::unique_ptr<SongMatcher> matcher, QObject *parent)
    : QObject(parent)
    , m_matcher(std::move(matcher))
{
    m_fingerprinting.setMaxThreadCount(1);
}

RecognitionSession::~RecognitionSession()
{
    m_fingerprinting.waitForDone();
}

void RecognitionSession::matchStreamingAudio(const AudioBlock &block)
{
    if (block.frames() == 0)
        return;
    // The reset happens before append so that the frame count and schedule restart together with
    // the kept audio.
    if (block.sampleRate != m_kept.sampleRate() || block.channels != m_kept.channels()) {
        // Another input format: the audio counted so far is of no use to the new one.
        m_kept.clear();
        m_heardFrames = 0;
        m_nextLookup = firstLookupAfter;
    }
    m_kept.append(block);
    m_heardFrames += block.frames();

    // For example, at 48 kHz with the next lookup due at 12 s, a lookup starts at 576,000 frames
    // and the loop moves the due time to 18 s. If a slow lookup let 20 s pass, the loop jumps
    // straight to 24 s.
    if (m_lookupRunning || m_heardFrames < qint64(m_nextLookup.count()) * block.sampleRate)
        return;
    while (qint64(m_nextLookup.count()) * block.sampleRate <= m_heardFrames)
        m_nextLookup += lookupEvery;
    m_lookupRunning = true;
    lookup(m_kept, m_generation);
}

void RecognitionSession::restart()
{
    ++m_generation;
    m_kept.clear();
    m_heardFrames = 0;
    m_nextLookup = firstLookupAfter;
}

QCoro::Task<void> RecognitionSession::lookup(KeptAudio audio, quint64 generation)
{
    QPointer<RecognitionSession> self(this);
    QFuture<std::optional<AudioFingerprint>> fingerprinting = fingerprintAway(std::move(audio));
    const std::optional<AudioFingerprint> fingerprint = co_await fingerprinting;
    if (!self)
        co_return;

    std::optional<SongMatch> match;
    if (fingerprint) {
        auto looking = m_matcher->lookup(*fingerprint);
        match = co_await std::move(looking);
        if (!self)
            co_return;
    }
    // Cleared even for a stale generation, so that the restarted listen can start its own lookup.
    m_lookupRunning = false;
    if (generation != m_generation)
        co_return;
    if (match)
        emit matchFound(*match);
    else
        emit noMatchFound();
}

QFuture<std::optional<AudioFingerprint>> RecognitionSession::fingerprintAway(KeptAudio audio)
{
    // Always finished with a result, even when the session goes first: its destructor waits for the pool.
    auto promise = std::make_shared<QPromise<std::optional<AudioFingerprint>>>();
    QFuture<std::optional<AudioFingerprint>> future = promise->future();
    promise->start();
    // The lambda holds its own reference to the promise and a copy of the audio, so it does not
    // depend on the session.
    m_fingerprinting.start([promise, audio = std::move(audio)] {
        promise->addResult(AudioFingerprint::of(audio));
        promise->finish();
    });
    return future;
}
