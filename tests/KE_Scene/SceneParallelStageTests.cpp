// Documents large enough that their records are staged in slices on the job
// pool: the world they build, and which failure a refused load reports, are
// those of reading the records one after another.

#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneDocument.h"

#include "JobSystem/ThreadPool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

constexpr uint64_t kRecords = 10000; // well past the size that is staged in slices

json ref(uint64_t index)
{
    return json::array({1u, index + 1});
}

// Record 0 is the root; the others hang in chains of 100 below it. Record i
// carries a transform at x = i.
json largeEntities()
{
    json entities = json::array();
    json rootChildren = json::array();
    for (uint64_t i = 0; i < kRecords; ++i) {
        json r = {{"uuid", ref(i)},
                  {"name", "E" + std::to_string(i)},
                  {"children", json::array()},
                  {"components", {{"transform", {{"position", {double(i), 0.0, 0.0}}}}}}};
        if (i == 0) {
            r["parent"] = nullptr;
        } else if ((i - 1) % 100 == 0) {
            r["parent"] = ref(0);
            rootChildren.push_back(ref(i));
        } else {
            r["parent"] = ref(i - 1);
        }
        if (i > 0 && i % 100 != 0 && i + 1 < kRecords)
            r["children"].push_back(ref(i + 1));
        entities.push_back(std::move(r));
    }
    entities[0]["children"] = std::move(rootChildren);
    return entities;
}

json twin(uint64_t ofIndex, json position)
{
    return {
        {"uuid", ref(ofIndex)}, {"name", "Twin"}, {"components", {{"transform", {{"position", position}}}}}};
}

struct StageCase {
    const char* label;
    std::function<void(json& entities)> damage;
    const char* reported;      // in the refusal; nullptr: the document loads
    const char* notReported;   // a later damage that must not be the one reported
    bool repeatLogged = false; // a record repeats an id and is skipped
};

void PrintTo(const StageCase& c, std::ostream* out)
{
    *out << c.label;
}

const StageCase kCases[] = {
    {"clean", [](json&) {}, nullptr, nullptr},
    {"late repeat with damaged components is skipped",
     [](json& e) {
         e.push_back(twin(5, {1, "x", 3}));
     },
     nullptr, nullptr, true},
    {"record fields damaged before components",
     [](json& e) {
         e[5000]["name"] = 5;
         e[9500]["components"]["transform"]["position"] = {1, "x", 3};
     },
     "entity name must be a string", "type must be number"},
    {"components damaged before record fields",
     [](json& e) {
         e[3000]["components"]["transform"]["position"] = {1, "x", 3};
         e[9000]["locked"] = "yes";
     },
     "type must be number", "\"locked\" must be a boolean"},
    {"a damaged repeat does not count",
     [](json& e) {
         e.insert(e.begin() + 4000, twin(10, {1, "x", 3}));
         e[9000]["locked"] = "yes";
     },
     "\"locked\" must be a boolean", "type must be number", true},
};

class SceneParallelStage : public SceneTest, public ::testing::WithParamInterface<StageCase> {};

} // namespace

TEST_P(SceneParallelStage, BuildsOrRefusesAsAReadingInOrderWould)
{
    const StageCase& c = GetParam();
    json document = {{"version", "1.1"}, {"entities", largeEntities()}};
    c.damage(document["entities"]);
    world.clear();
    const size_t before = liveEntities();

    const bool loaded = serializer.loadFromMemory(world, json::to_cbor(document));
    EXPECT_EQ(log.count("two entities share one id (near 'Twin')"), c.repeatLogged ? 1 : 0);
    if (c.reported) {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(log.count(c.reported), 1);
        EXPECT_EQ(log.count(c.notReported), 0);
        EXPECT_EQ(liveEntities(), before);
        return;
    }
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(hierarchyIsTree(world));
    for (uint64_t i = 0; i < kRecords; ++i) {
        const entt::entity e = world.findByEntityId({1, i + 1});
        ASSERT_NE(e, entt::null) << i;
        EXPECT_EQ(nameOf(e), "E" + std::to_string(i));
        ASSERT_TRUE(world.registry.all_of<TransformComponent>(e)) << i;
        EXPECT_EQ(world.registry.get<TransformComponent>(e).position.x, float(i)) << i;
        if (i > 0)
            EXPECT_EQ(parentOf(e), world.findByEntityId((i - 1) % 100 == 0 ? KE::UUID{1, 1} : KE::UUID{1, i}))
                << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneParallelStage, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* ch = info.param.label; *ch; ++ch)
        name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    return name;
});

// An additive load builds every record, repeats included, and reports none
// of them as skipped.
TEST_F(SceneTest, AnAdditiveLoadBuildsRepeatedRecordsOfALargeDocument)
{
    json entities = largeEntities();
    entities.push_back(twin(7, {7.5, 0, 0}));
    std::vector<entt::entity> created;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(world, json{{"entities", entities}}, &created));
    ASSERT_EQ(created.size(), kRecords + 1);
    EXPECT_EQ(nameOf(created.back()), "Twin");
    EXPECT_EQ(world.registry.get<TransformComponent>(created.back()).position.x, 7.5f);
    EXPECT_EQ(world.registry.get<TransformComponent>(created[7]).position.x, 7.0f);
    EXPECT_EQ(log.count("share one id"), 0);
    EXPECT_TRUE(hierarchyIsTree(world));
}

// Staging started inside jobs that hold every worker of the pool still
// finishes: each waiting thread runs its own slices that no one has started.
TEST(SceneParallelStageJobs, StagingFromJobsOnEveryWorkerFinishes)
{
    const json entities = largeEntities();
    ThreadPool& pool = globalPool();
    std::vector<std::future<size_t>> loads;
    for (size_t i = 0; i < pool.workerCount() + 1; ++i)
        loads.push_back(pool.submit([&entities] {
            StagedScene scene;
            stageRecords(entities, scene);
            size_t staged = 0;
            for (const StagedRecord& rec : scene.records)
                staged += rec.staged != entt::null;
            return staged;
        }));
    for (std::future<size_t>& load : loads) {
        ASSERT_EQ(load.wait_for(std::chrono::seconds(120)), std::future_status::ready)
            << "staging deadlocked";
        EXPECT_EQ(load.get(), kRecords);
    }
}
