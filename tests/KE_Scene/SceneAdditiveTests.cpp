// Additive scene loads: every record becomes a new entity with a fresh id
// (or its stored one when asked and free), references resolve within the
// document, and top-level entities go under the world root or a given parent.

#include "SceneSerializerTestSupport.h"

#include "KestrixScene/SceneSerializer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using ke::test::SceneTest;

json ref(uint64_t id)
{
    return json::array({5u, id});
}

json rec(uint64_t id, const std::string& name, std::vector<uint64_t> children = {})
{
    json r = {{"uuid", ref(id)}, {"name", name}, {"children", json::array()}};
    for (const uint64_t c : children)
        r["children"].push_back(ref(c));
    return r;
}

json doc(json entities)
{
    return {{"version", "1.1"},
            {"entities", std::move(entities)},
            {"levelScript", {{"nodes", json::array()}}},
            {"cells", {{"cells", json::array()}}},
            {"streaming", {{"clusters", json::array()}}}};
}

class SceneAdditive : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        existing = make("Existing");
        rootBefore = childrenOf(world.root);
    }

    KE::UUID idOf(entt::entity e) const { return world.registry.get<EntityIdComponent>(e).uuid; }

    entt::entity existing = entt::null;
    std::vector<entt::entity> rootBefore;
};

TEST_F(SceneAdditive, FileLoadedTwiceGivesTwoSeparateCopiesWithFreshIds)
{
    KestrixWorld source;
    buildRichWorld(source);
    for (const KE::SerializeFormat format : {KE::SerializeFormat::JSON, KE::SerializeFormat::Binary}) {
        KestrixWorld target;
        const entt::entity kept = target.createEntity("Kept");
        const auto file = dir / (format == KE::SerializeFormat::Binary ? "rich.bin.kescene" : "rich.kescene");
        ASSERT_TRUE(serializer.save(source, file, format));
        std::vector<entt::entity> first;
        std::vector<entt::entity> second{entt::null}; // the list keeps what it held
        ASSERT_TRUE(serializer.loadAdditive(target, file, format, &first));
        ASSERT_TRUE(serializer.loadAdditive(target, file, format, &second));
        ASSERT_EQ(first.size(), 5u); // the source's root record becomes an entity too
        ASSERT_EQ(second.size(), 6u);
        EXPECT_EQ(second[0], entt::null);
        EXPECT_TRUE(hierarchyIsTree(target));
        // Two top-level copies of the source root after what was there; nothing kept its stored id.
        const auto& rootChildren = target.registry.get<HierarchyComponent>(target.root).children;
        ASSERT_EQ(rootChildren.size(), 3u);
        EXPECT_EQ(rootChildren[0], kept);
        EXPECT_NE(std::find(first.begin(), first.end(), rootChildren[1]), first.end());
        EXPECT_NE(std::find(second.begin(), second.end(), rootChildren[2]), second.end());
        EXPECT_EQ(target.registry.get<NameComponent>(rootChildren[2]).name, "World");
        for (const KE::UUID stored : {KE::UUID{100, 1}, KE::UUID{100, 2}, KE::UUID{100, 3}})
            EXPECT_EQ(target.findByEntityId(stored), entt::null);
        // Each copy's weapon hangs under its own player, with its components and lock.
        for (const auto* created : {&first, &second}) {
            entt::entity player = entt::null;
            entt::entity weapon = entt::null;
            for (const entt::entity e : *created) {
                if (e == entt::null)
                    continue;
                const std::string& name = target.registry.get<NameComponent>(e).name;
                if (name == "Player")
                    player = e;
                if (name == "Weapon")
                    weapon = e;
            }
            ASSERT_NE(weapon, entt::null);
            EXPECT_EQ(target.registry.get<HierarchyComponent>(weapon).parent, player);
            EXPECT_TRUE(target.registry.all_of<EditorLockComponent>(player));
            EXPECT_TRUE(target.registry.all_of<InactiveComponent>(weapon));
            EXPECT_EQ(target.registry.get<TransformComponent>(player).position, glm::vec3(1.5f, -2.0f, 0.1f));
        }
        // The document's level script and streaming data are not read.
        EXPECT_TRUE(target.levelScriptJson().empty());
        EXPECT_TRUE(target.cellsJson.empty());
        EXPECT_TRUE(target.streamingJson.empty());
    }
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                "Additive scene load (JSON): '" + (dir / "rich.kescene").string() + "', 5 entity/-ies"));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Info,
                        "Additive scene load (binary): '" + (dir / "rich.bin.kescene").string() +
                            "', 5 entity/-ies"));
    EXPECT_EQ(log.count("already had their stored id"), 0);
}

TEST_F(SceneAdditive, StoredIdsAreKeptUntilTheyClashAndClashesAreCounted)
{
    json entities = json::array({rec(1, "Cell", {2, 3}), rec(2, "A"), rec(3, "B")});
    json noId = {{"name", "Anonymous"}};
    entities.push_back(noId);
    const json cell = doc(entities);
    uint64_t fresh = 10;
    SceneSerializer::AdditiveOptions options;
    options.keepStoredIds = true;
    options.freshIdCount = &fresh;
    std::vector<entt::entity> first;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, cell, &first, options));
    EXPECT_EQ(world.findByEntityId({5, 2}), first[1]);
    EXPECT_EQ(fresh, 10u);
    EXPECT_EQ(log.count("already had their stored id"), 0);

    std::vector<entt::entity> second;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, cell, &second, options));
    EXPECT_EQ(fresh, 13u); // three stored ids were taken; the record without one never clashes
    EXPECT_EQ(log.countExact(
                  KE::LogLevel::Warning,
                  "Additive load: 3 of 4 entities (the first is 'Cell') already had their stored id in the "
                  "world and got fresh ones — a second copy of the same scene or cell file. What refers "
                  "to them by id will not find them."),
              1);
    EXPECT_EQ(world.findByEntityId({5, 2}), first[1]);
    EXPECT_NE(idOf(second[1]), KE::UUID(5, 2));
    // The second copy's hierarchy is its own.
    EXPECT_EQ(parentOf(second[1]), second[0]);
    EXPECT_EQ(childrenOf(second[0]), (std::vector<entt::entity>{second[1], second[2]}));
}

TEST_F(SceneAdditive, RepeatedStoredIdInOneDocumentClashesAndReferencesReachTheLastRecord)
{
    const json cell = doc(json::array({rec(7, "Twin1"), rec(1, "Holder", {7}), rec(7, "Twin2")}));
    uint64_t fresh = 0;
    SceneSerializer::AdditiveOptions options;
    options.keepStoredIds = true;
    options.freshIdCount = &fresh;
    std::vector<entt::entity> created;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, cell, &created, options));
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(idOf(created[0]), KE::UUID(5, 7));
    EXPECT_NE(idOf(created[2]), KE::UUID(5, 7));
    EXPECT_EQ(fresh, 1u);
    EXPECT_EQ(parentOf(created[2]), created[1]);
    EXPECT_EQ(parentOf(created[0]), world.root);
    EXPECT_TRUE(hierarchyIsTree(world));
}

TEST_F(SceneAdditive, TopLevelEntitiesGoUnderAValidParentInRecordOrder)
{
    // "Loose" names a parent outside the document: it is top-level all the same.
    json loose = rec(4, "Loose");
    loose["parent"] = json::array({100, 1});
    const json cell = doc(json::array({rec(3, "Second", {9}), rec(1, "First", {2}), rec(2, "Child"), loose}));
    const entt::entity holder = make("Holder");
    const entt::entity before = make("Before", holder);
    rootBefore = childrenOf(world.root);
    SceneSerializer::AdditiveOptions options;
    options.parentEntity = holder;
    std::vector<entt::entity> created;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, cell, &created, options));
    EXPECT_EQ(childrenOf(world.root), rootBefore);
    EXPECT_EQ(childrenOf(holder), (std::vector<entt::entity>{before, created[0], created[1], created[3]}));
    EXPECT_EQ(parentOf(created[2]), created[1]);
    EXPECT_TRUE(hierarchyIsTree(world));

    // A parent that is the world root, destroyed, or outside the hierarchy counts as none.
    const entt::entity gone = make("Gone");
    world.destroyEntity(gone);
    const entt::entity bare = world.registry.create();
    for (const entt::entity parent : {world.root, gone, bare}) {
        const size_t rootCount = childrenOf(world.root).size();
        options.parentEntity = parent;
        created.clear();
        ASSERT_TRUE(serializer.loadAdditiveFromJson(world, cell, &created, options));
        const auto& now = childrenOf(world.root);
        ASSERT_EQ(now.size(), rootCount + 3);
        EXPECT_EQ(std::vector<entt::entity>(now.end() - 3, now.end()),
                  (std::vector<entt::entity>{created[0], created[1], created[3]}));
    }
    world.registry.destroy(bare);
    EXPECT_TRUE(hierarchyIsTree(world));
}

TEST_F(SceneAdditive, DocumentsWithoutRecordsStillRunTheUpkeepOrChangeNothing)
{
    const uint64_t revision = world.hierarchyRevision;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, json{{"entities", json::array()}}, nullptr));
    EXPECT_EQ(world.hierarchyRevision, revision + 1);
    EXPECT_EQ(childrenOf(world.root), rootBefore);

    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, json{{"version", "1.1"}}, nullptr));
    EXPECT_EQ(world.hierarchyRevision, revision + 1);
    for (const json& notObject : {json(nullptr), json::array(), json("scene")})
        EXPECT_FALSE(serializer.loadAdditiveFromJson(world, notObject, nullptr));
    EXPECT_EQ(world.hierarchyRevision, revision + 1);
}

TEST_F(SceneAdditive, DamagedDocumentAddsNothingAndSaysWhy)
{
    json bad = rec(2, "Bad");
    bad["name"] = 5;
    json badComponent = rec(3, "BadTransform");
    badComponent["components"] = {{"transform", {{"position", {"a", "b", "c"}}}}};
    for (const json& damaged : {bad, badComponent}) {
        const size_t before = liveEntities();
        const uint64_t revision = world.hierarchyRevision;
        std::vector<entt::entity> created{existing};
        EXPECT_FALSE(
            serializer.loadAdditiveFromJson(world, doc(json::array({rec(1, "Good"), damaged})), &created));
        EXPECT_EQ(liveEntities(), before);
        EXPECT_EQ(world.hierarchyRevision, revision);
        EXPECT_EQ(created, std::vector<entt::entity>{existing});
        EXPECT_EQ(childrenOf(world.root), rootBefore);
    }
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, "nothing was added to the world"), 2);
}

TEST_F(SceneAdditive, UnreadableFilesAndBytesAreRefusedWithTheirReason)
{
    const size_t before = liveEntities();
    EXPECT_FALSE(serializer.loadAdditive(world, dir / "missing.kescene", KE::SerializeFormat::JSON));
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, "Additive scene load: cannot open '"),
              1);
    ke::test::writeFile(dir / "broken.kescene", "{\"entities\": [");
    EXPECT_FALSE(serializer.loadAdditive(world, dir / "broken.kescene", KE::SerializeFormat::JSON));
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, "broken.kescene' is not valid JSON"),
              1);
    EXPECT_FALSE(serializer.loadAdditive(world, dir / "broken.kescene", KE::SerializeFormat::Binary));
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "broken.kescene' is not valid CBOR (14 bytes)"),
              1);
    EXPECT_FALSE(serializer.loadAdditiveFromMemory(world, {0xFF, 0x00}));
    EXPECT_EQ(
        log.countExact(KE::LogLevel::Error, "Additive scene load from memory: not valid CBOR (2 bytes)"), 1);
    EXPECT_EQ(liveEntities(), before);

    // Valid bytes in memory load like a file.
    std::vector<entt::entity> created;
    ASSERT_TRUE(serializer.loadAdditiveFromMemory(
        world, json::to_cbor(doc(json::array({rec(1, "FromMemory", {2}), rec(2, "Inner")}))), &created));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(parentOf(created[1]), created[0]);
    EXPECT_EQ(parentOf(created[0]), world.root);
}

} // namespace
