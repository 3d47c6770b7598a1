#include "SceneSerializerTestSupport.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneValues.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

// Root {1, 2} and a locked child "Box ü" {3, 4} with a transform and a material.
class SceneFormat : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        world.setEntityId(world.root, {1, 2});
        box = make("Box ü");
        world.setEntityId(box, {3, 4});
        world.registry.emplace<EditorLockComponent>(box);
        TransformComponent t;
        t.position = {0.1f, 0.0f, -1.0f};
        world.registry.emplace<TransformComponent>(box, t);
        MaterialComponent m;
        m.asset = {1536, 1};
        m.slotOverrides = {{}, {}}; // nothing but nil entries: no key
        world.registry.emplace<MaterialComponent>(box, m);
    }
    entt::entity box = entt::null;
};

// Written by hand: four-space indent, sorted keys, floats as the float's
// exact double, UTF-8 kept, the root record last, no final newline.
const char* const kGolden = R"({
    "entities": [
        {
            "children": [],
            "components": {
                "material": {
                    "asset": [
                        1536,
                        1
                    ]
                },
                "transform": {
                    "position": [
                        0.10000000149011612,
                        0.0,
                        -1.0
                    ],
                    "rotation": [
                        0.0,
                        0.0,
                        0.0
                    ],
                    "scale": [
                        1.0,
                        1.0,
                        1.0
                    ]
                }
            },
            "locked": true,
            "name": "Box ü",
            "parent": [
                1,
                2
            ],
            "uuid": [
                3,
                4
            ]
        },
        {
            "children": [
                [
                    3,
                    4
                ]
            ],
            "name": "World",
            "parent": null,
            "uuid": [
                1,
                2
            ]
        }
    ],
    "version": "1.1"
})";

} // namespace

TEST_F(SceneFormat, AJsonSceneFileIsExactlyTheDocumentAsWrittenByHand)
{
    const auto file = dir / "golden.kescene";
    ASSERT_TRUE(serializer.saveJSON(world, file));
    EXPECT_EQ(ke::test::readFile(file), kGolden);
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                        "Scene saved (JSON): '" + file.string() + "', 2 entity/-ies"));
    EXPECT_FALSE(std::filesystem::exists(dir / "golden.kescene.tmp"));

    // Saving again without changes gives the same bytes; loading the hand-written text gives the same world.
    ASSERT_TRUE(serializer.saveJSON(world, file));
    EXPECT_EQ(ke::test::readFile(file), kGolden);
    KestrixWorld loaded;
    ASSERT_TRUE(serializer.loadJSON(loaded, file));
    EXPECT_EQ(describe(loaded), describe(world));
}

TEST_F(SceneFormat, ACborSceneFileIsTheSameTreeWithFloatsAsFourBytesAndNanAsHalf)
{
    world.registry.get<TransformComponent>(box).rotation.y = std::numeric_limits<float>::quiet_NaN();
    const auto file = dir / "golden.kescene";
    ASSERT_TRUE(serializer.saveBinary(world, file));
    const std::string bytes = ke::test::readFile(file);
    EXPECT_NE(bytes.find(std::string("\xFA\x3D\xCC\xCC\xCD", 5)), std::string::npos); // 0.1f
    EXPECT_NE(bytes.find(std::string("\xF9\x7E\x00", 3)), std::string::npos);         // NaN

    json expected = json::parse(kGolden);
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    json read = cborToJson(raw);
    EXPECT_TRUE(std::isnan(read["entities"][0]["components"]["transform"]["rotation"][1].get<double>()));
    read["entities"][0]["components"]["transform"]["rotation"][1] = 0.0;
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                        "Scene saved (binary): '" + file.string() + "', 2 entity/-ies, " +
                            std::to_string(bytes.size()) + " byte(s)"));
}

TEST_F(SceneFormat, WritersLeaveOutWhatTheyHaveNoValueFor)
{
    const entt::entity plain = make("Plain");
    world.setEntityId(plain, {5, 6});
    const entt::entity terrain = make("Land");
    world.registry.emplace<TerrainComponent>(terrain);
    world.registry.emplace<MeshComponent>(terrain);
    MaterialComponent& m = world.registry.get<MaterialComponent>(box);
    m.paramOverrides.push_back({"Tint", {0.5f, 0.0f, 0.0f, 1.0f}});
    m.slotOverrides = {{}, {7, 8}, {}, {}};
    world.registry.emplace<InactiveComponent>(box);
    world.registry.emplace<Transform2DComponent>(box,
                                                 Transform2DComponent{{1.0f, 2.0f}, 0.25f, {3.0f, 4.0f}});
    world.registry.emplace<MeshComponent>(box, MeshComponent{{9, 10}, 2, false, true, false});

    const json document = buildSceneJson(world);
    json plainRecord;
    json landComponents;
    json boxComponents;
    for (const json& record : document["entities"]) {
        if (record["name"] == "Plain")
            plainRecord = record;
        if (record["name"] == "Land")
            landComponents = record.value("components", json());
        if (record["uuid"] == json{3, 4})
            boxComponents = record["components"];
    }
    // An entity without stored components has no "components" and no "locked".
    EXPECT_EQ(plainRecord,
              (json{{"children", json::array()}, {"name", "Plain"}, {"parent", {1, 2}}, {"uuid", {5, 6}}}));
    // A terrain makes its own mesh: the mesh is not stored with it.
    ASSERT_TRUE(landComponents.is_object());
    EXPECT_TRUE(landComponents.contains("terrain"));
    EXPECT_FALSE(landComponents.contains("mesh"));
    EXPECT_EQ(boxComponents["inactive"], json::object());
    EXPECT_EQ(boxComponents["transform2d"],
              (json{{"position", {1.0, 2.0}}, {"rotation", 0.25}, {"scale", {3.0, 4.0}}}));
    EXPECT_EQ(boxComponents["mesh"], (json{{"asset", {9, 10}},
                                           {"lodBias", 2},
                                           {"visible", false},
                                           {"castsShadow", true},
                                           {"receivesShadow", false}}));
    // Slot overrides are cut after the last real entry; a nil before it is the pair 0, 0.
    EXPECT_EQ(boxComponents["material"],
              (json{{"asset", {1536, 1}},
                    {"paramOverrides", {{{"name", "Tint"}, {"value", {0.5, 0.0, 0.0, 1.0}}}}},
                    {"slotOverrides", {{0, 0}, {7, 8}}}}));
    EXPECT_TRUE(boxComponents["mesh"]["lodBias"].is_number_unsigned());
}

TEST_F(SceneTest, EngineGeneratedEntitiesAreNeitherRecordsNorChildren)
{
    const entt::entity land = make("Land");
    const entt::entity chunk = make("Chunk", land);
    world.registry.emplace<TerrainChunkComponent>(chunk);
    make("Below", chunk);
    const entt::entity kept = make("Kept", land);

    const json document = buildSceneJson(world);
    std::set<std::string> names;
    for (const json& record : document["entities"]) {
        names.insert(record["name"].get<std::string>());
        if (record["name"] == "Land") {
            EXPECT_EQ(record["children"], json::array({uuidToJson(world.entityId(kept))}));
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"World", "Land", "Below", "Kept"}));

    std::vector<entt::entity> subtree;
    collectSubtree(world.registry, land, subtree);
    EXPECT_EQ(subtree, (std::vector<entt::entity>{land, kept}));
}

TEST_F(SceneTest, AWorldHoldingOnlyItsRootWritesOneRecordAndTheRootTakesItsName)
{
    world.setEntityId(world.root, {1, 2});
    world.renameEntity(world.root, "Level");
    EXPECT_EQ(
        buildSceneJson(world),
        (json{{"version", "1.1"},
              {"entities",
               {{{"uuid", {1, 2}}, {"name", "Level"}, {"parent", nullptr}, {"children", json::array()}}}}}));

    KestrixWorld loaded;
    applySceneJson(loaded, buildSceneJson(world));
    EXPECT_EQ(loaded.registry.get<NameComponent>(loaded.root).name, "Level");
    EXPECT_EQ(loaded.entityId(loaded.root), (KE::UUID{1, 2}));
}
