// The cell manifest: reading the "cells" object, grid indices, distances of
// cells to points and anchors, and the rows of `around`.

#include "KestrixScene/CellManifest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using KE::CellAnchor;
using KE::CellManifest;

CellManifest parsed(const std::string& text)
{
    CellManifest m;
    EXPECT_TRUE(CellManifest::parse(text, m)) << text;
    return m;
}

TEST(CellManifest, DefaultsFollowFromTheCellSize)
{
    const CellManifest m = parsed(R"({"cellSize": 64, "dir": "A.cells", "list": []})");
    EXPECT_EQ(m.version, 1);
    EXPECT_FLOAT_EQ(m.loadRadius, 64.0f);
    EXPECT_FLOAT_EQ(m.unloadRadius, 80.0f);
    EXPECT_FLOAT_EQ(m.lookaheadSec, 2.0f);
    EXPECT_TRUE(m.list.empty());
    EXPECT_TRUE(m.around(glm::dvec3(0.0), 1e9).empty());
}

TEST(CellManifest, MalformedObjectsFailAndLeaveTheDefaults)
{
    const char* cases[] = {
        "not json",
        "[1, 2]",
        R"({"cellSize": 0, "dir": "A", "list": []})",
        R"({"cellSize": -4, "dir": "A", "list": []})",
        R"({"cellSize": 1e300, "dir": "A", "list": []})", // infinite as a float
        R"({"cellSize": 8, "list": []})",
        R"({"cellSize": 8, "dir": "", "list": []})",
        R"({"cellSize": 8, "dir": 3, "list": []})",
        R"({"cellSize": 8, "dir": "A"})",
        R"({"cellSize": 8, "dir": "A", "list": {}})",
        R"({"cellSize": 8, "dir": "A", "list": [[1.0, 2]]})",
        R"({"cellSize": 8, "dir": "A", "list": [[1, 2], [3]]})",
        R"({"cellSize": 8, "dir": "A", "list": [[1, 2], 5]})",
    };
    for (const char* text : cases) {
        CellManifest m;
        m.dir = "stale";
        m.list.push_back({});
        EXPECT_FALSE(CellManifest::parse(text, m)) << text;
        EXPECT_TRUE(m.dir.empty() && m.list.empty() && m.cellSize == 0.0f && m.lookaheadSec == 2.0f) << text;
    }
}

TEST(CellManifest, NumbersAreClampedAndListEntriesReadLeniently)
{
    const CellManifest m = parsed(R"({"version": 0, "cellSize": 1e-30, "loadRadius": 50, "unloadRadius": 10,
        "lookaheadSec": -1, "dir": "A", "list": [[3, -4], [3, 4, -1, 2], [3, 4, 10, 2, 99], [-7, 8, 5000000000]]})");
    EXPECT_EQ(m.version, 1);
    EXPECT_FLOAT_EQ(m.unloadRadius, 50.0f);
    EXPECT_FLOAT_EQ(m.lookaheadSec, 0.0f);
    ASSERT_EQ(m.list.size(), 4u);
    EXPECT_EQ(m.list[0].y, -4);
    EXPECT_EQ(m.list[0].entities, 0u);
    EXPECT_EQ(m.list[0].bodies, 0u);
    EXPECT_EQ(m.list[1].entities, 0u);
    EXPECT_EQ(m.list[1].bodies, 2u);
    EXPECT_EQ(m.list[2].entities, 10u);
    EXPECT_EQ(m.list[3].x, -7);
    EXPECT_EQ(m.list[3].entities, UINT32_MAX);
    EXPECT_EQ(parsed(R"({"version": 2.5, "cellSize": 1, "dir": "A", "list": []})").version, 1);
    EXPECT_EQ(parsed(R"({"version": 3, "cellSize": 1, "dir": "A", "list": []})").version, 3);
}

TEST(CellManifest, CellIndexFloorsAndSaturates)
{
    struct Case {
        double v;
        float size;
        int32_t want;
    } cases[] = {{-0.5, 10, -1},
                 {10, 10, 1},
                 {9.999, 10, 0},
                 {0, 10, 0},
                 {1e300, 1, std::numeric_limits<int32_t>::max()},
                 {-1e300, 1, std::numeric_limits<int32_t>::min()}};
    for (const Case& c : cases)
        EXPECT_EQ(CellManifest::cellIndex(c.v, c.size), c.want) << c.v;
}

TEST(CellManifest, DistancesIgnoreHeightAndScaleWithTheAnchor)
{
    CellManifest m;
    m.cellSize = 10.0f;
    EXPECT_EQ(m.distanceTo(glm::dvec3(5, 0, 5), 0, 0), 0.0);
    EXPECT_EQ(m.distanceTo(glm::dvec3(10, 0, 10), 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(m.distanceTo(glm::dvec3(25, 100, 5), 0, 0), 15.0);
    EXPECT_TRUE(std::isinf(m.distanceTo(std::vector<CellAnchor>{}, 0, 0)));

    // Velocity 10 m/s for 2 s reaches a cell 20 m ahead as if standing there.
    m.lookaheadSec = 2.0f;
    CellAnchor moving;
    moving.velocity = glm::vec3(10, 0, 0);
    moving.scale = 0.0f;
    EXPECT_DOUBLE_EQ(m.distanceTo(std::vector<CellAnchor>{moving}, 2, 0), 0.0);
    CellAnchor big;
    big.scale = 2.0f;
    EXPECT_DOUBLE_EQ(m.distanceTo(std::vector<CellAnchor>{big}, 5, 0), 25.0); // 50 m away
}

TEST(CellManifest, AroundBandsSlicesAndOrder)
{
    CellManifest m = parsed(R"({"cellSize": 10, "loadRadius": 100, "unloadRadius": 125, "dir": "D",
        "list": [[10, 0, 129], [-12, 0, 128], [13, 0, 257], [0, -11], [20, 20]]})");
    const auto rows = m.around(glm::dvec3(0, 7, 0), 200.0);
    struct Row {
        int32_t x, y;
        double distance;
        uint8_t band;
        uint32_t slices;
    } want[] = {{0, -11, 100, 0, 1}, {10, 0, 100, 0, 3}, {-12, 0, 110, 1, 1}, {13, 0, 130, 2, 4}};
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].x, want[i].x) << i;
        EXPECT_EQ(rows[i].y, want[i].y) << i;
        EXPECT_DOUBLE_EQ(rows[i].distance, want[i].distance) << i;
        EXPECT_EQ(rows[i].band, want[i].band) << i;
        EXPECT_EQ(rows[i].slices, want[i].slices) << i;
    }
}

TEST(CellManifest, CellPathUsesTheFolderVerbatim)
{
    CellManifest m;
    m.dir = "Maps/Forest.cells";
    EXPECT_EQ(m.cellPath(-3, 12), "Maps/Forest.cells/cell_-3_12.kescene");
    m.dir = "Maps/";
    EXPECT_EQ(m.cellPath(-3, 12), "Maps//cell_-3_12.kescene");
}

} // namespace
