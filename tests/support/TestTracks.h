#pragma once

#include "catalog/Track.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// A song's fields as a test names them, in Track's order:
// testTrack({.url = QUrl("file:///m/uno.mp3"), .title = "Uno", .cloudID = "abcdefghijk"}).
// What a test leaves out is the plain case: a fresh id, "Artista", "Álbum", no artwork, not a preview clip,
// no catalog video. Every field has an initializer, so that leaving one out draws no warning.
struct TestTrackFields
{
    QUuid id = QUuid::createUuid();
    QUrl url{};
    QString title{};
    QString artist = QStringLiteral("Artista");
    QString album = QStringLiteral("Álbum");
    std::optional<QUrl> artworkURL{};
    bool isPreview = false;
    std::optional<QString> cloudID{};
};

inline Track testTrack(const TestTrackFields &fields)
{
    return {fields.id,    fields.url,        fields.title,     fields.artist,
            fields.album, fields.artworkURL, fields.isPreview, fields.cloudID};
}
