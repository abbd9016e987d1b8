#include "recognition/AudioFingerprint.h"

#include <chromaprint.h>

#include <memory>

std::optional<AudioFingerprint> AudioFingerprint::of(const KeptAudio &audio)
{
    if (audio.frames() == 0)
        return std::nullopt;
    const std::unique_ptr<ChromaprintContext, void (*)(ChromaprintContext *)> context(
        chromaprint_new(CHROMAPRINT_ALGORITHM_DEFAULT), chromaprint_free);
    if (!context || !chromaprint_start(context.get(), audio.sampleRate(), audio.channels()))
        return std::nullopt;
    for (const QByteArray &chunk : audio.chunks()) {
        // The size counts samples of all channels together.
        const auto samples = int(chunk.size() / qsizetype(sizeof(qint16)));
        if (!chromaprint_feed(context.get(), reinterpret_cast<const int16_t *>(chunk.constData()), samples))
            return std::nullopt;
    }
    if (!chromaprint_finish(context.get()))
        return std::nullopt;

    uint32_t *raw = nullptr;
    int size = 0;
    if (!chromaprint_get_raw_fingerprint(context.get(), &raw, &size) || !raw)
        return std::nullopt;
    AudioFingerprint result;
    result.raw = QList<quint32>(raw, raw + size);
    chromaprint_dealloc(raw);
    if (result.raw.isEmpty())
        return std::nullopt;

    char *encoded = nullptr;
    if (!chromaprint_get_fingerprint(context.get(), &encoded) || !encoded)
        return std::nullopt;
    result.encoded = QByteArray(encoded);
    chromaprint_dealloc(encoded);
    result.seconds = int(audio.frames() / audio.sampleRate());
    return result;
}
