#include "ComponentCodecTestSupport.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/PrefabComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

using json = nlohmann::json;

namespace {

class PrefabCodec : public ke::test::ComponentCodecTest {};

} // namespace

TEST_F(PrefabCodec, StoredFormsReadAndWriteBack)
{
    expectTable({
        {"asset only", "prefab", {{"asset", {1, 2}}, {"bindings", json::array()}}, {{"asset", {1, 2}}}},
        {"no asset stores nothing",
         "prefab",
         {{"bindings", {{{"template", {1, 2}}, {"entity", {3, 4}}}}}},
         nullptr},
        {"zero asset stores nothing", "prefab", {{"asset", {0, 0}}}, nullptr},
        {"asset of one element", "prefab", {{"asset", {1}}}, nullptr},
        {"asset of three elements", "prefab", {{"asset", {1, 2, 3}}}, nullptr},
        {"asset as text", "prefab", {{"asset", "abc"}}, nullptr},
        {"asset from floating-point numbers", "prefab", {{"asset", {1.0, 2.9}}}, {{"asset", {1, 2}}}},
        {"bindings: no template dropped, no entity kept, duplicates kept",
         "prefab",
         {{"asset", {1, 1}},
          {"bindings",
           {{{"entity", {5, 6}}},
            {{"template", {1, 2}}},
            7,
            {{"template", {3, 3}}, {"entity", {4, 4}}},
            {{"template", {3, 3}}, {"entity", {4, 4}}}}}},
         {{"asset", {1, 1}},
          {"bindings",
           {{{"template", {1, 2}}, {"entity", {0, 0}}},
            {{"template", {3, 3}}, {"entity", {4, 4}}},
            {{"template", {3, 3}}, {"entity", {4, 4}}}}}}},
        {"overrides: whole component, duplicates once, incomplete dropped",
         "prefab",
         {{"asset", {1, 1}},
          {"overrides",
           {{{"entity", {1, 2}}, {"component", "mesh"}},
            {{"entity", {1, 2}}, {"component", "mesh"}},
            {{"component", "light"}, {"property", "intensity"}},
            {{"entity", {1, 2}}, {"property", "x"}},
            "junk",
            {{"entity", {1, 2}}, {"component", "light"}, {"property", "intensity"}}}}},
         {{"asset", {1, 1}},
          {"overrides",
           {{{"entity", {1, 2}}, {"component", "mesh"}},
            {{"entity", {1, 2}}, {"component", "light"}, {"property", "intensity"}}}}}},
        {"lists of another type skipped",
         "prefab",
         {{"asset", {1, 1}}, {"bindings", 3}, {"overrides", "x"}},
         {{"asset", {1, 1}}}},
    });
    for (const json& bad : {json(5), json{{"asset", {true, 1}}},
                            json{{"asset", {1, 1}}, {"overrides", {{{"entity", {1, 2}}, {"component", 4}}}}},
                            json{{"asset", {1, 1}}, {"bindings", {{{"template", {"a", 1}}}}}}})
        EXPECT_TRUE(readFails("prefab", bad));
}

TEST_F(PrefabCodec, AReadWithoutAssetLeavesTheExistingInstanceAlone)
{
    const entt::entity e = reg.create();
    PrefabInstanceComponent kept;
    kept.asset = {9, 9};
    kept.bindings.push_back({{1, 1}, {2, 2}});
    reg.emplace<PrefabInstanceComponent>(e, kept);
    for (const json& value : {json::object(), json{{"asset", {0, 0}}}}) {
        applyComponents(reg, e, json{{"prefab", value}});
        EXPECT_EQ(reg.get<PrefabInstanceComponent>(e).asset, (KE::UUID{9, 9}));
        EXPECT_EQ(reg.get<PrefabInstanceComponent>(e).bindings.size(), 1u);
    }
    applyComponents(reg, e, json{{"prefab", {{"asset", {3, 3}}}}});
    EXPECT_EQ(reg.get<PrefabInstanceComponent>(e).asset, (KE::UUID{3, 3}));
    EXPECT_TRUE(reg.get<PrefabInstanceComponent>(e).bindings.empty());
}

TEST_F(PrefabCodec, OverrideQueriesAndAdditions)
{
    PrefabInstanceComponent c;
    const KE::UUID r{1, 2};
    EXPECT_FALSE(c.hasOverride(r, "transform", "position"));
    EXPECT_TRUE(c.setOverride(r, "transform", "position"));
    EXPECT_FALSE(c.setOverride(r, "transform", "position"));
    EXPECT_FALSE(c.hasOverride(r, "transform", ""));
    EXPECT_TRUE(c.setOverride(r, "transform", ""));
    EXPECT_TRUE(c.hasOverride(r, "transform", "scale"));
    EXPECT_FALSE(c.hasOverride({1, 3}, "transform", "scale"));
    EXPECT_EQ(c.overrides.size(), 2u);
}

TEST_F(PrefabCodec, InstancesBindingAnEntityAreListedOnceEach)
{
    KestrixWorld world;
    SceneSerializer serializer;
    const entt::entity child = world.createEntity("Child");
    world.setEntityId(child, {50, 1});
    const entt::entity noId = world.registry.create();
    const auto instance = [&](std::vector<PrefabInstanceComponent::Binding> bindings) {
        const entt::entity root = world.createEntity("Root");
        PrefabInstanceComponent c;
        c.asset = {7, 7};
        c.bindings = std::move(bindings);
        world.registry.emplace<PrefabInstanceComponent>(root, c);
        return root;
    };
    const entt::entity outer = instance({{{1, 1}, {50, 1}}, {{1, 2}, {50, 1}}});
    const entt::entity nilTemplate = instance({{{0, 0}, {50, 1}}, {{1, 3}, {50, 1}}});
    const entt::entity inner = instance({{{2, 1}, {50, 1}}});
    instance({{{3, 1}, {60, 1}}});

    const std::vector<entt::entity> found = serializer.prefabInstancesBinding(world, child);
    EXPECT_EQ(found, (std::vector<entt::entity>{inner, outer})); // storage order: last added first
    EXPECT_EQ(std::count(found.begin(), found.end(), nilTemplate), 0);
    EXPECT_TRUE(serializer.prefabInstancesBinding(world, noId).empty());
    EXPECT_TRUE(serializer.prefabInstancesBinding(world, entt::entity{12345}).empty());
}
