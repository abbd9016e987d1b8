/*
 * Measures decoding a stored list of 100 tracks from compact JSON.
 */
#include "catalog/Track.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

// A per-user record of 100 tracks is decoded whenever an owner becomes active.
static void decodeHundredTracks(benchmark::State &state)
{
    QList<Track> tracks;
    for (int i = 0; i < 100; ++i) {
        // Uses i % 10, so ten cloud IDs and video addresses each repeat ten times.
        tracks.append({.id = QUuid::createUuid(),
                       .url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=abcdefghi%1").arg(i % 10)),
                       .title = QStringLiteral("Canción %1").arg(i),
                       .artist = QStringLiteral("Artista"),
                       .album = QStringLiteral("YouTube Music"),
                       .artworkURL = QUrl(QStringLiteral("https://lh3.googleusercontent.com/a%1=w120-h120").arg(i)),
                       .cloudID = QStringLiteral("abcdefghi%1").arg(i % 10)});
    }
    // Encoded once, before timing, so each iteration times only the JSON parse and the track
    // decoding.
    const QByteArray stored = QJsonDocument(Track::listToJson(tracks)).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        auto decoded = Track::listFromJson(QJsonDocument::fromJson(stored).array());
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(decodeHundredTracks);

BENCHMARK_MAIN();
