/*
 * Computes a chromaprint fingerprint from kept audio through functions resolved at run time from
 * the chromaprint library. Chromaprint::instance opens the library and resolves all eight
 * functions once per process; of() then feeds every chunk into a fresh context, finishes it,
 * copies out the raw and encoded fingerprints, and returns nothing at the first step that fails.
 */
#include "recognition/AudioFingerprint.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <chromaprint.h>

#include <memory>
#include <type_traits>

Q_LOGGING_CATEGORY(lcFingerprint, "zeduzizuz.fingerprint")

namespace {

// The library is opened on the first fingerprint, not linked: it pulls in the whole codec stack, whose
// loading would otherwise delay every start of the program by tens of milliseconds.
struct Chromaprint
{
    decltype(&chromaprint_new) make = nullptr;
    decltype(&chromaprint_free) free = nullptr;
    decltype(&chromaprint_start) start = nullptr;
    decltype(&chromaprint_feed) feed = nullptr;
    decltype(&chromaprint_finish) finish = nullptr;
    decltype(&chromaprint_get_raw_fingerprint) rawFingerprint = nullptr;
    decltype(&chromaprint_get_fingerprint) fingerprint = nullptr;
    decltype(&chromaprint_dealloc) dealloc = nullptr;

    // All eight must resolve; a library lacking any one counts as absent.
    bool loaded() const
    {
        return make && free && start && feed && finish && rawFingerprint && fingerprint && dealloc;
    }

    static const Chromaprint &instance()
    {
        // Initialised once, safely from any thread; the library stays loaded.
        static const Chromaprint functions = [] {
            Chromaprint result;
            QLibrary library(QStringLiteral("chromaprint"), CHROMAPRINT_VERSION_MAJOR);
            if (!library.load()) {
                qCWarning(lcFingerprint) << library.errorString();
                return result;
            }
            // The cast target is the field's own function-pointer type, so each field gets the
            // symbol of the same name with its declared signature.
            const auto resolve = [&library](auto &function, const char *name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            };
            resolve(result.make, "chromaprint_new");
            resolve(result.free, "chromaprint_free");
            resolve(result.start, "chromaprint_start");
            resolve(result.feed, "chromaprint_feed");
            resolve(result.finish, "chromaprint_finish");
            resolve(result.rawFingerprint, "chromaprint_get_raw_fingerprint");
            resolve(result.fingerprint, "chromaprint_get_fingerprint");
            resolve(result.dealloc, "chromaprint_dealloc");
            // A partial result is kept anyway: being static it is never retried, and loaded()
            // stays false, so every later fingerprint returns nothing.
            if (!result.loaded())
                qCWarning(lcFingerprint) << "chromaprint lacks a function";
            return result;
        }();
        return functions;
    }
};

} // namespace

std::optional<AudioFingerprint> AudioFingerprint::of(const KeptAudio &audio)
{
    // Empty audio returns before the library is touched, so it is not opened for nothing.
    if (audio.frames() == 0)
        return std::nullopt;
    const Chromaprint &chromaprint = Chromaprint::instance();
    if (!chromaprint.loaded())
        return std::nullopt;
    // The deleter is the library's free, so the context is released on every early return below.
    const std::unique_ptr<ChromaprintContext, void (*)(ChromaprintContext *)> context(
        chromaprint.make(CHROMAPRINT_ALGORITHM_DEFAULT), chromaprint.free);
    if (!context || !chromaprint.start(context.get(), audio.sampleRate(), audio.channels()))
        return std::nullopt;
    for (const QByteArray &chunk : audio.chunks()) {
        // The size counts samples of all channels together.
        const auto samples = int(chunk.size() / qsizetype(sizeof(qint16)));
        if (!chromaprint.feed(context.get(), reinterpret_cast<const int16_t *>(chunk.constData()), samples))
            return std::nullopt;
    }
    if (!chromaprint.finish(context.get()))
        return std::nullopt;

    uint32_t *raw = nullptr;
    int size = 0;
    if (!chromaprint.rawFingerprint(context.get(), &raw, &size) || !raw)
        return std::nullopt;
    AudioFingerprint result;
    // The library's buffer is copied first, then released with its own dealloc.
    result.raw = QList<quint32>(raw, raw + size);
    chromaprint.dealloc(raw);
    if (result.raw.isEmpty())
        return std::nullopt;

    char *encoded = nullptr;
    if (!chromaprint.fingerprint(context.get(), &encoded) || !encoded)
        return std::nullopt;
    result.encoded = QByteArray(encoded);
    chromaprint.dealloc(encoded);
    // Whole seconds, truncated: 441000 frames at 44100 Hz give 10, and 66150 give 1.
    result.seconds = int(audio.frames() / audio.sampleRate());
    return result;
}
