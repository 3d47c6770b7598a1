#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneDocument.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

enum class Route { JsonFile, CborFile, Memory };

const char* routeName(Route route)
{
    switch (route) {
    case Route::JsonFile:
        return "JsonFile";
    case Route::CborFile:
        return "CborFile";
    case Route::Memory:
        break;
    }
    return "Memory";
}

void PrintTo(Route route, std::ostream* out)
{
    *out << routeName(route);
}

class SceneRoundTrip : public SceneTest, public ::testing::WithParamInterface<Route> {
protected:
    // Writes `from` by the route and reads it into `into`.
    bool roundTrip(KestrixWorld& from, KestrixWorld& into)
    {
        const auto file = dir / "scene.kescene";
        switch (GetParam()) {
        case Route::JsonFile:
            return serializer.save(from, file, KE::SerializeFormat::JSON) &&
                   serializer.load(into, file, KE::SerializeFormat::JSON);
        case Route::CborFile:
            return serializer.save(from, file, KE::SerializeFormat::Binary) &&
                   serializer.load(into, file, KE::SerializeFormat::Binary);
        case Route::Memory: {
            std::vector<uint8_t> bytes;
            return serializer.saveToMemory(from, bytes) && serializer.loadFromMemory(into, bytes);
        }
        }
        return false;
    }
};

} // namespace

TEST_P(SceneRoundTrip, EveryStoredPartOfAWorldComesBack)
{
    buildRichWorld(world);
    KestrixWorld loaded;
    ASSERT_TRUE(roundTrip(world, loaded));

    EXPECT_EQ(describe(loaded), describe(world));
    EXPECT_TRUE(hierarchyIsTree(loaded));
    // The first record without a parent took over the root, with its id.
    EXPECT_EQ(loaded.entityId(loaded.root), (KE::UUID{100, 1}));
    EXPECT_EQ(loaded.findByEntityId({100, 3}), findNamed(loaded, "Weapon"));
    // Stored state only: the slot list comes back cut after its last real entry.
    const auto& material = loaded.registry.get<MaterialComponent>(loaded.findByEntityId({100, 2}));
    EXPECT_EQ(material.slotOverrides, (std::vector<KE::UUID>{{}, {11, 12}}));
}

TEST_P(SceneRoundTrip, NotANumberAndInfinityStayLoadable)
{
    const entt::entity e = make("Odd");
    TransformComponent t;
    t.position = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0f};
    world.registry.emplace<TransformComponent>(e, t);

    KestrixWorld loaded;
    ASSERT_TRUE(roundTrip(world, loaded));
    const auto& read = loaded.registry.get<TransformComponent>(findNamed(loaded, "Odd"));
    EXPECT_TRUE(std::isnan(read.position.x));
    // JSON text has no infinity either; CBOR keeps it.
    if (GetParam() == Route::JsonFile)
        EXPECT_TRUE(std::isnan(read.position.y));
    else
        EXPECT_TRUE(std::isinf(read.position.y));
    EXPECT_EQ(read.position.z, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Routes, SceneRoundTrip,
                         ::testing::Values(Route::JsonFile, Route::CborFile, Route::Memory),
                         [](const auto& info) { return std::string(routeName(info.param)); });

TEST_F(SceneTest, ASubtreePayloadHoldsTheEntityAndItsDescendantsInOrder)
{
    buildRichWorld(world);
    const entt::entity second = make("Second", player);
    world.setEntityId(second, {100, 6});

    KE::Log::setVerbosity(KE::LogLevel::Debug);
    const std::vector<uint8_t> bytes = serializer.serializeSubtree(world, player);
    const json payload = cborToJson(bytes);
    const json expected = {{"version", "1.1"},
                           {"entities",
                            {{{"uuid", {100, 2}},
                              {"id", 0},
                              {"name", "Player"},
                              {"children", {{100, 3}, {100, 6}}},
                              {"components", serializeComponents(world.registry, player)}},
                             {{"uuid", {100, 3}},
                              {"id", 1},
                              {"name", "Weapon"},
                              {"parent", {100, 2}},
                              {"components", serializeComponents(world.registry, weapon)}},
                             {{"uuid", {100, 6}}, {"id", 2}, {"name", "Second"}, {"parent", {100, 2}}}}}};
    EXPECT_EQ(payload, expected);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Serialize, KE::LogLevel::Debug,
                "Serialised prefab subtree: 3 entity/-ies, " + std::to_string(bytes.size()) + " byte(s)"));
    EXPECT_TRUE(serializer.serializeSubtree(world, entt::entity{12345}).empty());
}

TEST_F(SceneTest, AComponentPayloadCopiesComponentsAndNameOntoAnotherEntity)
{
    buildRichWorld(world);
    const entt::entity copy = make("Copy");
    world.registry.emplace<Transform2DComponent>(copy); // not in the payload: stays

    const std::vector<uint8_t> payload = serializer.serializeEntityComponents(world, player);
    ASSERT_TRUE(serializer.applyEntityComponents(world, copy, payload));
    json copied = serializeComponents(world.registry, copy);
    EXPECT_TRUE(copied.contains("transform2d"));
    copied.erase("transform2d");
    EXPECT_EQ(copied, serializeComponents(world.registry, player));
    EXPECT_EQ(nameOf(copy), "Player");
    EXPECT_FALSE(world.registry.all_of<EditorLockComponent>(copy)); // the lock is not a component

    // A named entity without components gives just its name.
    const entt::entity bare = make("Bare");
    EXPECT_EQ(cborToJson(serializer.serializeEntityComponents(world, bare)), (json{{"__name", "Bare"}}));
    EXPECT_TRUE(serializer.serializeEntityComponents(world, entt::entity{12345}).empty());
}

TEST_F(SceneTest, AComponentPayloadIsRefusedWhenItIsNotAnObjectOrTheEntityIsGone)
{
    const entt::entity e = make("E");
    const std::vector<uint8_t> array = json::to_cbor(json::array({1, 2}));
    const std::vector<uint8_t> named = json::to_cbor(json{{"__name", 5}, {"inactive", false}});
    EXPECT_FALSE(serializer.applyEntityComponents(world, e, array));
    EXPECT_FALSE(serializer.applyEntityComponents(world, e, {}));
    EXPECT_FALSE(serializer.applyEntityComponents(world, e, {0xff, 0x00}));
    EXPECT_FALSE(serializer.applyEntityComponents(world, entt::entity{12345}, named));
    // A name that is not a string is ignored; the components still apply.
    EXPECT_TRUE(serializer.applyEntityComponents(world, e, named));
    EXPECT_EQ(nameOf(e), "E");
    EXPECT_TRUE(world.registry.all_of<InactiveComponent>(e));
}

TEST_F(SceneTest, SavingGivesEntitiesWithoutAnIdOneAndKeepsIt)
{
    const entt::entity e = make("NoId");
    world.registry.remove<EntityIdComponent>(e);
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    serializer.saveToMemory(world, first);
    const KE::UUID given = world.entityId(e);
    EXPECT_FALSE(given.isNull());
    EXPECT_EQ(world.findByEntityId(given), e);
    serializer.saveToMemory(world, second);
    EXPECT_EQ(first, second);
}

TEST_F(SceneTest, TheLastLoadFiguresFollowSuccessfulFileLoadsOnly)
{
    const SceneSerializer::LoadTiming before = SceneSerializer::lastLoadTiming();
    EXPECT_EQ(before.entities, 0u);
    EXPECT_TRUE(before.file.empty());
    EXPECT_FALSE(before.binary);

    buildRichWorld(world);
    const auto file = dir / "timing.kescene";
    ASSERT_TRUE(serializer.saveBinary(world, file));
    KestrixWorld loaded;
    ASSERT_TRUE(serializer.loadBinary(loaded, file));
    const SceneSerializer::LoadTiming after = SceneSerializer::lastLoadTiming();
    EXPECT_EQ(after.entities, 5u);
    EXPECT_TRUE(after.binary);
    EXPECT_EQ(after.file, file.string());
    EXPECT_GE(after.parseMs, 0.0);
    EXPECT_GE(after.buildMs, 0.0);

    // Memory restores and failed loads leave the record alone.
    std::vector<uint8_t> bytes;
    serializer.saveToMemory(world, bytes);
    KestrixWorld other;
    ASSERT_TRUE(serializer.loadFromMemory(other, bytes));
    EXPECT_FALSE(serializer.loadJSON(other, dir / "missing.kescene"));
    EXPECT_EQ(SceneSerializer::lastLoadTiming().file, file.string());
}
