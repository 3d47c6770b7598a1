#pragma once
// Narrowing JSON numbers (held as doubles) without undefined behaviour.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace KE {

// A value beyond the float range keeps its sign as infinity, so later
// finiteness checks see it.
inline float narrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Like narrowToFloat, but a value beyond the float range becomes the largest
// finite float of its sign, so the result can be written back as a number.
inline float saturateToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

// Truncates toward zero; NaN gives 0.
inline int64_t saturateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace KE
