#pragma once

#include <QString>

// What the desktop's media controls show of the current song.
struct NowPlaying
{
    QString trackId; // stable key of the song; a new key is a new song to the desktop
    QString title;
    QString artist;
    QString album;
    double duration = 0; // seconds; 0 while unknown
    double position = 0; // seconds
    bool playing = false;

    friend bool operator==(const NowPlaying &, const NowPlaying &) = default;
};
