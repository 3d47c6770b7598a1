#include "PrefabTestSupport.h"

#include "SceneSerializer/SceneJsonIO.h"

using json = nlohmann::json;

namespace {

class PrefabInstantiate : public ke::test::PrefabTest {
protected:
    static json record(const KE::UUID& id, const std::string& name, const json& parent,
                       const std::vector<KE::UUID>& children = {}, const json& components = nullptr)
    {
        json r = {{"uuid", uuid(id)}, {"name", name}};
        if (!parent.is_null())
            r["parent"] = parent;
        if (!children.empty()) {
            r["children"] = json::array();
            for (const KE::UUID& c : children)
                r["children"].push_back(uuid(c));
        }
        if (!components.is_null())
            r["components"] = components;
        return r;
    }
    static std::vector<uint8_t> document(const json& entities)
    {
        return cbor({{"version", "1.1"}, {"entities", entities}});
    }
};

TEST_F(PrefabInstantiate, ChildrenFollowTheRootsListAndOnlyTheRootJoinsTheWorldRoot)
{
    const KE::UUID r{9, 1}, a{9, 2}, b{9, 3};
    const auto bytes =
        document({record(b, "B", uuid(r)), record(r, "R", nullptr, {a, b}), record(a, "A", uuid(r))});
    const auto before = childrenOf(world.root);
    const entt::entity root = serializer.instantiatePrefab(world, bytes, entt::null, false);
    ASSERT_NE(root, entt::null);
    const auto kids = childrenOf(root);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(nameOf(kids[0]), "A");
    EXPECT_EQ(nameOf(kids[1]), "B");
    auto expected = before;
    expected.push_back(root);
    EXPECT_EQ(childrenOf(world.root), expected);
    EXPECT_EQ(parentOf(kids[0]), root);

    // Under another parent the world root's children stay as they were.
    const entt::entity holder = world.createEntity("Holder");
    const auto withHolder = childrenOf(world.root);
    const entt::entity second = serializer.instantiatePrefab(world, bytes, holder, false);
    EXPECT_EQ(childrenOf(world.root), withHolder);
    EXPECT_EQ(parentOf(second), holder);
}

TEST_F(PrefabInstantiate, BindingsPairRecordsWithFreshOrKeptIds)
{
    for (const bool keepIds : {false, true}) {
        SCOPED_TRACE(keepIds);
        KestrixWorld target;
        std::vector<Binding> bindings{{{5, 5}, {5, 5}}}; // cleared first
        const entt::entity root =
            serializer.instantiatePrefab(target, payload(), entt::null, keepIds, &bindings);
        ASSERT_NE(root, entt::null);
        const std::vector<KE::UUID> records{kRootRecord, kLampRecord, kCrateRecord};
        ASSERT_EQ(bindings.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(bindings[i].templateId, records[i]);
            EXPECT_EQ(bindings[i].entityId == records[i], keepIds);
            EXPECT_NE(target.findByEntityId(bindings[i].entityId), entt::null);
        }
        EXPECT_EQ(target.entityId(root), bindings[0].entityId);
        EXPECT_EQ(target.registry.get<LightComponent>(target.findByEntityId(bindings[1].entityId)).intensity,
                  2.0f);
    }
}

TEST_F(PrefabInstantiate, NestedInstanceBindingsFollowTheNewEntities)
{
    const KE::UUID r{9, 1}, inner{9, 2}, leaf{9, 3}, outside{9, 99};
    const json nested = {{"prefab",
                          {{"asset", {4, 4}},
                           {"bindings",
                            {{{"template", {6, 1}}, {"entity", uuid(inner)}},
                             {{"template", {6, 2}}, {"entity", uuid(leaf)}},
                             {{"template", {6, 3}}, {"entity", uuid(outside)}}}}}}};
    const auto bytes =
        document({record(r, "R", nullptr, {inner}), record(inner, "Inner", uuid(r), {leaf}, nested),
                  record(leaf, "Leaf", uuid(inner))});
    const entt::entity root = serializer.instantiatePrefab(world, bytes, entt::null, false);
    const entt::entity innerE = childNamed(root, "Inner");
    const entt::entity leafE = childNamed(innerE, "Leaf");
    ASSERT_NE(leafE, entt::null);
    const auto& component = world.registry.get<PrefabInstanceComponent>(innerE);
    ASSERT_EQ(component.bindings.size(), 3u);
    EXPECT_EQ(component.bindings[0].entityId, world.entityId(innerE));
    EXPECT_EQ(component.bindings[1].entityId, world.entityId(leafE));
    EXPECT_EQ(component.bindings[2].entityId, outside);
}

TEST_F(PrefabInstantiate, TwoParentlessRecordsAndRecordsWithoutUuid)
{
    const KE::UUID first{9, 1}, second{9, 2};
    json legacy = {{"id", 7}, {"name", "Legacy"}, {"parent", uuid(second)}};
    const auto bytes =
        document({record(first, "First", nullptr), record(second, "Second", nullptr, {{0, 7}}), legacy});
    const entt::entity holder = world.createEntity("Holder");
    std::vector<Binding> bindings;
    const entt::entity root = serializer.instantiatePrefab(world, bytes, holder, true, &bindings);
    ASSERT_NE(root, entt::null);
    EXPECT_EQ(nameOf(root), "Second");
    EXPECT_EQ(parentOf(root), holder);
    const entt::entity firstE = world.findByEntityId(first);
    ASSERT_NE(firstE, entt::null);
    EXPECT_EQ(parentOf(firstE), world.root);
    // The record without "uuid" is created and linked but has no binding.
    ASSERT_EQ(childrenOf(root).size(), 1u);
    EXPECT_EQ(nameOf(childrenOf(root)[0]), "Legacy");
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].templateId, first);
    EXPECT_EQ(bindings[1].templateId, second);
}

// A payload that cannot become a subtree leaves the world exactly as it was:
// nothing is created and nothing is left behind.
TEST_F(PrefabInstantiate, RefusedPayloadsCreateNothing)
{
    const KE::UUID r{9, 1}, c{9, 2};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool logsError;
    };
    const std::vector<Case> cases{
        {"not CBOR", {0xFF, 0x00, 0x13}, true},
        {"not an object", cbor(json::array({1, 2})), false},
        {"no entities", cbor({{"version", "1.1"}}), false},
        {"no records", document(json::array()), false},
        {"every record has a parent", document({record(r, "R", uuid(c)), record(c, "C", uuid(r))}), false},
        {"a record that is not an object", document({record(r, "R", nullptr), 5}), true},
        {"a component value of the wrong type",
         document(
             {record(r, "R", nullptr), record(c, "C", uuid(r), {}, {{"light", {{"intensity", "bright"}}}})}),
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        log.records.clear();
        const size_t live = liveEntities();
        const auto rootChildren = childrenOf(world.root);
        std::vector<Binding> bindings{{{5, 5}, {5, 5}}};
        EXPECT_EQ(serializer.instantiatePrefab(world, test.bytes, entt::null, false, &bindings), entt::null);
        EXPECT_EQ(liveEntities(), live);
        EXPECT_EQ(childrenOf(world.root), rootChildren);
        EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, "Prefab instantiation failed") > 0,
                  test.logsError);
        if (std::string(test.name) == "not CBOR") {
            EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                                "Prefab instantiation failed: payload is not valid CBOR (3 bytes)"));
        }
    }
}

} // namespace
