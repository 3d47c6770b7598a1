// Streaming split scenes: the streamer's loads, slices, budgets and unloads,
// the cell runtime's anchors and saved entity state, cell scripts, and a
// soak run of a camera through a 20 x 20 cell world.

#include "CellTestSupport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "KestrixScene/CellRuntime.h"
#include "KestrixScene/CellSplit.h"
#include "KestrixScene/CellStreamer.h"
#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/EntityHost.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include "ContentManager/ContentManager.h"
#include "KestrixCode/GraphJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace {

using json = nlohmann::json;
using ke::test::cid;
using ke::test::placed;
using ke::test::SceneDoc;

constexpr float kCell = 10.0f;

// Ids: cell (x, y) of a grid holds group 1000 * (index + 1) with children
// +1 (saved state) and +2 .. (plain meshes).
uint64_t groupId(int32_t x, int32_t y, int32_t width)
{
    return 1000u * static_cast<uint64_t>(y * width + x + 1);
}

class StreamingTest : public ke::test::LogTest {
protected:
    // Splits a width x height grid with `perCell` entities per cell and loads
    // the base scene into the world.
    void makeGrid(int32_t width, int32_t height, int32_t perCell, float load = 10.0f, float unload = 20.0f)
    {
        SceneDoc s;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint64_t g = groupId(x, y, width);
                s.add(g, 1, placed(x * kCell + 5.0, y * kCell + 5.0, {{"saveState", json::object()}}));
                for (int32_t i = 1; i < perCell; ++i)
                    s.add(g + i, g, placed(i, 0, {{"saveState", json::object()}}));
            }
        }
        splitAndLoad(s, load, unload);
    }

    void splitAndLoad(const SceneDoc& s, float load = 10.0f, float unload = 20.0f)
    {
        KE::CellSplitOptions o;
        o.cellSize = kCell;
        o.loadRadius = load;
        o.unloadRadius = unload;
        o.lookaheadSec = 0.0f;
        o.dir = "Cells";
        KE::CellSplitResult r = KE::splitSceneIntoCells(s.doc, o);
        ASSERT_TRUE(r.message.empty()) << r.message;
        const KE::CellFileWriter write = KE::cellFileWriter(dir.path());
        for (const auto& c : r.cells)
            ASSERT_TRUE(write("Cells/cell_" + std::to_string(c.x) + "_" + std::to_string(c.y) + ".kescene",
                              c.document.dump()));
        world.clear();
        ASSERT_TRUE(SceneSerializer().loadFromMemory(world, json::to_cbor(r.base)));
        ASSERT_TRUE(KE::CellManifest::parse(world.cellsJson, manifest));
        baseEntities = live();
    }

    KE::CellStreamer::Opener opener()
    {
        const std::filesystem::path root = dir.path();
        return [root](const std::string& path) -> KE::CellStreamer::Reader {
            if (!std::filesystem::exists(root / path))
                return {};
            return [file = root / path](std::vector<uint8_t>& bytes) {
                std::ifstream in(file, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                return static_cast<bool>(in) || in.eof();
            };
        };
    }

    // Calls step until done() or 10 s pass.
    template <typename Step, typename Done>
    bool pump(Step step, Done done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            step();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    size_t live() { return world.registry.storage<entt::entity>().in_use(); }

    entt::entity byId(uint64_t id) { return world.findByEntityId(KE::UUID{7, id}); }

    ke::test::CaptureSink log;
    KestrixWorld world;
    ke::test::TempDir dir;
    KE::CellManifest manifest;
    size_t baseEntities = 0;
};

TEST_F(StreamingTest, LoadsWithinTheLoadRadiusAndUnloadsBeyondTheUnloadRadius)
{
    makeGrid(1, 1, 2);
    KE::CellStreamer s;
    s.begin(manifest, opener(), {});
    s.update(world, std::vector<KE::CellAnchor>{}, 4.0);
    EXPECT_EQ(s.stats.anchors, 0u);
    EXPECT_TRUE(s.pending.empty());

    const auto at = [&](double x) {
        return [&s, this, x] { s.update(world, glm::dvec3(x, 0, 5), glm::vec3(0.0f), 4.0); };
    };
    ASSERT_TRUE(pump(at(-10.0), [&] { return s.isLoaded(0, 0); })); // exactly the load radius
    EXPECT_EQ(live(), baseEntities + 3);
    at(-20.0)(); // exactly the unload radius
    EXPECT_TRUE(s.isLoaded(0, 0));
    at(-20.01)();
    EXPECT_FALSE(s.isLoaded(0, 0));
    EXPECT_EQ(s.stats.cellsUnloaded, 1u);
    EXPECT_EQ(live(), baseEntities);
    // A loaded cell whose root someone else destroys loads again.
    ASSERT_TRUE(pump(at(5.0), [&] { return s.isLoaded(0, 0); }));
    world.destroyEntity(s.loaded.begin()->second);
    ASSERT_TRUE(pump(at(5.0), [&] { return s.isLoaded(0, 0) && s.stats.cellsBuilt == 3; }));
}

TEST_F(StreamingTest, MissingFilesFailOnceAndCountAsSettled)
{
    makeGrid(2, 1, 1);
    std::filesystem::remove(dir.path() / "Cells/cell_1_0.kescene");
    KE::CellStreamer s;
    s.begin(manifest, opener(), {});
    const glm::dvec3 p(15, 0, 5);
    EXPECT_TRUE(s.holdsAt(p));
    ASSERT_TRUE(
        pump([&] { s.update(world, p, glm::vec3(0.0f), 4.0); }, [&] { return s.isSettled(p, 30.0); }));
    EXPECT_EQ(log.count("Cell streaming: cell 1,0 not found (Cells/cell_1_0.kescene)"), 1);
    EXPECT_FALSE(s.holdsAt(p));
    EXPECT_TRUE(s.isLoaded(0, 0));
    EXPECT_TRUE(s.isSettled(p, -1.0));
    EXPECT_EQ(s.stats.cellsFailed, 1u);
}

// A manifest whose folder is absolute or climbs out of the project: no cell
// file is opened, nothing is loaded, and the refusal is logged once.
TEST_F(StreamingTest, AFolderOutsideTheProjectIsRefused)
{
    makeGrid(1, 1, 1);
    for (const std::string folder : {"/tmp/Cells", "../Cells", "Cells/../../Cells"}) {
        KE::CellManifest outside = manifest;
        outside.dir = folder;
        std::vector<std::string> opened;
        KE::CellStreamer s;
        s.begin(outside,
                [&opened](const std::string& path) {
                    opened.push_back(path);
                    return KE::CellStreamer::Reader();
                },
                {});
        for (int frame = 0; frame < 3; ++frame)
            s.update(world, glm::dvec3(5, 0, 5), glm::vec3(0.0f), 4.0);
        EXPECT_TRUE(opened.empty()) << opened.front();
        EXPECT_TRUE(s.loaded.empty() && s.pending.empty());
        EXPECT_EQ(live(), baseEntities);
        EXPECT_EQ(log.count(KE::Log::Cat::World, KE::LogLevel::Error,
                            "Cell streaming: the cell folder '" + folder +
                                "' is absolute or leaves the project folder — no cell is streamed"),
                  1);
    }
}

TEST_F(StreamingTest, ZeroBudgetBuildsOneSlicePerFrameAndReportsEveryStep)
{
    // Three groups of 100 in one cell: each group is one slice at most.
    SceneDoc doc;
    for (uint64_t g = 1; g <= 3; ++g) {
        doc.add(g * 1000, 1, placed(5, 5));
        for (uint64_t i = 1; i < 100; ++i)
            doc.add(g * 1000 + i, g * 1000, placed(0, 0));
    }
    splitAndLoad(doc);
    std::vector<entt::entity> sliced;
    std::vector<entt::entity> built;
    int sliceCalls = 0;
    int cellCalls = 0;
    KE::CellStreamer::Hooks hooks;
    hooks.onSliceBuilt = [&](entt::entity, const std::vector<entt::entity>& slice) {
        ++sliceCalls;
        sliced.insert(sliced.end(), slice.begin(), slice.end());
    };
    hooks.onCellBuilt = [&](entt::entity, const std::vector<entt::entity>& all) {
        ++cellCalls;
        built = all;
    };
    KE::CellStreamer s;
    s.begin(manifest, opener(), std::move(hooks));
    uint64_t last = 0;
    bool onePerFrame = true;
    ASSERT_TRUE(pump(
        [&] {
            s.update(world, glm::dvec3(5, 0, 5), glm::vec3(0.0f), 0.0);
            onePerFrame = onePerFrame && s.stats.slicesBuilt - last <= 1;
            last = s.stats.slicesBuilt;
        },
        [&] { return s.isLoaded(0, 0); }));
    EXPECT_TRUE(onePerFrame);
    EXPECT_GE(s.stats.slicesBuilt, 3u);
    EXPECT_LE(s.stats.largestSlice, 128u);
    EXPECT_EQ(sliceCalls, static_cast<int>(s.stats.slicesBuilt));
    EXPECT_EQ(cellCalls, 1);
    EXPECT_EQ(built, sliced);
    EXPECT_EQ(built.size(), 301u);
}

TEST_F(StreamingTest, CellsWaitForRoomInThePhysicsWorld)
{
    makeGrid(2, 1, 1);
    for (const char* name : {"Cells/cell_0_0.kescene", "Cells/cell_1_0.kescene"}) {
        json cell = json::parse(ke::test::readFile(dir.path() / name));
        cell["entities"][1]["components"]["collider"] = json::object();
        ke::test::writeFile(dir.path() / name, cell.dump());
    }
    for (auto& c : manifest.list)
        c.bodies = 1;
    bool room = false;
    KE::CellStreamer::Hooks hooks;
    hooks.bodiesFit = [&](uint32_t) { return room; };
    KE::CellStreamer s;
    s.begin(manifest, opener(), std::move(hooks));
    // The first cell builds into an empty world anyway; the second waits.
    const auto step = [&] { s.update(world, glm::dvec3(10, 0, 5), glm::vec3(0.0f), 4.0); };
    ASSERT_TRUE(pump(step, [&] { return s.loaded.size() == 1 && s.stats.physicsWaits > 0; }));
    step();
    EXPECT_EQ(s.loaded.size(), 1u);
    EXPECT_EQ(log.count("waits, the physics world has no room for it yet"), 1);
    room = true;
    ASSERT_TRUE(pump(step, [&] { return s.loaded.size() == 2; }));
}

TEST_F(StreamingTest, HugeReachesWalkTheListInsteadOfAnExplodingSquare)
{
    makeGrid(3, 3, 1);
    KE::CellStreamer s;
    s.begin(manifest, opener(), {});
    KE::CellAnchor far;
    far.position = glm::dvec3(-4e12, 0, 9e15); // beyond the int32 grid
    far.scale = 1e30f;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump([&] { s.update(world, std::vector<KE::CellAnchor>{far}, 4.0); },
                     [&] { return s.loaded.size() == 9; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(s.isSettled(far.position, 1e300));
    EXPECT_TRUE(s.isSettled(far.position, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(s.holdsAt(far.position));
    // A normal anchor out there finds nothing and unloads everything.
    far.scale = 1.0f;
    s.update(world, std::vector<KE::CellAnchor>{far}, 4.0);
    EXPECT_TRUE(s.loaded.empty());
}

TEST_F(StreamingTest, DroppedRecordsTakeTheirDescendantsAlong)
{
    json slice = {{"entities",
                   {{{"uuid", cid(1)}, {"children", {cid(2), cid(5)}}},
                    {{"uuid", cid(2)}, {"parent", cid(1)}, {"children", {cid(3)}}},
                    {{"uuid", cid(3)}, {"parent", cid(2)}, {"children", {cid(4)}}},
                    {{"uuid", cid(4)}, {"parent", cid(3)}},
                    {{"uuid", cid(5)}, {"parent", cid(1)}}}}};
    const size_t dropped =
        KE::CellStreamer::dropSkippedRecords(slice, [](const KE::UUID& id) { return id.lo == 2; });
    EXPECT_EQ(dropped, 3u);
    ASSERT_EQ(slice["entities"].size(), 2u);
    EXPECT_EQ(slice["entities"][0]["children"], json::array({cid(5)}));
}

TEST(CellScripts, StoppingALoopedCellTakesEachEntityOnce)
{
    // A cell root whose grandchild lists the root again as its child.
    KestrixWorld world;
    const entt::entity root = world.createEntity("Cell");
    const entt::entity child = world.createEntity("Child");
    const entt::entity grandchild = world.createEntity("Grandchild");
    world.reparentEntity(child, root);
    world.reparentEntity(grandchild, child);
    world.registry.get<HierarchyComponent>(grandchild).children.push_back(root);
    ke::test::Watchdog guard("stopping the scripts of a looped cell");
    EXPECT_EQ(KE::stopCellScripts({}, world, root), 0u);
}

// A host streaming from the test's folder, with a camera and class instances.
class TestHost : public KE::ICellHost {
public:
    explicit TestHost(KE::CellStreamer::Opener o) : open(std::move(o)) {}
    KE::CellStreamer::Reader openCellFile(const std::string& path) override { return open(path); }
    PhysicsWorld* cellPhysics() override { return nullptr; }
    void streamCellAssets(KestrixWorld&, const KE::CancelToken&, const std::vector<uint32_t>&) override {}
    void cellLoaded(KestrixWorld& world, entt::entity, const std::vector<entt::entity>& entities) override
    {
        loadedWith.push_back(entities.size());
        started += KE::startCellScripts(hosts, world, entities);
    }
    void cellUnloading(KestrixWorld& world, entt::entity root) override
    {
        stopped += KE::stopCellScripts(hosts, world, root);
    }
    void cellApiCtx(KE::api::Ctx& ctx) override
    {
        if (hosts.entityHost) {
            ctx.runtime = hosts.entityHost->runtime;
            ctx.entityHost = hosts.entityHost;
        }
    }
    void cellPlayers(KestrixWorld&, std::vector<KE::CellPlayer>&) override {}

    KE::CellStreamer::Opener open;
    KE::CellScriptHosts hosts;
    std::vector<size_t> loadedWith;
    uint32_t started = 0;
    uint32_t stopped = 0;
};

class RuntimeTest : public StreamingTest {
protected:
    void SetUp() override
    {
        StreamingTest::SetUp();
        host = std::make_unique<TestHost>(opener());
        runtime = std::make_unique<KE::CellRuntime>(*host);
    }
    void addCamera()
    {
        camera = world.createEntity("Camera");
        world.addComponent(camera, TransformComponent{});
        world.addComponent(camera, CameraComponent{});
        baseEntities = live();
    }
    void moveCamera(double x, double z)
    {
        world.registry.get<TransformComponent>(camera).position = glm::vec3(x, 0, z);
    }
    // Runs frames with the camera at (x, z) until the condition holds.
    bool frames(double x, double z, const std::function<bool()>& done)
    {
        moveCamera(x, z);
        return pump([&] { runtime->update(world, 0.02f, 4.0); }, done);
    }

    std::unique_ptr<TestHost> host;
    std::unique_ptr<KE::CellRuntime> runtime;
    entt::entity camera = entt::null;
};

TEST_F(RuntimeTest, UnloadedCellsComeBackWithTheirStateAndWithoutRemovedEntities)
{
    makeGrid(1, 1, 4);
    addCamera();
    const auto loaded = [&] { return runtime->streamer.isLoaded(0, 0); };
    ASSERT_TRUE(frames(5, 5, loaded));
    world.registry.get<TransformComponent>(byId(1001)).position.y = 7.0f;
    world.destroyEntity(byId(1002));
    ASSERT_TRUE(frames(5, 100, [&] { return !loaded(); }));
    EXPECT_EQ(live(), baseEntities);
    EXPECT_EQ(runtime->state.removed.count(KE::UUID{7, 1002}), 1u);

    ASSERT_TRUE(frames(5, 5, loaded));
    ASSERT_NE(byId(1001), entt::null);
    EXPECT_FLOAT_EQ(world.registry.get<TransformComponent>(byId(1001)).position.y, 7.0f);
    EXPECT_EQ(byId(1002), entt::null);
    EXPECT_NE(byId(1003), entt::null);
    EXPECT_EQ(runtime->streamer.stats.recordsDropped, 1u);
    EXPECT_EQ(host->loadedWith, (std::vector<size_t>{5, 4}));

    // Ending play captures nothing and leaves no cell entity behind.
    runtime->clear(world);
    EXPECT_EQ(live(), baseEntities);
    EXPECT_TRUE(runtime->state.saved.empty() && runtime->state.removed.empty());
}

TEST_F(RuntimeTest, ClassInstancesStartAndStopWithTheirCell)
{
    makeGrid(2, 1, 1);
    ContentManager content;
    KestrixCodeClassAsset cls;
    cls.name = "Classes/Spinner";
    cls.path = "Classes/Spinner";
    KestrixCode::Graph graph;
    KestrixCode::Variable coins;
    coins.name = "Coins";
    coins.type = KestrixCode::PinType::Int;
    coins.saveGame = true;
    graph.variables = {coins};
    cls.graphJson = KestrixCode::toJson(graph);
    const KE::UUID classId = content.registerKestrixCodeClass(std::move(cls));
    // Cell (0, 0)'s group runs the class.
    const std::string path = "Cells/cell_0_0.kescene";
    json cell = json::parse(ke::test::readFile(dir.path() / path));
    cell["entities"][1]["components"]["script"] = {{"asset", {classId.hi, classId.lo}}};
    ke::test::writeFile(dir.path() / path, cell.dump());
    addCamera();

    EntityHost entities;
    entities.begin(&world.runtime, &world, &content);
    host->hosts.entityHost = &entities;
    ASSERT_TRUE(frames(5, 5, [&] { return runtime->streamer.isLoaded(0, 0); }));
    ASSERT_EQ(host->started, 1u);
    const uint32_t instance = entities.instanceOf(byId(1000));
    EXPECT_NE(instance, 0u);
    EXPECT_TRUE(world.runtime.alive(instance));
    world.runtime.setVariable(instance, "Coins", KestrixCode::Value::ofInt(42));

    ASSERT_TRUE(frames(5, 200, [&] { return !runtime->streamer.isLoaded(0, 0); }));
    EXPECT_EQ(host->stopped, 1u);
    EXPECT_FALSE(world.runtime.alive(instance));
    EXPECT_TRUE(entities.instanceByEntity.empty());
    // Starting scripts for an entity that already runs one starts nothing.
    ASSERT_TRUE(frames(5, 5, [&] { return runtime->streamer.isLoaded(0, 0); }));
    // The new object gets the "Save Game" variable the old one had at the unload.
    const KestrixCode::Value coinsBack = world.runtime.getVariable(entities.instanceOf(byId(1000)), "Coins");
    EXPECT_EQ(coinsBack.type, KestrixCode::PinType::Int);
    EXPECT_EQ(coinsBack.i, 42);
    EXPECT_EQ(KE::startCellScripts(host->hosts, world, {byId(1000)}), 0u);
}

TEST_F(RuntimeTest, ManifestsPinsAndAnchors)
{
    // No manifest: nothing happens and nothing is logged.
    addCamera();
    runtime->update(world, 0.02f, 4.0);
    EXPECT_TRUE(log.messages().empty());
    world.cellsJson = R"({"cellSize": 0, "dir": "A", "list": [[0, 0]]})";
    runtime->update(world, 0.02f, 4.0);
    runtime->update(world, 0.02f, 4.0);
    EXPECT_EQ(log.count("CellRuntime: the scene's cell manifest is malformed; only the base scene is loaded"),
              1);

    makeGrid(6, 1, 1);
    addCamera();
    moveCamera(-1000, 0);
    const int32_t first = runtime->pin(glm::dvec3(-5, 0, 5), 20.0f); // reaches 20 m: cells 0 and 1
    ASSERT_TRUE(pump([&] { runtime->update(world, 0.02f, 4.0); },
                     [&] { return runtime->streamer.loaded.size() == 2; }));
    EXPECT_TRUE(runtime->streamer.isLoaded(1, 0));
    EXPECT_TRUE(runtime->unpin(first));
    EXPECT_FALSE(runtime->unpin(first));
    EXPECT_FALSE(runtime->unpin(99));
    runtime->reset();
    EXPECT_GT(runtime->pin(glm::dvec3(0.0), 0.0f), first);

    // A camera moving 10 m in 0.02 s is a teleport: no look-ahead.
    glm::dvec3 at;
    ASSERT_TRUE(KE::CellRuntime::cameraAnchor(world, at));
    EXPECT_EQ(at, glm::dvec3(-1000, 0, 0));
}

TEST_F(RuntimeTest, SoakThroughATwentyByTwentyWorld)
{
    constexpr int32_t kSide = 20;
    makeGrid(kSide, kSide, 3, 15.0f, 25.0f);
    addCamera();
    // Along the diagonal and back, a few hundred frames.
    std::vector<glm::dvec3> path;
    for (int i = 0; i <= 150; ++i)
        path.emplace_back(i * 1.4, 0, i * 1.2);
    for (int i = 150; i >= 0; --i)
        path.emplace_back(i * 1.4, 0, i * 1.2 + 8.0);

    std::set<uint64_t> changed;
    std::set<uint64_t> destroyed;
    size_t mostLoaded = 0;
    for (const glm::dvec3& p : path) {
        moveCamera(p.x, p.z);
        runtime->update(world, 0.02f, 4.0);
        mostLoaded = std::max(mostLoaded, runtime->streamer.loaded.size());
        for (const auto& [key, root] : runtime->streamer.loaded) {
            const auto* h = world.registry.try_get<HierarchyComponent>(root);
            ASSERT_TRUE(h && h->children.size() == 1);
            const KE::UUID group = world.entityId(h->children[0]);
            // Mark each group once; remove every third group's last child.
            if (changed.insert(group.lo).second)
                world.registry.get<TransformComponent>(h->children[0]).position.y = 3.0f;
            else
                EXPECT_FLOAT_EQ(world.registry.get<TransformComponent>(h->children[0]).position.y, 3.0f)
                    << "group " << group.lo << " lost its state";
            if (group.lo % 3000 == 0 && destroyed.insert(group.lo + 2).second)
                world.destroyEntity(byId(group.lo + 2));
            else if (group.lo % 3000 == 0)
                EXPECT_EQ(byId(group.lo + 2), entt::null) << "entity " << group.lo + 2 << " came back";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Cells within 25 m of a point: never more than a 6 x 6 block.
    EXPECT_LE(mostLoaded, 36u);
    EXPECT_GT(runtime->streamer.stats.cellsUnloaded, 10u);
    EXPECT_GT(changed.size(), 40u);
    size_t expected = baseEntities;
    for (const auto& [key, root] : runtime->streamer.loaded) {
        const KE::UUID group = world.entityId(world.registry.get<HierarchyComponent>(root).children[0]);
        expected += destroyed.count(group.lo + 2) ? 3 : 4;
    }
    for (const auto& [key, p] : runtime->streamer.pending)
        expected += p->entities.size();
    EXPECT_EQ(live(), expected);
    runtime->clear(world);
    EXPECT_EQ(live(), baseEntities);
}

} // namespace
