#pragma once

// The last two inputs and outputs of one band on one channel; a new state is silent.
struct BiquadState
{
    float x1 = 0;
    float x2 = 0;
    float y1 = 0;
    float y2 = 0;

    friend bool operator==(const BiquadState &, const BiquadState &) = default;
};
