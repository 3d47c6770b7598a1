#include "KestrixScene/DebugDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DebugDraw, BoxEdgesComeAsTwoLoopsThenTheirJoins)
{
    DebugDrawBuffer buffer;
    const glm::vec3 color(1, 0, 0);
    buffer.line({9, 9, 9}, {8, 8, 8}, color);
    buffer.aabb({0, 0, 0}, {1, 2, 3}, color);
    ASSERT_EQ(buffer.lines.size(), 13u);
    EXPECT_EQ(buffer.lines[0].from, glm::vec3(9, 9, 9));
    const glm::vec3 expected[12][2] = {
        {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 2, 0}}, {{1, 2, 0}, {0, 2, 0}}, {{0, 2, 0}, {0, 0, 0}},
        {{0, 0, 3}, {1, 0, 3}}, {{1, 0, 3}, {1, 2, 3}}, {{1, 2, 3}, {0, 2, 3}}, {{0, 2, 3}, {0, 0, 3}},
        {{0, 0, 0}, {0, 0, 3}}, {{1, 0, 0}, {1, 0, 3}}, {{1, 2, 0}, {1, 2, 3}}, {{0, 2, 0}, {0, 2, 3}},
    };
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(buffer.lines[i + 1].from, expected[i][0]) << i;
        EXPECT_EQ(buffer.lines[i + 1].to, expected[i][1]) << i;
        EXPECT_EQ(buffer.lines[i + 1].color, color);
    }

    DebugDrawBuffer point;
    point.aabb({4, 4, 4}, {4, 4, 4}, color);
    ASSERT_EQ(point.lines.size(), 12u);
    for (const DebugLine& l : point.lines)
        EXPECT_TRUE(l.from == glm::vec3(4) && l.to == glm::vec3(4));
}

TEST(DebugDraw, SphereStepsThroughThreeCircles)
{
    DebugDrawBuffer buffer;
    buffer.sphere({1, 1, 1}, 2, {0, 1, 0}, 4);
    ASSERT_EQ(buffer.lines.size(), 12u);
    const auto near = [](const glm::vec3& a, const glm::vec3& b) {
        return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f && std::abs(a.z - b.z) < 1e-5f;
    };
    // First step: XZ, XY, YZ from angle 0 to a quarter turn.
    EXPECT_TRUE(near(buffer.lines[0].from, {3, 1, 1}) && near(buffer.lines[0].to, {1, 1, 3}));
    EXPECT_TRUE(near(buffer.lines[1].from, {3, 1, 1}) && near(buffer.lines[1].to, {1, 3, 1}));
    EXPECT_TRUE(near(buffer.lines[2].from, {1, 3, 1}) && near(buffer.lines[2].to, {1, 1, 3}));
    // The last step closes each circle.
    EXPECT_TRUE(near(buffer.lines[9].to, {3, 1, 1}));

    buffer.sphere({0, 0, 0}, 1, {0, 1, 0}, 0);
    buffer.sphere({0, 0, 0}, 1, {0, 1, 0}, -3);
    EXPECT_EQ(buffer.lines.size(), 12u);
}

} // namespace
