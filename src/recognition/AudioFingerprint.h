#pragma once

#include "recognition/KeptAudio.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The chromaprint fingerprint of a stretch of audio and the whole seconds it covers.
struct AudioFingerprint
{
    QList<quint32> raw;
    QByteArray encoded; // compressed and base64-encoded, as the lookup service takes it
    int seconds = 0;

    // Computes it with a context of its own (a context ends with its stream); nothing when the audio is too
    // short to give one. Safe on any thread.
    static std::optional<AudioFingerprint> of(const KeptAudio &audio);
};
