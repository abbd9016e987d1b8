#pragma once

#include "recognition/SongMatcher.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>
#include <utility>

// A matcher whose lookups wait until the test answers them, oldest first. The script outlives the matcher, so
// that a test can answer a lookup after the matcher's owner is gone.
class ScriptedSongMatcher : public SongMatcher
{
public:
    struct Script
    {
        using Promise = QPromise<std::optional<SongMatch>>;

        QList<AudioFingerprint> asked;
        QList<std::shared_ptr<Promise>> waiting;
        int delivered = 0; // answers the asking side has taken in

        void answer(const std::optional<SongMatch> &match)
        {
            const std::shared_ptr<Promise> promise = waiting.takeFirst();
            promise->addResult(match);
            promise->finish();
        }

        // A future left without a result would crash whoever awaits it.
        ~Script()
        {
            while (!waiting.isEmpty())
                answer(std::nullopt);
        }
    };

    explicit ScriptedSongMatcher(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }

    QCoro::Task<std::optional<SongMatch>> lookup(AudioFingerprint fingerprint) override
    {
        auto promise = std::make_shared<Script::Promise>();
        promise->start();
        const QFuture<std::optional<SongMatch>> answer = promise->future();
        m_script->asked.append(std::move(fingerprint));
        m_script->waiting.append(promise);
        // The matcher may be gone when the answer comes; a strong hold here would keep the script, and with it
        // the unanswered promise, alive for ever.
        const std::weak_ptr<Script> script = m_script;
        std::optional<SongMatch> match = co_await answer;
        if (const std::shared_ptr<Script> alive = script.lock())
            ++alive->delivered;
        co_return match;
    }

private:
    std::shared_ptr<Script> m_script;
};
