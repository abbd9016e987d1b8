#pragma once

#include "recognition/AudioBlock.h"
#include "recognition/AudioFingerprint.h"
#include "recognition/KeptAudio.h"
#include "recognition/SongMatch.h"
#include "recognition/SongMatcher.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// Matches the audio streamed to it: after the first 12 s of audio, and then every 6 s of audio, it
// fingerprints what it kept (the last 120 s at most) away from the GUI thread and looks it up. Lookups never
// overlap: one that falls due while another runs waits for the next audio after it. Every lookup ends in one
// report, unless the session restarted since it began. Lives on the GUI thread.
class RecognitionSession : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds firstLookupAfter{12};
    static constexpr std::chrono::seconds lookupEvery{6};

    explicit RecognitionSession(std::unique_ptr<SongMatcher> matcher, QObject *parent = nullptr);
    // Waits for a fingerprint being computed.
    ~RecognitionSession() override;

    // Keeps the audio and starts a lookup when one is due.
    void matchStreamingAudio(const AudioBlock &block);
    // Forgets the audio heard so far and the reports of lookups under way: a new listen starts from nothing.
    void restart();

signals:
    void matchFound(const SongMatch &match);
    void noMatchFound();

private:
    QCoro::Task<void> lookup(KeptAudio audio, quint64 generation);
    QFuture<std::optional<AudioFingerprint>> fingerprintAway(KeptAudio audio);

    std::unique_ptr<SongMatcher> m_matcher;
    KeptAudio m_kept;
    qint64 m_heardFrames = 0;            // since the restart, at the kept audio's rate
    std::chrono::seconds m_nextLookup{firstLookupAfter};
    bool m_lookupRunning = false;
    quint64 m_generation = 0;
    QThreadPool m_fingerprinting;
};
