#pragma once

#include "ScriptedBackend.h"
#include "TestTracks.h"
#include "catalog/Track.h"
#include "ManualClock.h"
#include "playback/MusicPlayer.h"
#include "playback/ResolvedAudioStream.h"
#include "playback/YTDLPError.h"

#include <QHash>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// A MusicPlayer on two ScriptedBackends, with a resolver answered from a table: everything the player
// decides, nothing that sounds, in milliseconds. Header-only: tests that use it link zz_playback.
class BackendHarness
{
public:
    struct Resolutions
    {
        // Video → its stream; a video without one fails.
        QHash<QString, ResolvedAudioStream> streams;
        // Video → milliseconds a resolution of it takes (else the next turn of the event loop).
        QHash<QString, int> delays;
        // Every resolution asked for, in order, and every stream forgotten.
        QStringList asked;
        QStringList forgotten;
    };

    BackendHarness()
        : resolutions(std::make_shared<Resolutions>())
    {
        platform = new ScriptedBackend;
        web = new ScriptedBackend;
        std::shared_ptr<Resolutions> table = resolutions;
        MusicPlayer::Backends backends{
            .platform = platform,
            .web = web,
            .resolve = [table](QString videoID) { return resolve(table, std::move(videoID)); },
            .forgetStream = [table](const QString &videoID) { table->forgotten.append(videoID); },
            .random =
                [this](quint32 bound) {
                    bounds.append(bound);
                    return draws.isEmpty() ? 0 : draws.takeFirst();
                },
            .clock = clock,
        };
        player = std::make_unique<MusicPlayer>(std::move(backends));
    }

    static Track catalogTrack(const QString &videoID, const QString &title)
    {
        return testTrack({.url = QUrl(QStringLiteral("https://catalog.invalid/watch?v=") + videoID),
                          .title = title,
                          .artist = QStringLiteral("Artista de ") + title,
                          .album = QStringLiteral("Álbum de ") + title,
                          .cloudID = videoID});
    }

    static Track addressTrack(const QString &title, std::optional<QString> cloudID = std::nullopt)
    {
        return testTrack({.url = QUrl(QStringLiteral("file:///music/") + title + QStringLiteral(".wav")),
                          .title = title,
                          .artist = QStringLiteral("Artista de ") + title,
                          .album = QStringLiteral("Álbum de ") + title,
                          .cloudID = std::move(cloudID)});
    }

    // Songs that play on the platform backend from their own address.
    static QList<Track> addressSongs(int count)
    {
        QList<Track> list;
        for (int i = 0; i < count; ++i)
            list.append(addressTrack(QStringLiteral("Canción %1").arg(i)));
        return list;
    }

    void setStream(const QString &videoID, const QUrl &url, std::optional<double> duration = std::nullopt,
                   const QMap<QString, QString> &headers = {}, int delayMs = 0)
    {
        resolutions->streams.insert(videoID, ResolvedAudioStream{url, duration, headers});
        resolutions->delays.insert(videoID, delayMs);
    }

    std::shared_ptr<Resolutions> resolutions;
    ScriptedBackend *platform = nullptr;
    ScriptedBackend *web = nullptr;
    QList<quint32> draws;
    QList<quint32> bounds;
    // The sleep timer's clock; it moves only when the test moves it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<MusicPlayer> player;

private:
    static QCoro::Task<ResolvedAudioStream> resolve(std::shared_ptr<Resolutions> table, QString videoID)
    {
        table->asked.append(videoID);
        // QCoro's sleep rather than awaiting QTimer::timeout: that private signal's argument is bound as a
        // null reference, which the undefined-behaviour sanitizer rejects.
        co_await QCoro::sleepFor(std::chrono::milliseconds(table->delays.value(videoID, 0)));
        const auto found = table->streams.constFind(videoID);
        if (found == table->streams.constEnd())
            throw YTDLPError::invalidOutput();
        co_return *found;
    }
};
