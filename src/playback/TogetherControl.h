#pragma once

// A transport command that the player offers to a listening-together session before acting on it.
struct TogetherControl
{
    enum class Kind { Seek, Play, Pause, Next, Previous };

    Kind kind = Kind::Play;
    // The target position of a seek; zero for the other kinds.
    double seconds = 0;

    static TogetherControl seek(double seconds) { return {Kind::Seek, seconds}; }
    static TogetherControl play() { return {Kind::Play, 0}; }
    static TogetherControl pause() { return {Kind::Pause, 0}; }
    static TogetherControl next() { return {Kind::Next, 0}; }
    static TogetherControl previous() { return {Kind::Previous, 0}; }

    friend bool operator==(const TogetherControl &, const TogetherControl &) = default;
};
