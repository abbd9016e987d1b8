#pragma once

#include <algorithm>
#include <vector>

// The middle value (the mean of the two middle ones for an even count); -1 for no values, which no time or
// size can be.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
