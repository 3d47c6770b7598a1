// Splitting scenes into cells (classes, groups, clusters, folders, the base
// scene and the cell files) and merging the cells back into a world.

#include "CellTestSupport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "KestrixScene/CellManifest.h"
#include "KestrixScene/CellSplit.h"
#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"
#include "WorldCells/CellGroups.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using json = nlohmann::json;
using KE::cells::EntityClass;
using ke::test::cid;
using ke::test::placed;
using ke::test::SceneDoc;

KE::CellSplitOptions options(float cellSize = 64.0f)
{
    KE::CellSplitOptions o;
    o.cellSize = cellSize;
    o.dir = "Maps/A.cells";
    return o;
}

const KE::CellSplitResult::Cell* cellAt(const KE::CellSplitResult& r, int32_t x, int32_t y)
{
    for (const auto& c : r.cells) {
        if (c.x == x && c.y == y)
            return &c;
    }
    return nullptr;
}

TEST(CellGroups, EntityClassesByComponent)
{
    const std::pair<json, EntityClass> cases[] = {
        {json::object(), EntityClass::Static},
        {{{"transform", {}}, {"mesh", {}}, {"script", {}}}, EntityClass::Stateful},
        {{{"transform", {}}, {"mesh", {}}, {"script", {}}, {"camera", {}}}, EntityClass::Resident},
        {{{"light", {{"type", 0}}}}, EntityClass::Resident},
        {{{"light", json::object()}}, EntityClass::Resident},
        {{{"light", {{"type", 1}}}}, EntityClass::Static},
        {{{"light", {{"type", 2}}}}, EntityClass::Static},
        {{{"rigidbody", json::object()}}, EntityClass::Static},
        {{{"rigidbody", {{"type", 1}}}}, EntityClass::Resident},
        {{{"rigidbody", {{"type", "dynamic"}}}}, EntityClass::Resident},
        {{{"streaming", {{"mode", 0}}}, {"saveState", {}}}, EntityClass::Stateful},
        {{{"streaming", json::object()}}, EntityClass::Resident},
    };
    for (const auto& [components, want] : cases)
        EXPECT_EQ(KE::cells::entityClass({{"components", components}}), want) << components.dump();
}

TEST(CellGroups, FoldersCarryNothingButAnIdentityTransform)
{
    const auto folder = [](json components) {
        return KE::cells::isFolder({{"children", json::array({cid(9)})}, {"components", components}});
    };
    EXPECT_TRUE(folder(nullptr));
    EXPECT_TRUE(folder(json::object()));
    EXPECT_TRUE(folder(json::array()));
    EXPECT_TRUE(folder({{"transform", {{"position", {0, 0, 1e-10}}}}}));
    EXPECT_TRUE(folder({{"transform", {{"scale", {1, 1, 1}}, {"rotation", json::array()}}}}));
    EXPECT_FALSE(folder({{"transform", {{"position", {0, 0, 1e-8}}}}}));
    EXPECT_FALSE(folder({{"transform", {{"position", "0"}}}}));
    EXPECT_FALSE(folder({{"transform", json::object()}, {"mesh", json::object()}}));
    EXPECT_FALSE(folder(json::array({1})));
    EXPECT_FALSE(KE::cells::isFolder({{"children", json::array()}}));
}

TEST(CellSplit, RefusalsNameTheirReason)
{
    SceneDoc empty;
    json twoRoots = empty.doc;
    twoRoots["entities"].push_back({{"uuid", cid(50)}, {"parent", nullptr}});
    json noRoot =
        json{{"entities",
              json::array({{{"uuid", cid(2)}, {"parent", cid(3)}}, {{"uuid", cid(3)}, {"parent", cid(2)}}})}};
    json split = empty.doc;
    split["cells"] = nullptr;
    json loop = SceneDoc().add(2, 1, placed(1, 1)).doc;
    loop["entities"][1]["children"].push_back(cid(1));
    KE::CellSplitOptions nan = options();
    nan.cellSize = std::nanf("");
    KE::CellSplitOptions noDir = options();
    noDir.dir.clear();
    KE::CellSplitOptions absoluteDir = options();
    absoluteDir.dir = "/tmp/A.cells";
    KE::CellSplitOptions climbingDir = options();
    climbingDir.dir = "Maps/../../A.cells";

    const std::tuple<json, KE::CellSplitOptions, std::string> cases[] = {
        {empty.doc, options(0.0f), "the cell size must be above zero"},
        {empty.doc, nan, "the cell size must be above zero"},
        {empty.doc, noDir, "no folder for the cell files"},
        {empty.doc, absoluteDir, "the folder for the cell files is absolute or leaves the project folder"},
        {empty.doc, climbingDir, "the folder for the cell files is absolute or leaves the project folder"},
        {json{{"entities", json::object()}}, options(), "the scene has no entity list"},
        {json::object(), options(), "the scene has no entity list"},
        {split, options(), "the scene is split already; merge its cells first"},
        {twoRoots, options(), "expected one scene root, found 2"},
        {noRoot, options(), "expected one scene root, found 0"},
        {loop, options(), "the scene's hierarchy is not a tree: an entity is listed twice or in a loop"},
    };
    for (const auto& [scene, o, message] : cases) {
        const KE::CellSplitResult r = KE::splitSceneIntoCells(scene, o);
        EXPECT_EQ(r.message, message);
        EXPECT_TRUE(r.base.is_null());
        EXPECT_TRUE(r.cells.empty());
    }
}

TEST(CellSplit, ManifestRadiiDefaultsAndClamps)
{
    KE::CellSplitOptions o = options(512.0f);
    json m = KE::splitSceneIntoCells(SceneDoc().doc, o).base["cells"];
    EXPECT_DOUBLE_EQ(m["loadRadius"].get<double>(), 768.0);
    EXPECT_DOUBLE_EQ(m["unloadRadius"].get<double>(), 960.0);
    EXPECT_TRUE(m["list"].empty());
    o.loadRadius = 100.0f;
    o.unloadRadius = 50.0f;
    m = KE::splitSceneIntoCells(SceneDoc().doc, o).base["cells"];
    EXPECT_DOUBLE_EQ(m["unloadRadius"].get<double>(), 100.0);
    EXPECT_EQ(m["version"], 2);
    EXPECT_EQ(m["dir"], "Maps/A.cells");
}

TEST(CellSplit, OneGroupMovesToItsCell)
{
    SceneDoc s;
    s.add(2, 1, placed(10, 10))
        .add(3, 2, {{"saveState", json::object()}})
        .add(4, 1, {{"camera", json::object()}});
    s.add(5, 1, placed(130, -10, {{"collider", json::object()}}));
    const KE::CellSplitResult r = KE::splitSceneIntoCells(s.doc, options());
    ASSERT_TRUE(r.message.empty()) << r.message;
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.movedEntities, 3u);

    const auto* c00 = cellAt(r, 0, 0);
    ASSERT_TRUE(c00);
    const json& e = c00->document["entities"];
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["uuid"], json::array({uint64_t{0xCE11} << 48, 0u}));
    EXPECT_EQ(e[0]["name"], "Cell 0,0");
    EXPECT_EQ(e[0]["children"], json::array({cid(2)}));
    EXPECT_EQ(e[1]["parent"], e[0]["uuid"]);
    EXPECT_EQ(e[2]["parent"], cid(2));
    const json& head = c00->document["streaming"];
    EXPECT_EQ(head["version"], 2);
    EXPECT_EQ(head["classes"]["static"], 1);
    EXPECT_EQ(head["classes"]["stateful"], 1);
    EXPECT_EQ(c00->document["version"], "1.1");

    const auto* c2m1 = cellAt(r, 2, -1);
    ASSERT_TRUE(c2m1);
    EXPECT_EQ(c2m1->bodies, 1u);
    EXPECT_EQ(c2m1->document["entities"][0]["uuid"][1], (uint64_t{2} << 32) | 0xFFFFFFFFull);

    // The base keeps the root and the camera; the manifest lists both cells.
    const json& base = r.base;
    EXPECT_EQ(base["entities"].size(), 2u);
    EXPECT_EQ(base["entities"][0]["children"], json::array({cid(4)}));
    EXPECT_EQ(base["cells"]["list"], json::parse("[[0,0,2,0],[2,-1,1,1]]"));
}

TEST(CellSplit, LinkedGroupsClusterOrStayInTheBase)
{
    // 2 and 3 reference each other through a component field: one cluster,
    // in the cell of the earlier group.
    SceneDoc s;
    s.add(2, 1, placed(10, 10)).add(3, 1, placed(300, 300, {{"follow", {{"target", cid(2)}}}}));
    s.add(4, 1, placed(-5, 0, {{"prefab", {{"asset", cid(3)}, {"bindings", {{{"entity", cid(6)}}}}}}}));
    s.add(5, 1, placed(500, 0)).add(6, 1, placed(900, 900));
    // "follow" is not a streamable component: make 3 streamable with a
    // harmless key instead and keep the reference inside "mesh".
    s.at(3)["components"] = placed(300, 300, {{"mesh", {{"follow", cid(2)}}}});
    KE::CellSplitResult r = KE::splitSceneIntoCells(s.doc, options());
    ASSERT_TRUE(r.message.empty()) << r.message;
    EXPECT_EQ(r.clusterCount, 2u);
    const auto* c00 = cellAt(r, 0, 0);
    ASSERT_TRUE(c00);
    EXPECT_EQ(c00->document["entities"][0]["children"], json::array({cid(2), cid(3)}));
    EXPECT_EQ(c00->document["streaming"]["clusters"], json::array({json::array({cid(2), cid(3)})}));
    // The prefab's binding pulls group 6 into 4's cell; its asset id links nothing.
    const auto* cm1 = cellAt(r, -1, 0);
    ASSERT_TRUE(cm1);
    EXPECT_EQ(cm1->document["entities"][0]["children"], json::array({cid(4), cid(6)}));
    EXPECT_TRUE(cellAt(r, 7, 0));

    // A resident entity that references 2 keeps the whole cluster in the base.
    s.add(7, 1, {{"camera", {{"target", cid(2)}}}});
    r = KE::splitSceneIntoCells(s.doc, options());
    EXPECT_EQ(r.linkedKept, 2u);
    EXPECT_FALSE(cellAt(r, 0, 0));
}

TEST(CellSplit, FoldersEmptiedByTheSplitTravelWithTheirGroups)
{
    SceneDoc s;
    s.add(10, 1, {{"transform", {{"position", {0, 0, 0}}}}}); // folder
    s.add(2, 10, placed(10, 10)).add(3, 10, placed(200, 10));
    s.add(20, 1, json::object()).add(4, 20, placed(10, 300)).add(5, 20, {{"camera", json::object()}});
    const KE::CellSplitResult r = KE::splitSceneIntoCells(s.doc, options());
    ASSERT_TRUE(r.message.empty()) << r.message;
    for (const auto& [x, group] : {std::pair{0, 2}, std::pair{3, 3}}) {
        const auto* c = cellAt(r, x, 0);
        ASSERT_TRUE(c);
        const json& folders = c->document["cellFolders"];
        EXPECT_EQ(folders["parents"], json::array({json::array({cid(group), cid(10)})}));
        ASSERT_EQ(folders["folders"].size(), 1u);
        EXPECT_EQ(folders["folders"][0]["children"], json::array({cid(2), cid(3)}));
    }
    // Folder 10 left the base; folder 20 stays with only its camera.
    json kept = json::array();
    for (const json& rec : r.base["entities"])
        kept.push_back(rec["uuid"]);
    EXPECT_EQ(kept, json::array({cid(1), cid(20), cid(5)}));
    EXPECT_EQ(r.base["entities"][1]["children"], json::array({cid(5)}));
    EXPECT_EQ(r.base["entities"][0]["children"], json::array({cid(20)}));
}

class CellWorldTest : public ke::test::LogTest {
protected:
    // Loads a scene document into the world.
    void load(const json& doc)
    {
        world.clear();
        ASSERT_TRUE(SceneSerializer().loadFromMemory(world, json::to_cbor(doc)));
    }
    json snapshot()
    {
        std::vector<uint8_t> bytes;
        SceneSerializer().saveToMemory(world, bytes);
        return json::from_cbor(bytes);
    }
    // The child names of an entity found by name, in order.
    std::vector<std::string> childNames(const std::string& name)
    {
        std::vector<std::string> out;
        entt::entity e = name == "World" ? world.root : entt::null;
        for (auto [entity, n] : world.registry.view<NameComponent>().each()) {
            if (e == entt::null && n.name == name)
                e = entity;
        }
        if (e == entt::null)
            return out;
        for (entt::entity c : world.registry.get<HierarchyComponent>(e).children)
            out.push_back(world.registry.get<NameComponent>(c).name);
        return out;
    }

    KestrixWorld world;
    ke::test::TempDir dir;
};

TEST_F(CellWorldTest, SplitAndMergeKeepFoldersOrderAndOriginOffset)
{
    SceneDoc s;
    s.add(10, 1, json::object());
    s.add(2, 10, placed(10, 10)).add(3, 10, {{"camera", json::object()}}).add(4, 10, placed(300, 10));
    s.add(5, 1, placed(130, 10)).add(6, 5, placed(1, 2)).add(7, 1, {{"camera", json::object()}});
    load(s.doc);
    world.originOffset = glm::dvec3(100, 0, 50);

    const KE::CellSplitResult r = KE::splitWorldIntoCells(world, options(), KE::cellFileWriter(dir.path()));
    ASSERT_TRUE(r.message.empty()) << r.message;
    EXPECT_FALSE(world.cellsJson.empty());
    EXPECT_EQ(childNames("E10"), (std::vector<std::string>{"E3"}));
    EXPECT_EQ(world.originOffset, glm::dvec3(100, 0, 50));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Maps/A.cells/cell_1_0.kescene.tmp"));
    // Cell files hold true positions: group 2 at (110, 60) is in cell (1, 0).
    const json cell = json::parse(ke::test::readFile(dir.path() / "Maps/A.cells/cell_1_0.kescene"));
    EXPECT_DOUBLE_EQ(cell["entities"][1]["components"]["transform"]["position"][0].get<double>(), 110.0);

    size_t merged = 0;
    std::string error;
    ASSERT_TRUE(KE::mergeCellsIntoWorld(world, KE::cellFileReader(dir.path()), &error, &merged)) << error;
    EXPECT_EQ(merged, 4u);
    EXPECT_TRUE(world.cellsJson.empty());
    EXPECT_EQ(world.originOffset, glm::dvec3(100, 0, 50));
    EXPECT_EQ(childNames("E10"), (std::vector<std::string>{"E2", "E3", "E4"}));
    EXPECT_EQ(childNames("World"), (std::vector<std::string>{"E10", "E7", "E5"}));
    EXPECT_EQ(childNames("E5"), (std::vector<std::string>{"E6"}));
    const entt::entity e2 = world.findByEntityId(KE::UUID{7, 2});
    ASSERT_NE(e2, entt::null);
    EXPECT_EQ(world.registry.get<TransformComponent>(e2).position, glm::vec3(10, 0, 10));
    const entt::entity e6 = world.findByEntityId(KE::UUID{7, 6});
    EXPECT_EQ(world.registry.get<TransformComponent>(e6).position, glm::vec3(1, 0, 2));
}

TEST_F(CellWorldTest, SplitOfAWorldLeavesItAloneWhenNothingStreamsOrAWriteFails)
{
    SceneDoc s;
    s.add(2, 1, {{"camera", json::object()}});
    load(s.doc);
    const size_t before = world.registry.storage<entt::entity>().in_use();
    KE::CellSplitResult r = KE::splitWorldIntoCells(world, options(), KE::cellFileWriter(dir.path()));
    EXPECT_EQ(r.message,
              "nothing in the scene can stream: no placed meshes, lights or static bodies outside the base");

    s.add(3, 1, placed(10, 10)).add(4, 1, placed(100, 10)).add(5, 1, placed(200, 10));
    load(s.doc);
    std::vector<std::string> offered;
    r = KE::splitWorldIntoCells(world, options(), [&](const std::string& path, const std::string&) {
        offered.push_back(path);
        return offered.size() < 2;
    });
    EXPECT_EQ(r.message, "could not write Maps/A.cells/cell_1_0.kescene");
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(r.cells.size(), 3u);
    EXPECT_TRUE(world.cellsJson.empty());
    EXPECT_EQ(childNames("World").size(), 4u);
    EXPECT_GE(world.registry.storage<entt::entity>().in_use(), before);
}

TEST_F(CellWorldTest, MergeRefusesWithoutTouchingTheWorld)
{
    SceneDoc s;
    s.add(2, 1, placed(10, 10)).add(3, 1, placed(100, 10));
    load(s.doc);
    ASSERT_TRUE(KE::splitWorldIntoCells(world, options(), KE::cellFileWriter(dir.path())).message.empty());
    const json before = snapshot();

    const auto files = [&](std::map<std::string, std::string> contents) {
        return [contents](const std::string& path, std::vector<uint8_t>& bytes) {
            const auto it = contents.find(path);
            if (it == contents.end())
                return false;
            bytes.assign(it->second.begin(), it->second.end());
            return true;
        };
    };
    const std::string a = "Maps/A.cells/cell_0_0.kescene";
    const std::string b = "Maps/A.cells/cell_1_0.kescene";
    const std::pair<KE::CellFileReader, std::string> cases[] = {
        {nullptr, "could not read " + a},
        {files({{a, "{}"}}), "could not read " + b},
        {files({{a, "[1]"}, {b, "{}"}}), a + " is not a scene"},
        {files({{a, "{}"}, {b, ""}}), b + " is not a scene"},
    };
    for (const auto& [reader, message] : cases) {
        std::string error;
        EXPECT_FALSE(KE::mergeCellsIntoWorld(world, reader, &error));
        EXPECT_EQ(error, message);
        EXPECT_EQ(snapshot(), before);
    }
    world.cellsJson.clear();
    std::string error;
    EXPECT_FALSE(KE::mergeCellsIntoWorld(world, KE::cellFileReader(dir.path()), &error));
    EXPECT_EQ(error, "the scene has no streaming cells");
}

// A manifest whose folder is absolute or climbs out of the project: no cell
// file is read, the merge fails with its reason and the world is unchanged.
TEST_F(CellWorldTest, MergeRefusesAFolderOutsideTheProject)
{
    SceneDoc s;
    s.add(2, 1, placed(10, 10));
    load(s.doc);
    ASSERT_TRUE(KE::splitWorldIntoCells(world, options(), KE::cellFileWriter(dir.path())).message.empty());
    ke::test::CaptureSink log;
    for (const std::string folder : {"/tmp/A.cells", "../A.cells", "Maps/../../A.cells", ".."}) {
        json cells = json::parse(world.cellsJson);
        cells["dir"] = folder;
        world.cellsJson = cells.dump();
        const json before = snapshot();
        std::vector<std::string> read;
        const KE::CellFileReader reader = [&read](const std::string& path, std::vector<uint8_t>&) {
            read.push_back(path);
            return false;
        };
        std::string error;
        EXPECT_FALSE(KE::mergeCellsIntoWorld(world, reader, &error));
        EXPECT_EQ(error, "the cell folder '" + folder + "' is absolute or leaves the project folder");
        EXPECT_TRUE(read.empty()) << read.front();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(
            log.has(KE::Log::Cat::World, KE::LogLevel::Error,
                    "Cell merge: the cell folder '" + folder +
                        "' is absolute or leaves the project folder — nothing was merged and the scene "
                        "is unchanged."));
    }
}

TEST_F(CellWorldTest, MergeRebuildsLongFolderChainsOnlyToDepth64)
{
    // A chain of 70 folders; the group at its bottom moves to a cell.
    SceneDoc s;
    uint64_t parent = 1;
    for (uint64_t f = 100; f < 170; ++f) {
        s.add(f, parent, json::object());
        parent = f;
    }
    s.add(2, parent, placed(10, 10));
    load(s.doc);
    ASSERT_TRUE(KE::splitWorldIntoCells(world, options(), KE::cellFileWriter(dir.path())).message.empty());
    EXPECT_EQ(childNames("World").size(), 0u);
    ASSERT_TRUE(KE::mergeCellsIntoWorld(world, KE::cellFileReader(dir.path())));
    // Depth 0 is folder 169; depth 64 is folder 105, which hangs below the root.
    EXPECT_EQ(childNames("World"), (std::vector<std::string>{"E105"}));
    EXPECT_EQ(childNames("E169"), (std::vector<std::string>{"E2"}));
}

} // namespace
