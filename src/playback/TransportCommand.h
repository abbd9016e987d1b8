#pragma once

// A transport command that the player offers first to whoever drives it from elsewhere (a listening-together
// session) before acting on it itself.
struct TransportCommand
{
    enum class Kind { Seek, Play, Pause, Next, Previous };

    Kind kind = Kind::Play;
    // The target position of a seek; zero for the other kinds.
    double seconds = 0;

    static TransportCommand seek(double seconds) { return {Kind::Seek, seconds}; }
    static TransportCommand play() { return {Kind::Play, 0}; }
    static TransportCommand pause() { return {Kind::Pause, 0}; }
    static TransportCommand next() { return {Kind::Next, 0}; }
    static TransportCommand previous() { return {Kind::Previous, 0}; }

    friend bool operator==(const TransportCommand &, const TransportCommand &) = default;
};
