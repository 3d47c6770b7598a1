#include "KestrixScene/DebugDraw.h"

#include <array>
#include <cmath>
#include <cstddef>

void DebugDrawBuffer::line(const glm::vec3& from, const glm::vec3& to, const glm::vec3& color)
{
    lines.push_back(DebugLine{from, to, color});
}

void DebugDrawBuffer::aabb(const glm::vec3& n, const glm::vec3& x, const glm::vec3& color)
{
    const std::array<glm::vec3, 4> low = {glm::vec3(n.x, n.y, n.z), glm::vec3(x.x, n.y, n.z),
                                          glm::vec3(x.x, x.y, n.z), glm::vec3(n.x, x.y, n.z)};
    std::array<glm::vec3, 4> high = low;
    for (glm::vec3& corner : high)
        corner.z = x.z;
    for (size_t i = 0; i < 4; ++i)
        line(low[i], low[(i + 1) % 4], color);
    for (size_t i = 0; i < 4; ++i)
        line(high[i], high[(i + 1) % 4], color);
    for (size_t i = 0; i < 4; ++i)
        line(low[i], high[i], color);
}

void DebugDrawBuffer::sphere(const glm::vec3& c, float r, const glm::vec3& color, int segments)
{
    if (segments <= 0)
        return;
    constexpr float kTwoPi = 6.28318530718f;
    lines.reserve(lines.size() + 3 * static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        line(c + r * glm::vec3(c0, 0, s0), c + r * glm::vec3(c1, 0, s1), color);
        line(c + r * glm::vec3(c0, s0, 0), c + r * glm::vec3(c1, s1, 0), color);
        line(c + r * glm::vec3(0, c0, s0), c + r * glm::vec3(0, c1, s1), color);
    }
}
