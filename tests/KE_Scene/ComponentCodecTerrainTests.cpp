#include "ComponentCodecTestSupport.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/SceneSerializer.h"
#include "KestrixScene/Terrain/WaterCells.h"

#include <cstring>

using json = nlohmann::json;

namespace {

class TerrainCodecs : public ke::test::ComponentCodecTest {
protected:
    static json base()
    {
        return json{{"sizeX", 100.0}, {"sizeZ", 100.0},  {"resolution", 128},      {"heightScale", 20.0},
                    {"seed", 0},      {"octaves", 4},    {"frequency", 1.0},       {"lacunarity", 2.0},
                    {"gain", 0.5},    {"uvTiling", 1.0}, {"lodDistanceScale", 1.0}};
    }
    static json with(json object, const json& changes)
    {
        object.update(changes);
        return object;
    }
    static std::string bytes(size_t n, uint8_t value = 7)
    {
        const std::vector<uint8_t> data(n, value);
        return SceneSerializer::encodeBase64(data.data(), data.size());
    }
    static std::string raw(const std::vector<uint8_t>& data)
    {
        return SceneSerializer::encodeBase64(data.data(), data.size());
    }
    template <typename T>
    static std::string blob(const std::vector<T>& values)
    {
        return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(values.data()),
                                             values.size() * 4);
    }
    static json water(const json& changes = json::object())
    {
        return with(json{{"waterRes", 256}, {"waterNextId", 1}, {"waterBodies", json::array()}}, changes);
    }
};

} // namespace

TEST_F(TerrainCodecs, StoredFormsReadAndWriteBack)
{
    const json tess{{"tessellationFactor", 1},
                    {"tessellationDistance", 50.0},
                    {"displacementStrength", 0.0},
                    {"displacementTiling", 0.5}};
    expectTable({
        {"defaults write the eleven keys", "terrain", json::object(), base()},
        {"one tessellation setting brings the group",
         "terrain",
         {{"displacementTiling", 0.5}},
         with(base(), tess)},
        {"displacement texture joins the group",
         "terrain",
         {{"displacementTexture", {1, 2}}},
         with(base(), with(tess, {{"displacementTiling", 0.0}, {"displacementTexture", {1, 2}}}))},
        {"heightmap of one element", "terrain", {{"heightmapTexture", {5}}}, base()},
        {"heightmap as text", "terrain", {{"heightmapTexture", "abc"}}, base()},
        {"heightmap",
         "terrain",
         {{"heightmapTexture", {5, 6}}},
         with(base(), {{"heightmapTexture", {5, 6}}})},
        {"resolution stored unchanged",
         "terrain",
         {{"resolution", 300}},
         with(base(), {{"resolution", 300}})},
        {"page 1 without page 2",
         "terrain",
         {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}},
         with(base(), {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}})},
        {"page 1 one byte short drops both pages",
         "terrain",
         {{"weightRes", 2}, {"layerWeightsB64", bytes(15)}, {"layerWeights2B64", bytes(16)}},
         base()},
        {"page 2 of another length dropped alone",
         "terrain",
         {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}, {"layerWeights2B64", bytes(12)}},
         with(base(), {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}})},
        {"both pages",
         "terrain",
         {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}, {"layerWeights2B64", bytes(16, 9)}},
         with(base(),
              {{"weightRes", 2}, {"layerWeightsB64", bytes(16)}, {"layerWeights2B64", bytes(16, 9)}})},
        {"weight size without pages is not kept", "terrain", {{"weightRes", 1024}}, base()},
        {"ten bytes of heights give two",
         "terrain",
         {{"sculptHeightsB64", bytes(10)}},
         with(base(), {{"sculptHeightsB64", bytes(8)}})},
        {"Base64 heights win over the plain list",
         "terrain",
         {{"sculptHeightsB64", blob<float>({1.5f})}, {"sculptHeights", {1, 2, 3}}},
         with(base(), {{"sculptHeightsB64", blob<float>({1.5f})}})},
        {"plain heights when the Base64 key is no text",
         "terrain",
         {{"sculptHeightsB64", 5}, {"sculptHeights", {1, 2}}},
         with(base(), {{"sculptHeightsB64", blob<float>({1.0f, 2.0f})}})},
        {"water tessellation alone",
         "terrain",
         {{"waterTess", true}},
         with(base(), water({{"waterTess", true}}))},
        {"water settings of the wrong type ignored",
         "terrain",
         {{"waterTess", 1}, {"waterClip", "no"}, {"waterShoreOvershoot", "far"}},
         base()},
        {"shore settings",
         "terrain",
         {{"waterClip", false}, {"waterShoreOvershoot", 20}},
         with(base(), water({{"waterClip", false}, {"waterShoreOvershoot", 10.0}}))},
        {"default body writes id and level",
         "terrain",
         {{"waterBodies", {{{"id", 3}, {"level", 2}}}}},
         with(base(), water({{"waterNextId", 4}, {"waterBodies", {{{"id", 3}, {"level", 2.0}}}}}))},
        {"unusable ids dropped",
         "terrain",
         {{"waterBodies",
           {{{"id", 70000}}, {{"id", 2.0}}, {{"id", -1}}, {{"level", 1}}, 5, {{"id", 4}}, {{"id", 4}}}}},
         with(base(), water({{"waterNextId", 5}, {"waterBodies", {{{"id", 4}, {"level", 0.0}}}}}))},
        {"polygon and lake bed need a source spline",
         "terrain",
         {{"waterBodies", {{{"id", 1}, {"polygonB64", bytes(8)}, {"lakeBed", {{"depth", 1}, {"bank", 2}}}}}}},
         with(base(), water({{"waterNextId", 2}, {"waterBodies", {{{"id", 1}, {"level", 0.0}}}}}))},
        {"lake with polygon and bed",
         "terrain",
         {{"waterBodies",
           {{{"id", 1},
             {"sourceSpline", {9, 9}},
             {"polygonB64", blob<float>({1, 2})},
             {"lakeBed", {{"depth", 1}, {"bank", 2}, {"res", -3}}}}}}},
         with(base(), water({{"waterNextId", 2},
                             {"waterBodies",
                              {{{"id", 1},
                                {"level", 0.0},
                                {"sourceSpline", {9, 9}},
                                {"polygonB64", blob<float>({1, 2})},
                                {"lakeBed", {{"depth", 1.0}, {"bank", 2.0}}}}}}}))},
        {"polygon of twelve bytes ignored",
         "terrain",
         {{"waterBodies", {{{"id", 1}, {"sourceSpline", {9, 9}}, {"polygonB64", bytes(12)}}}}},
         with(base(), water({{"waterNextId", 2},
                             {"waterBodies", {{{"id", 1}, {"level", 0.0}, {"sourceSpline", {9, 9}}}}}}))},
        {"ground patch that fits the height grid",
         "terrain",
         {{"resolution", 4},
          {"waterBodies",
           {{{"id", 1},
             {"brushBed", {{"res", 4}, {"rect", {1, 1, 2, 1}}, {"deltaB64", blob<float>({-0.5f, -1})}}}}}}},
         with(base(), with(water({{"waterNextId", 2},
                                  {"waterBodies",
                                   {{{"id", 1},
                                     {"level", 0.0},
                                     {"brushBed",
                                      {{"enabled", false},
                                       {"maxDepth", 1.0},
                                       {"slope", 0.25},
                                       {"roughness", 0.0},
                                       {"res", 4},
                                       {"rect", {1, 1, 2, 1}},
                                       {"deltaB64", blob<float>({-0.5f, -1})}}}}}}}),
                           {{"resolution", 4}}))},
        {"ground patch outside the grid dropped",
         "terrain",
         {{"resolution", 4},
          {"waterBodies",
           {{{"id", 1}, {"brushBed", {{"res", 4}, {"rect", {-5, 2, 3, 4}}, {"deltaB64", bytes(48)}}}}}}},
         with(base(), with(water({{"waterNextId", 2}, {"waterBodies", {{{"id", 1}, {"level", 0.0}}}}}),
                           {{"resolution", 4}}))},
        {"body settings clamped and kept when they differ",
         "terrain",
         {{"waterBodies",
           {{{"id", 1},
             {"physics", {{"enabled", false}, {"density", 1e9}, {"flow", {60, -1}}, {"splash", "x"}}},
             {"underwaterFog", {{"shallowColor", {1, 0, 0}}, {"deepColor", {true, 0, 0}}, {"falloff", 0}}},
             {"underwaterCaustics", {{"depth", 0}}},
             {"tessellation", {{"shoreWidth", 2.5}}}}}}},
         with(base(),
              water({{"waterNextId", 2},
                     {"waterBodies",
                      {{{"id", 1},
                        {"level", 0.0},
                        {"physics", {{"enabled", false}, {"density", 20000.0}, {"flow", {50.0, -1.0}}}},
                        {"underwaterFog",
                         {{"shallowColor", {1.0, 0.0, 0.0}}, {"falloff", 0.10000000149011612}}},
                        {"underwaterCaustics", {{"depth", 0.5}}},
                        {"tessellation", {{"shoreWidth", 2.5}}}}}}}))},
    });
    for (const json& bad :
         {json(3), json{{"sizeX", "wide"}}, json{{"seed", json::object()}}, json{{"waterRes", "big"}},
          json{{"waterNextId", nullptr}}, json{{"waterBodies", {{{"id", 1}, {"sourceSpline", {"a", 1}}}}}}})
        EXPECT_TRUE(readFails("terrain", bad));
}

TEST_F(TerrainCodecs, WeightPagesAndHeightsReadIntoTheComponent)
{
    const auto& full = readAs<TerrainComponent>("terrain", {{"layerWeightsB64", bytes(512 * 512 * 4)}});
    EXPECT_EQ(full.weightsPage1.size(), 512u * 512u * 4u);
    EXPECT_TRUE(full.weightsPage2.empty());
    EXPECT_TRUE(full.weightsDirty);
    EXPECT_TRUE(full.dirty);

    const auto& shortPage =
        readAs<TerrainComponent>("terrain", {{"weightRes", 2}, {"layerWeightsB64", bytes(15)}});
    EXPECT_TRUE(shortPage.weightsPage1.empty());
    EXPECT_FALSE(shortPage.weightsDirty);

    const auto& heights = readAs<TerrainComponent>("terrain", {{"sculptHeights", {1, true, 2.5}}});
    EXPECT_EQ(heights.sculptHeights, (std::vector<float>{1.0f, 1.0f, 2.5f}));
    EXPECT_EQ(readAs<TerrainComponent>("terrain", {{"weightRes", 1024}}).weightRes, 1024u);
}

TEST_F(TerrainCodecs, CellRunsEncodeAndDecodeTheGridExactly)
{
    KE::water::Field field;
    field.res = 4;
    field.coverage.assign(16, 0x80);
    field.bodyIds.assign(16, 1);
    const std::vector<uint8_t> oneRun{0x10, 0x01, 0x00, 0x80};
    EXPECT_EQ(KE::water::encodeCells(field), oneRun);

    KE::water::Field back;
    back.res = 4;
    EXPECT_TRUE(KE::water::decodeCells(back, oneRun.data(), oneRun.size()));
    EXPECT_EQ(back.coverage, field.coverage);
    EXPECT_EQ(back.bodyIds, field.bodyIds);

    struct Bad {
        const char* label;
        uint32_t res;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Bad> bad{
        {"one byte too many", 4, {0x10, 0x01, 0x00, 0x80, 0x00}},
        {"too few cells", 4, {0x0F, 0x01, 0x00, 0x80}},
        {"past the end", 4, {0x11, 0x01, 0x00, 0x80}},
        {"zero run", 4, {0x00, 0x01, 0x00, 0x80, 0x10, 0x01, 0x00, 0x80}},
        {"varint cut short", 4, {0x90}},
        {"varint of six bytes", 4, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x01, 0x00, 0x80}},
        {"run of a huge length", 4, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00, 0x80}},
        {"no body after the length", 4, {0x10, 0x01}},
        {"empty", 4, {}},
        {"grid of zero", 0, oneRun},
        {"grid beyond the limit", 4097, oneRun},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        KE::water::Field f;
        f.res = b.res;
        f.coverage = {1};
        f.bodyIds = {1};
        EXPECT_FALSE(KE::water::decodeCells(f, b.bytes.data(), b.bytes.size()));
        EXPECT_TRUE(f.coverage.empty() && f.bodyIds.empty());
    }

    // A run of 200 cells takes two length bytes.
    field.res = 16;
    field.coverage.assign(256, 0);
    field.bodyIds.assign(256, 0);
    std::fill(field.coverage.begin(), field.coverage.begin() + 200, 0x80);
    std::fill(field.bodyIds.begin(), field.bodyIds.begin() + 200, 2);
    const std::vector<uint8_t> runs = KE::water::encodeCells(field);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0], 0xC8);
    EXPECT_EQ(runs[1], 0x01);
    field.coverage.assign(256, 0);
    EXPECT_TRUE(KE::water::encodeCells(field).empty());
}

TEST_F(TerrainCodecs, WaterCellsSurviveALoadOnlyWithTheirBodies)
{
    const entt::entity e = reg.create();
    TerrainComponent t;
    t.water.res = 4;
    t.water.coverage.assign(16, 0);
    t.water.bodyIds.assign(16, 0);
    for (size_t i : {0u, 1u, 5u}) {
        t.water.coverage[i] = 0x80;
        t.water.bodyIds[i] = 3;
    }
    t.water.coverage[9] = 0x80;
    t.water.bodyIds[9] = 8; // names no body
    KE::water::Body body;
    body.id = 3;
    body.level = 1.25f;
    t.water.bodies.push_back(body);
    reg.emplace<TerrainComponent>(e, t);

    for (const json& stored : {throughText(e), throughCbor(e)}) {
        const auto& back = reg.get<TerrainComponent>(read(stored));
        ASSERT_EQ(back.water.coverage.size(), 16u);
        EXPECT_EQ(back.water.coverage[9], 0);
        EXPECT_EQ(back.water.bodyIds[5], 3);
        EXPECT_EQ(back.water.nextId, 4);
        EXPECT_TRUE(back.water.dirty);
        EXPECT_EQ(back.water.revision, 1u);
        EXPECT_EQ(back.water.dirtyRect, (std::array<float, 4>{-50.0f, -50.0f, 50.0f, 50.0f}));
    }

    // A cell text for a grid of size 0 is lost and the grid size repaired.
    const std::string cells = raw({0x10, 0x01, 0x00, 0x80});
    const auto& zero = readAs<TerrainComponent>("terrain", {{"waterRes", 0}, {"waterCellsB64", cells}});
    EXPECT_EQ(zero.water.res, 256u);
    EXPECT_TRUE(zero.water.coverage.empty());
}
