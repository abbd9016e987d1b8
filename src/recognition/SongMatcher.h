#pragma once

#include "recognition/AudioFingerprint.h"
#include "recognition/SongMatch.h"

#include <QCoro/QCoroTask>

#include <optional>

// Finds the song a fingerprint belongs to.
class SongMatcher
{
public:
    virtual ~SongMatcher() = default;

    // The match, or nothing when the service knows no song for it or cannot answer. Never throws. The task
    // does not use the matcher once its request is on its way, so the matcher may go first.
    virtual QCoro::Task<std::optional<SongMatch>> lookup(AudioFingerprint fingerprint) = 0;
};
