#include "Window/WindowSizing.h"

#include <algorithm>
#include <limits>

namespace KE {
namespace {

uint32_t scaleSide(uint32_t side, float scale)
{
    const double scaled = static_cast<double>(side) * scale + 0.5;
    if (!(scaled > 0.0))
        return 0;
    constexpr double kMax = std::numeric_limits<uint32_t>::max();
    return scaled >= kMax ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(scaled);
}

} // namespace

WindowSize scaleWindowSizeForDisplay(WindowSize requested, float contentScale, int usableWidth,
                                     int usableHeight)
{
    WindowSize out{scaleSide(requested.width, contentScale), scaleSide(requested.height, contentScale)};
    if (usableWidth > 0 && usableHeight > 0) {
        out.width = std::min(out.width, static_cast<uint32_t>(usableWidth));
        out.height = std::min(out.height, static_cast<uint32_t>(usableHeight));
    }
    return out;
}

} // namespace KE
