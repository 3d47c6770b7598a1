#include "PrefabTestSupport.h"

#include "SceneSerializer/SceneJsonIO.h"

using json = nlohmann::json;

namespace {

class PrefabOverrides : public ke::test::PrefabTest {
protected:
    void SetUp() override
    {
        PrefabTest::SetUp();
        bytes = payload();
        root = place(bytes);
        placedLamp = boundTo(root, kLampRecord);
        placedCrate = boundTo(root, kCrateRecord);
    }
    size_t record(entt::entity edited)
    {
        return serializer.recordPrefabOverrides(world, root, edited, bytes);
    }
    LightComponent& lightOf(entt::entity e) { return world.registry.get<LightComponent>(e); }

    std::vector<uint8_t> bytes;
    entt::entity root = entt::null;
    entt::entity placedLamp = entt::null;
    entt::entity placedCrate = entt::null;
};

TEST_F(PrefabOverrides, EditsBecomeEntriesOnce)
{
    KE::Log::setVerbosity(KE::LogLevel::Debug);
    // The root's placement is not an override; a child's is.
    world.registry.get<TransformComponent>(root).position.x = 70.0f;
    EXPECT_EQ(record(root), 0u);
    world.registry.get<TransformComponent>(placedLamp).position.x = 1.0f;
    EXPECT_EQ(record(placedLamp), 1u);
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Debug,
                        "Prefab override: 'Rig' ← Lamp: 1 entry/-ies recorded"));

    // Two fields of one component: two entries in field order, then nothing more.
    lightOf(placedLamp).range = 3.0f;
    lightOf(placedLamp).intensity = 4.0f;
    EXPECT_EQ(record(placedLamp), 2u);
    EXPECT_EQ(record(placedLamp), 0u);
    EXPECT_EQ(overridesText(root),
              (std::vector<std::string>{"2:transform:position", "2:light:intensity", "2:light:range"}));

    // A removed component, an added one, a rename; renaming back keeps the entry.
    world.registry.remove<MeshComponent>(placedCrate);
    world.registry.emplace<LightComponent>(placedCrate);
    world.renameEntity(placedCrate, "Box");
    EXPECT_EQ(record(placedCrate), 3u);
    world.registry.emplace<MeshComponent>(placedCrate).lodBias = 2; // covered by the whole-component entry
    world.renameEntity(placedCrate, "Crate");
    EXPECT_EQ(record(placedCrate), 0u);
    EXPECT_EQ(overridesText(root),
              (std::vector<std::string>{"2:transform:position", "2:light:intensity", "2:light:range",
                                        "3:mesh:", "3:light:", "3:__name:"}));
}

TEST_F(PrefabOverrides, ValueComparisonAndFieldsOnOneSide)
{
    // Take the lamp record's light apart: an integer intensity equal to the
    // instance's float, and a field the codec does not write.
    json document = json::from_cbor(bytes);
    for (json& r : document["entities"]) {
        if (r["name"] == "Lamp") {
            r["components"]["light"]["intensity"] = 2;
            r["components"]["light"]["legacyGlow"] = true;
        }
        if (r["name"] == "Crate")
            r.erase("name");
    }
    bytes = cbor(document);
    world.renameEntity(placedCrate, "Entity");
    EXPECT_EQ(record(placedLamp), 1u);
    EXPECT_EQ(record(placedCrate), 0u);
    EXPECT_EQ(overridesText(root), std::vector<std::string>{"2:light:legacyGlow"});
}

TEST_F(PrefabOverrides, RefusalsLeaveTheInstanceAlone)
{
    const entt::entity stranger = world.createEntity("Stranger");
    lightOf(placedLamp).range = 1.0f;
    EXPECT_EQ(serializer.recordPrefabOverrides(world, root, stranger, bytes), 0u);
    EXPECT_EQ(serializer.recordPrefabOverrides(world, placedLamp, placedLamp, bytes), 0u);
    EXPECT_EQ(serializer.recordPrefabOverrides(world, root, placedLamp, {0xFF}), 0u);
    EXPECT_EQ(serializer.recordPrefabOverrides(world, root, placedLamp, cbor({{"entities", 3}})), 0u);
    // The payload no longer holds the lamp's record.
    author.destroyEntity(lamp);
    EXPECT_EQ(serializer.recordPrefabOverrides(world, root, placedLamp, payload()), 0u);
    EXPECT_TRUE(instanceOf(root).overrides.empty());
}

TEST_F(PrefabOverrides, RevertingBringsThePrefabValueBack)
{
    lightOf(placedLamp).range = 3.0f;
    lightOf(placedLamp).intensity = 4.0f;
    world.registry.remove<MeshComponent>(placedCrate);
    world.registry.emplace<LightComponent>(placedCrate);
    record(placedLamp);
    record(placedCrate);
    ASSERT_EQ(instanceOf(root).overrides.size(), 4u);

    // Not in the list: nothing happens, not even a sync.
    world.renameEntity(placedLamp, "Torch");
    EXPECT_FALSE(
        serializer.revertPrefabOverride(world, root, bytes, Override{kLampRecord, "light", "color"}));
    EXPECT_EQ(nameOf(placedLamp), "Torch");

    EXPECT_TRUE(serializer.revertPrefabOverride(world, root, bytes, Override{kLampRecord, "light", "range"}));
    EXPECT_EQ(lightOf(placedLamp).range, 8.0f);
    EXPECT_EQ(lightOf(placedLamp).intensity, 4.0f);
    EXPECT_EQ(nameOf(placedLamp), "Lamp");

    // The removed mesh comes back, the added light goes.
    EXPECT_TRUE(serializer.revertPrefabOverride(world, root, bytes, Override{kCrateRecord, "mesh", ""}));
    EXPECT_TRUE(serializer.revertPrefabOverride(world, root, bytes, Override{kCrateRecord, "light", ""}));
    EXPECT_TRUE(world.registry.all_of<MeshComponent>(placedCrate));
    EXPECT_FALSE(world.registry.all_of<LightComponent>(placedCrate));
    EXPECT_EQ(overridesText(root), std::vector<std::string>{"2:light:intensity"});

    // A failed resynchronisation still removes the entry.
    EXPECT_FALSE(
        serializer.revertPrefabOverride(world, root, {0xFF}, Override{kLampRecord, "light", "intensity"}));
    EXPECT_TRUE(instanceOf(root).overrides.empty());
}

} // namespace
