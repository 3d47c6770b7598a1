#include "KestrixScene/SplineMesh.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cfloat>
#include <vector>

namespace {

using namespace KE::spline;

std::vector<Frame> straightFrames(int count, float step)
{
    std::vector<glm::vec3> points;
    for (int i = 0; i < count; ++i)
        points.push_back({step * static_cast<float>(i), 0, 0});
    return buildFrames(points, {0, 1, 0});
}

TEST(SplineTube, RingsOfAtLeastThreeSegmentsAndTheirTriangles)
{
    const std::vector<Frame> frames = straightFrames(5, 1.0f);
    struct Case {
        int segments;
        size_t ringVertices;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{4, 5}, Case{12, 13}}) {
        const MeshData tube = buildTube(frames, {0.5f, c.segments, 0});
        const size_t segments = c.ringVertices - 1;
        EXPECT_EQ(tube.positions.size(), 5 * c.ringVertices) << c.segments;
        EXPECT_EQ(tube.normals.size(), tube.positions.size());
        EXPECT_EQ(tube.indices.size(), 6 * segments * 4) << c.segments;
        for (size_t i = 0; i < tube.positions.size(); ++i) {
            const glm::vec3 axis(tube.positions[i].x, 0, 0);
            EXPECT_NEAR(glm::length(tube.positions[i] - axis), 0.5f, 1e-5f);
            EXPECT_NEAR(glm::length(tube.normals[i]), 1.0f, 1e-5f);
        }
    }
    const MeshData tube = buildTube(frames, {1.0f, 4, 0});
    // The seam vertex repeats the first with u = 1; the first quad's triangles.
    EXPECT_EQ(tube.uvs[4], glm::vec2(1, 0));
    EXPECT_NEAR(glm::length(tube.positions[4] - tube.positions[0]), 0.0f, 1e-5f);
    EXPECT_EQ(std::vector<uint32_t>(tube.indices.begin(), tube.indices.begin() + 6),
              (std::vector<uint32_t>{0, 5, 6, 0, 6, 1}));
    EXPECT_NEAR(tube.boundsMin.y, -1.0f, 1e-5f);
    EXPECT_NEAR(tube.boundsMax.x, 4.0f, 1e-5f);
}

TEST(SplineTube, TextureRunsAlongTheLengthAndRadiusNeverInverts)
{
    const std::vector<Frame> two = straightFrames(2, 5.0f);
    const MeshData tiled = buildTube(two, {1, 4, 2.0f});
    EXPECT_FLOAT_EQ(tiled.uvs.front().y, 0.0f);
    EXPECT_FLOAT_EQ(tiled.uvs.back().y, 2.5f);
    const MeshData stretched = buildTube(two, {1, 4, 0.0f});
    EXPECT_FLOAT_EQ(stretched.uvs.back().y, 1.0f);

    const MeshData collapsed = buildTube(two, {-3, 4, 0});
    for (const glm::vec3& p : collapsed.positions)
        EXPECT_TRUE(p.y == 0 && p.z == 0);

    const MeshData none = buildTube(straightFrames(1, 1), {1, 4, 0});
    EXPECT_TRUE(none.positions.empty() && none.indices.empty());
    EXPECT_EQ(none.boundsMin, glm::vec3(FLT_MAX));
    EXPECT_EQ(none.boundsMax, glm::vec3(-FLT_MAX));
}

TEST(SplineRibbon, StripsFaceTheirFramesOrTheCamera)
{
    const std::vector<RibbonSection> sections = {{{0, 0, 0}, 1, 0}, {{2, 0, 0}, 1, 0.5f}, {{4, 0, 0}, -1, 1}};
    RibbonParams flat;
    const MeshData ribbon = buildRibbon(sections, flat);
    ASSERT_EQ(ribbon.positions.size(), 6u);
    EXPECT_EQ(ribbon.indices, (std::vector<uint32_t>{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}));
    // Along the frame's binormal, normal up; a negative half width collapses.
    EXPECT_EQ(ribbon.positions[0], glm::vec3(0, 0, -1));
    EXPECT_EQ(ribbon.positions[1], glm::vec3(0, 0, 1));
    EXPECT_EQ(ribbon.positions[4], ribbon.positions[5]);
    EXPECT_EQ(ribbon.normals[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(ribbon.uvs[3], glm::vec2(1, 0.5f));

    RibbonParams facing;
    facing.faceCamera = true;
    facing.cameraPosition = {2, 10, 0}; // above the strip: it turns flat to the camera
    const MeshData turned = buildRibbon(sections, facing);
    EXPECT_EQ(turned.positions[2], glm::vec3(2, 0, -1));
    facing.cameraPosition = {50, 0, 0}; // straight ahead: the frame's binormal is kept
    EXPECT_EQ(buildRibbon(sections, facing).positions[0], ribbon.positions[0]);

    RibbonParams twoSided;
    twoSided.twoSided = true;
    const MeshData both = buildRibbon(sections, twoSided);
    ASSERT_EQ(both.positions.size(), 12u);
    EXPECT_EQ(both.normals[6], -both.normals[0]);
    EXPECT_EQ(std::vector<uint32_t>(both.indices.begin() + 12, both.indices.begin() + 18),
              (std::vector<uint32_t>{6, 9, 7, 6, 8, 9}));

    EXPECT_TRUE(buildRibbon({sections[0]}, flat).positions.empty());
}

TEST(SplineMesh, InterleavedVerticesArePositionNormalUv)
{
    MeshData mesh;
    mesh.positions = {{1, 2, 3}, {4, 5, 6}};
    mesh.normals = {{0, 1, 0}, {0, 0, 1}};
    mesh.uvs = {{0.25f, 0.5f}, {0.75f, 1}};
    EXPECT_EQ(interleave(mesh),
              (std::vector<float>{1, 2, 3, 0, 1, 0, 0.25f, 0.5f, 4, 5, 6, 0, 0, 1, 0.75f, 1}));
    mesh.uvs.pop_back();
    EXPECT_EQ(interleave(mesh).back(), 0.0f);
}

} // namespace
