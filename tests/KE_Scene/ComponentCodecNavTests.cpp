#include "ComponentCodecTestSupport.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/NavComponents.h"
#include "KestrixScene/NavigationSystem.h"
#include "KestrixScene/SceneSerializer.h"

#include <cmath>
#include <limits>

using json = nlohmann::json;

namespace {

class NavCodecs : public ke::test::ComponentCodecTest {
protected:
    template <typename T>
    static std::string blob(const std::vector<T>& values)
    {
        return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(values.data()),
                                             values.size() * 4);
    }

    // A flat 20 x 20 floor of two triangles.
    static std::vector<float> floorVerts() { return {-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10}; }
    static std::vector<int32_t> floorTris() { return {0, 2, 1, 0, 3, 2}; }

    static json navMeshWith(const std::vector<float>& verts, const std::vector<int32_t>& tris,
                            const json& config = json::object())
    {
        return json{{"config", config}, {"geometry", {{"vertsB64", blob(verts)}, {"trisB64", blob(tris)}}}};
    }

    static json defaultConfig()
    {
        return json{{"cellSize", 0.30000001192092896},
                    {"cellHeight", 0.20000000298023224},
                    {"walkableHeight", 2.0},
                    {"walkableClimb", 0.8999999761581421},
                    {"walkableRadius", 0.6000000238418579},
                    {"maxSlope", 45.0},
                    {"maxEdgeLen", 12.0},
                    {"maxSimplification", 1.2999999523162842},
                    {"minRegionArea", 8.0},
                    {"mergeRegionArea", 20.0},
                    {"detailSampleDist", 6.0},
                    {"detailMaxError", 1.0}};
    }
};

} // namespace

TEST_F(NavCodecs, StoredFormsReadAndWriteBack)
{
    json halfCell = defaultConfig();
    halfCell["cellSize"] = 0.5;
    const json agent{{"targetPos", {0.0, 0.0, 0.0}},
                     {"speed", 3.5},
                     {"stoppingDist", 0.10000000149011612},
                     {"autoStart", false}};
    expectTable({
        {"no geometry writes the settings only", "navmesh", json::object(), {{"config", defaultConfig()}}},
        {"one setting changed", "navmesh", {{"config", {{"cellSize", 0.5}}}}, {{"config", halfCell}}},
        {"vertices without triangles",
         "navmesh",
         {{"geometry", {{"vertsB64", blob(floorVerts())}, {"trisB64", 5}}}},
         {{"config", defaultConfig()}, {"geometry", {{"vertsB64", blob(floorVerts())}}}}},
        {"geometry of another type", "navmesh", {{"geometry", "abc"}}, {{"config", defaultConfig()}}},
        {"empty agent", "navagent", json::object(), agent},
        {"agent target as text",
         "navagent",
         {{"targetPos", "north"}, {"autoStart", true}},
         {{"targetPos", {0.0, 0.0, 0.0}},
          {"speed", 3.5},
          {"stoppingDist", 0.10000000149011612},
          {"autoStart", true}}},
    });
    for (const auto& [key, value] : std::vector<std::pair<const char*, json>>{
             {"navagent", {{"speed", "fast"}}},
             {"navagent", {{"autoStart", 1}}},
             {"navagent", {{"targetPos", {1, "2", 3}}}},
             {"navmesh", {{"config", 3}}},
             {"navmesh", {{"config", {{"cellSize", "small"}}}}},
             {"navmesh", 7},
         })
        EXPECT_TRUE(readFails(key, value));
}

TEST_F(NavCodecs, ANavMeshWithGeometryIsBakedOnLoadAndItsInputKept)
{
    const entt::entity e = read(json{{"navmesh", navMeshWith(floorVerts(), floorTris())}});
    const auto& c = reg.get<NavMeshComponent>(e);
    EXPECT_TRUE(c.navMesh);
    EXPECT_TRUE(c.navQuery);
    EXPECT_FALSE(c.bakePending);
    EXPECT_TRUE(c.showDebugMesh);
    EXPECT_EQ(c.geometry.verts, floorVerts());
    EXPECT_EQ(c.geometry.tris, floorTris());
    EXPECT_EQ(log.count(KE::Log::Cat::Nav, KE::LogLevel::Info, "NavMesh baked: "), 1);

    // The input, not the baked mesh, is what a save keeps.
    for (const json& stored : {throughText(e), throughCbor(e)}) {
        EXPECT_EQ(stored, serializeComponents(reg, e));
        EXPECT_TRUE(reg.get<NavMeshComponent>(read(stored)).navQuery);
    }

    // Without triangles nothing is baked.
    const auto& vertsOnly =
        readAs<NavMeshComponent>("navmesh", {{"geometry", {{"vertsB64", blob(floorVerts())}}}});
    EXPECT_FALSE(vertsOnly.navMesh);
    EXPECT_TRUE(vertsOnly.bakePending);
    EXPECT_EQ(vertsOnly.geometry.verts.size(), 12u);
}

TEST_F(NavCodecs, MalformedGeometryFromAFileIsRefusedWithAnErrorAndTheLoadGoesOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        json navmesh;
        const char* message;
    };
    const std::vector<Case> cases{
        {"index past the vertices", navMeshWith(floorVerts(), {0, 2, 1, 0, 3, 4}),
         "names vertex 4, but there are 4"},
        {"negative index", navMeshWith(floorVerts(), {0, -1, 1}), "names vertex -1"},
        {"huge index", navMeshWith(floorVerts(), {0, 2147483647, 1}), "names vertex 2147483647"},
        {"index count not a multiple of three", navMeshWith(floorVerts(), {0, 2, 1, 0}),
         "not both multiples of 3"},
        {"vertex floats not a multiple of three", navMeshWith({0, 0, 0, 1}, {0, 0, 0}),
         "not both multiples of 3"},
        {"a coordinate that is not a number", navMeshWith({0, 0, 0, nan, 0, 0, 1, 0, 1}, {0, 1, 2}),
         "vertex 1 has a coordinate that is not a finite number"},
        {"a cell size of zero", navMeshWith(floorVerts(), floorTris(), {{"cellSize", 0}}),
         "the setting cellSize (0)"},
        {"a cell height below zero", navMeshWith(floorVerts(), floorTris(), {{"cellHeight", -1}}),
         "the setting cellHeight (-1)"},
        {"a radius beyond whole cells", navMeshWith(floorVerts(), floorTris(), {{"walkableRadius", 1e30}}),
         "the setting walkableRadius (1e+30)"},
        {"a region area that is not a number",
         navMeshWith(floorVerts(), floorTris(), {{"minRegionArea", nullptr}}),
         "the setting minRegionArea (nan)"},
        {"a grid beyond the budget", navMeshWith(floorVerts(), floorTris(), {{"cellSize", 0.001}}),
         "is beyond the 16777216-cell budget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int errors = log.count(KE::Log::Cat::Nav, KE::LogLevel::Error, "");
        const int matching = log.count(c.message);
        const entt::entity e = read(json{{"navmesh", c.navmesh}, {"navagent", {{"speed", 2}}}});
        const auto& mesh = reg.get<NavMeshComponent>(e);
        EXPECT_FALSE(mesh.navMesh);
        EXPECT_FALSE(mesh.navQuery);
        EXPECT_EQ(log.count(KE::Log::Cat::Nav, KE::LogLevel::Error, ""), errors + 1);
        EXPECT_EQ(log.count(c.message), matching + 1) << c.message;
        EXPECT_EQ(reg.get<NavAgentComponent>(e).speed, 2.0f);
    }

    // 13 bytes hold three floats; the spare byte is dropped.
    const std::string thirteen = SceneSerializer::encodeBase64(std::vector<uint8_t>(13, 0).data(), 13);
    const auto& odd = readAs<NavMeshComponent>("navmesh", {{"geometry", {{"vertsB64", thirteen}}}});
    EXPECT_EQ(odd.geometry.verts.size(), 3u);
}

TEST_F(NavCodecs, ARebakeReleasesTheOldMeshAndAFailedOneLeavesNone)
{
    NavMeshComponent c;
    c.geometry.verts = floorVerts();
    c.geometry.tris = floorTris();
    ASSERT_TRUE(NavigationSystem::bake(c));
    const std::weak_ptr<dtNavMesh> first = c.navMesh;
    c.geometry.tris.push_back(9);
    c.geometry.tris.push_back(9);
    c.geometry.tris.push_back(9);
    c.bakePending = true;
    EXPECT_FALSE(NavigationSystem::bake(c));
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(c.navMesh || c.navQuery || c.bakePending);
    c.geometry = {};
    EXPECT_FALSE(NavigationSystem::bake(c));
    EXPECT_EQ(log.count(KE::Log::Cat::Nav, KE::LogLevel::Warning,
                        "NavMesh bake skipped: no input geometry (0 vert floats, 0 tri indices)"),
              1);
}

TEST_F(NavCodecs, AgentsKeepTheirTargetsAndRestartTheirPaths)
{
    const entt::entity e = reg.create();
    NavAgentComponent agent;
    agent.targetPos = {1.5f, -2.0f, 30.25f};
    agent.speed = 5.0f;
    agent.autoStart = true;
    agent.path = {{0, 0, 0}, {1, 1, 1}};
    agent.pathValid = true;
    agent.moveRequested = true;
    agent.autoStarted = true;
    reg.emplace<NavAgentComponent>(e, agent);
    for (const json& stored : {throughText(e), throughCbor(e)}) {
        const auto& back = reg.get<NavAgentComponent>(read(stored));
        EXPECT_EQ(back.targetPos, agent.targetPos);
        EXPECT_EQ(back.speed, 5.0f);
        EXPECT_TRUE(back.autoStart);
        EXPECT_TRUE(back.path.empty());
        EXPECT_FALSE(back.pathValid || back.moveRequested || back.autoStarted);
    }
}

TEST_F(NavCodecs, DetailSamplingOffStillBakes)
{
    for (const double dist : {0.0, 0.89, -1e30}) {
        const auto& c = readAs<NavMeshComponent>(
            "navmesh", navMeshWith(floorVerts(), floorTris(), {{"detailSampleDist", dist}}));
        EXPECT_TRUE(c.navQuery) << dist;
    }
}
