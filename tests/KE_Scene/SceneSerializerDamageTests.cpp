#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneDocument.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

// A world that already holds something, so "unchanged" can be seen.
class DamagedScene : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        const entt::entity keep = make("Keep");
        world.registry.emplace<TransformComponent>(keep);
        world.levelGraph.variables.push_back(KestrixCode::Variable{});
        world.levelGraph.variables.back().name = "before";
        world.cellsJson = R"({"before":1})";
    }

    // A valid document: root R {1, 1} with child A {1, 2}, then the case's
    // replacement for the second record.
    static json documentWith(const std::string& secondRecord)
    {
        return json::parse(
            R"({"version": "1.1", "levelScript": {"nodes": []}, "cells": {"after": 2}, "entities": [
            {"uuid": [1, 1], "name": "R", "parent": null, "children": [[1, 2]],
             "components": {"transform": {"position": [1, 2, 3]}}},
            )" +
            secondRecord + "]}");
    }

    // Loads the document as a JSON file and as a memory snapshot.
    void expectRefused(const json& document)
    {
        const json before = describe(world);
        const size_t entities = liveEntities();
        const uint64_t revision = world.hierarchyRevision;
        const auto file = dir / "damaged.kescene";
        ke::test::writeFile(file, document.dump());
        EXPECT_FALSE(serializer.loadJSON(world, file));
        EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                            "Scene load: '" + file.string() + "' is damaged: "),
                  1);
        EXPECT_FALSE(serializer.loadFromMemory(world, json::to_cbor(document)));
        EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                            "Scene restore from memory: the snapshot is damaged: "),
                  1);
        EXPECT_EQ(log.count("Scene loaded"), 0);
        EXPECT_EQ(describe(world), before);
        EXPECT_EQ(liveEntities(), entities);
        EXPECT_EQ(world.hierarchyRevision, revision);
        EXPECT_TRUE(SceneSerializer::lastLoadTiming().file.empty());
    }

    // Builds a document that must load, and checks the tree.
    void loadCleared(const json& document)
    {
        world.clear();
        ASSERT_TRUE(serializer.loadFromMemory(world, json::to_cbor(document)));
        EXPECT_TRUE(hierarchyIsTree(world));
    }
    std::vector<std::string> childNames(entt::entity e)
    {
        std::vector<std::string> names;
        for (const entt::entity c : childrenOf(e))
            names.push_back(nameOf(c));
        return names;
    }
    entt::entity named(const std::string& name) { return findNamed(world, name); }
};

struct RefusedCase {
    const char* label;
    const char* secondRecord;
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }
};

const RefusedCase kRefused[] = {
    {"record that is not an object", R"(5)"},
    {"uuid halves that are text", R"({"uuid": ["a", "b"], "name": "A"})"},
    {"name that is a number", R"({"uuid": [1, 2], "name": 7})"},
    {"lock flag that is text", R"({"uuid": [1, 2], "name": "A", "locked": "yes"})"},
    {"legacy id that is text", R"({"id": "7", "name": "A"})"},
    {"parent with text halves", R"({"uuid": [1, 2], "name": "A", "parent": ["x", 1]})"},
    {"child entry with text halves", R"({"uuid": [1, 2], "name": "A", "children": [["x", "y"]]})"},
    {"component that is not an object", R"({"uuid": [1, 2], "name": "A", "components": {"transform": 5}})"},
    {"vector element that is text",
     R"({"uuid": [1, 2], "name": "A", "components": {"transform": {"position": [1, "2", 3]}}})"},
    {"vector element that is an object",
     R"({"uuid": [1, 2], "name": "A", "components": {"transform2d": {"scale": [{}, 1]}}})"},
    {"float that is text",
     R"({"uuid": [1, 2], "name": "A", "components": {"transform2d": {"rotation": "45"}}})"},
    {"bool that is text", R"({"uuid": [1, 2], "name": "A", "components": {"mesh": {"visible": "true"}}})"},
    {"bool that is null", R"({"uuid": [1, 2], "name": "A", "components": {"mesh": {"visible": null}}})"},
    {"integer that is text", R"({"uuid": [1, 2], "name": "A", "components": {"mesh": {"lodBias": "3"}}})"},
    {"integer that is null", R"({"uuid": [1, 2], "name": "A", "components": {"mesh": {"lodBias": null}}})"},
    {"asset id with a text half",
     R"({"uuid": [1, 2], "name": "A", "components": {"mesh": {"asset": [1, "x"]}}})"},
    {"material slot with a boolean half",
     R"({"uuid": [1, 2], "name": "A", "components": {"material": {"slotOverrides": [[true, 1]]}}})"},
    {"parameter override that is not an object",
     R"({"uuid": [1, 2], "name": "A", "components": {"material": {"paramOverrides": [5]}}})"},
    {"parameter name that is a number",
     R"({"uuid": [1, 2], "name": "A", "components": {"material": {"paramOverrides": [{"name": 5}]}}})"},
    {"parameter value entry that is text",
     R"({"uuid": [1, 2], "name": "A", "components": {"material": {"paramOverrides": [{"name": "T", "value": ["1"]}]}}})"},
};

class RefusedDocuments : public DamagedScene, public ::testing::WithParamInterface<RefusedCase> {};

} // namespace

TEST_P(RefusedDocuments, AreReportedAndLeaveTheWorldAsItWas)
{
    expectRefused(documentWith(GetParam().secondRecord));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDocuments, ::testing::ValuesIn(kRefused), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.label; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST_F(DamagedScene, ChildListsThatLoopOrRepeatStillGiveATree)
{
    // A and B name each other; B also names itself and the root; C is named twice.
    loadCleared(json::parse(R"({"entities": [
        {"uuid": [1, 1], "name": "R", "parent": null, "children": [[1, 4], [1, 4]]},
        {"uuid": [1, 2], "name": "A", "parent": [1, 1], "children": [[1, 3]]},
        {"uuid": [1, 3], "name": "B", "parent": [1, 2], "children": [[1, 2], [1, 3], [1, 1], [1, 4]]},
        {"uuid": [1, 4], "name": "C", "parent": [1, 1], "children": []}]})"));
    EXPECT_EQ(childNames(world.root), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(childNames(named("A")), std::vector<std::string>{"B"});
    EXPECT_TRUE(childrenOf(named("B")).empty());
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, ""), 0);
}

// A hierarchy damaged in the world itself: A > B > C, where C lists A and B
// again. A subtree snapshot ends, holds each entity once and says why.
TEST_F(DamagedScene, ASubtreeSnapshotOfALoopedHierarchyHoldsEachEntityOnce)
{
    const entt::entity a = make("A");
    const entt::entity b = make("B", a);
    const entt::entity c = make("C", b);
    world.registry.get<HierarchyComponent>(c).children = {a, b};
    std::vector<uint8_t> bytes;
    {
        ke::test::Watchdog guard("a subtree snapshot of a looped hierarchy");
        bytes = serializer.serializeSubtree(world, a);
    }
    const json document = json::from_cbor(bytes);
    std::vector<std::string> names;
    for (const json& record : document["entities"])
        names.push_back(record["name"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning,
                        "name an entity already reached 2 time(s) — the hierarchy is damaged"),
              1);
}

TEST_F(DamagedScene, EntitiesThatNoListNamesGoUnderTheRoot)
{
    // "Lost" names a parent that does not list it; "Stray" names one that is not in the file.
    loadCleared(json::parse(R"({"entities": [
        {"uuid": [1, 5], "name": "Lost", "parent": [1, 2], "children": []},
        {"uuid": [1, 1], "name": "R", "parent": null, "children": [[1, 2], [9, 9]]},
        {"uuid": [1, 2], "name": "A", "parent": [1, 1], "children": "none"},
        {"uuid": [1, 6], "name": "Stray", "parent": [7, 7]}]})"));
    EXPECT_EQ(nameOf(world.root), "R");
    EXPECT_EQ(childNames(world.root), (std::vector<std::string>{"A", "Lost", "Stray"}));
}

TEST_F(DamagedScene, ASecondRecordWithTheSameIdIsSkipped)
{
    loadCleared(json::parse(R"({"entities": [
        {"uuid": [1, 1], "name": "R", "parent": null, "children": [[1, 2]]},
        {"uuid": [1, 2], "name": "First", "parent": [1, 1], "components": {"transform": {}}},
        {"uuid": [1, 2], "name": "Second", "parent": [1, 1], "components": {"transform": {"position": "bad"}}}]})"));
    EXPECT_EQ(childNames(world.root), std::vector<std::string>{"First"});
    EXPECT_EQ(named("Second"), entt::null);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                "Scene load: two entities share one id (near 'Second') — the file is damaged, most likely by "
                "a merge. The later one is skipped; hierarchy around it may be wrong."));
}

TEST_F(DamagedScene, LegacyNumberedRecordsAndLaterParentsResolve)
{
    loadCleared(json::parse(R"({"entities": [
        {"id": 8, "name": "Late child", "parent": 7},
        {"id": 9, "name": "Early child", "parent": 7},
        {"id": 7, "name": "Parent", "parent": 1, "children": [9, 4294967295, 8, 12]},
        {"id": 1, "name": "R", "parent": 4294967295, "children": [7]}]})"));
    EXPECT_EQ(nameOf(world.root), "R");
    EXPECT_EQ(childNames(named("Parent")), (std::vector<std::string>{"Early child", "Late child"}));
    // Records without "uuid" keep the fresh id their entity got.
    EXPECT_NE(world.entityId(named("Parent")), (KE::UUID{0, 7}));
}

TEST_F(DamagedScene, NullNumbersReadAsNotANumberAndOddShapesAreSkipped)
{
    loadCleared(json::parse(R"({"entities": [
        {"uuid": [1, 1], "name": "R", "children": [[1, 2]], "locked": false},
        {"uuid": [1, 2], "name": "A", "parent": [1, 1], "locked": true, "components": {
            "transform": {"position": [null, 1, 2]}, "transform2d": {"rotation": null}, "mesh": {"asset": "x"}}},
        {"uuid": [1, 3], "name": "B", "parent": [1, 1], "components": []}]})"));
    const entt::entity a = named("A");
    EXPECT_TRUE(std::isnan(world.registry.get<TransformComponent>(a).position.x));
    EXPECT_TRUE(std::isnan(world.registry.get<Transform2DComponent>(a).rotation));
    EXPECT_TRUE(world.registry.get<MeshComponent>(a).asset.isNull());
    EXPECT_TRUE(world.registry.all_of<EditorLockComponent>(a));
    EXPECT_FALSE(world.registry.all_of<EditorLockComponent>(world.root));
    EXPECT_EQ(serializeComponents(world.registry, named("B")), json());
}

TEST_F(DamagedScene, DocumentsWithoutEntitiesChangeOnlyTheStoredTexts)
{
    const auto file = dir / "array.kescene";
    ke::test::writeFile(file, "[]");
    const json before = describe(world);
    ASSERT_TRUE(serializer.loadJSON(world, file));
    EXPECT_EQ(describe(world), before);
    EXPECT_EQ(SceneSerializer::lastLoadTiming().file, file.string());
    EXPECT_EQ(SceneSerializer::lastLoadTiming().entities, 0u);

    ASSERT_TRUE(serializer.loadFromMemory(world, json::to_cbor(json{{"cells", {{"after", 2}}}})));
    EXPECT_EQ(world.cellsJson, R"({"after":2})");
    EXPECT_EQ(liveEntities(), 2u);
}

TEST_F(DamagedScene, UnreadableFilesAreReportedWithTheirCause)
{
    const json before = describe(world);
    const auto missing = dir / "missing.kescene";
    EXPECT_FALSE(serializer.load(world, missing, KE::SerializeFormat::JSON));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene load: cannot open '" + missing.string() + "'"));
    const auto empty = dir / "empty.kescene";
    ke::test::writeFile(empty, "");
    EXPECT_FALSE(serializer.load(world, empty, KE::SerializeFormat::JSON));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene load: '" + empty.string() + "' is not valid JSON"));
    EXPECT_FALSE(serializer.load(world, empty, KE::SerializeFormat::Binary));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene load: '" + empty.string() + "' is not valid CBOR (0 bytes)"));
    EXPECT_FALSE(serializer.load(world, empty, static_cast<KE::SerializeFormat>(2)));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene load from '" + empty.string() + "': unknown format 2"));
    EXPECT_FALSE(serializer.loadFromMemory(world, {}));
    EXPECT_FALSE(serializer.loadFromMemory(world, {0x1c, 0xff, 0x00}));
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene restore from memory: not valid CBOR ("),
              2);
    EXPECT_EQ(describe(world), before);
}

TEST_F(DamagedScene, AFailedSaveKeepsThePreviousFile)
{
    const auto file = dir / "scene.kescene";
    ASSERT_TRUE(serializer.saveJSON(world, file));
    const std::string previous = ke::test::readFile(file);

    // Text read from CBOR need not be UTF-8; the JSON writer refuses it.
    world.renameEntity(world.root, "bad \xff name");
    EXPECT_FALSE(serializer.saveJSON(world, file));
    EXPECT_EQ(
        log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error, "Scene save: '" + file.string() + "' cannot"),
        1);
    EXPECT_EQ(ke::test::readFile(file), previous);
    EXPECT_FALSE(serializer.save(world, file, static_cast<KE::SerializeFormat>(2)));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene save to '" + file.string() + "': unknown format 2"));
    EXPECT_EQ(ke::test::readFile(file), previous);

    // A folder in the way: the temporary file is written but cannot replace it.
    world.renameEntity(world.root, "World");
    const auto folder = dir / "folder.kescene";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_FALSE(serializer.saveBinary(world, folder));
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene save: write to '" + folder.string() + "' failed after "),
              1);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.kescene.tmp"));

    const auto unreachable = file / "below-a-file.kescene";
    EXPECT_FALSE(serializer.saveJSON(world, unreachable));
    EXPECT_TRUE(log.has(KE::Log::Cat::Serialize, KE::LogLevel::Error,
                        "Scene save: cannot open '" + unreachable.string() + "' for writing"));
}
