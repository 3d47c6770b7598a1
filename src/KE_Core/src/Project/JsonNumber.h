#pragma once
// Narrowing JSON numbers (held as doubles) without undefined behaviour: a value
// beyond the range of the target keeps its sign as infinity (float) or is
// saturated (integers), so later finiteness and range checks see it.

#include <cmath>
#include <cstdint>
#include <limits>

namespace KE {

inline float narrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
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
