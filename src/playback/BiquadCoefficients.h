#pragma once

// The coefficients of one peaking band, already divided by a0.
struct BiquadCoefficients
{
    float b0 = 0;
    float b1 = 0;
    float b2 = 0;
    float a1 = 0;
    float a2 = 0;

    friend bool operator==(const BiquadCoefficients &, const BiquadCoefficients &) = default;
};
