// Cutting a parsed cell document into slices for streamed additive loads, and
// building those slices one call at a time under the cell's root.

#include "SceneSerializerTestSupport.h"

#include "KestrixScene/SceneSerializer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

json ref(uint64_t id)
{
    return json::array({1u, id});
}

// A record with id [1, id], a parent (0 = none) and children by id.
json rec(uint64_t id, uint64_t parent, std::vector<uint64_t> children = {})
{
    json r = {{"uuid", ref(id)}, {"name", "E" + std::to_string(id)}, {"children", json::array()}};
    if (parent)
        r["parent"] = ref(parent);
    for (const uint64_t c : children)
        r["children"].push_back(ref(c));
    r["components"] = {{"transform", {{"position", {double(id), 0.0, 0.0}}}}};
    return r;
}

// A root (id 1) with branches whose sizes are given: each branch is a chain
// of records under its first one. Ids are handed out in document order.
json cellWithBranches(const std::vector<size_t>& sizes)
{
    json entities = json::array();
    std::vector<uint64_t> rootChildren;
    uint64_t next = 2;
    json branches = json::array();
    for (const size_t size : sizes) {
        rootChildren.push_back(next);
        uint64_t parent = 1;
        for (size_t k = 0; k < size; ++k, ++next) {
            const bool last = k + 1 == size;
            branches.push_back(
                rec(next, parent, last ? std::vector<uint64_t>{} : std::vector<uint64_t>{next + 1}));
            parent = next;
        }
    }
    entities.push_back(rec(1, 0, rootChildren));
    for (json& r : branches)
        entities.push_back(std::move(r));
    return {{"version", "1.1"}, {"entities", entities}, {"streaming", {{"cellSize", 64}}}};
}

std::vector<size_t> sliceSizes(const std::vector<json>& slices)
{
    std::vector<size_t> sizes;
    for (const json& s : slices)
        sizes.push_back(s.at("entities").size());
    return sizes;
}

TEST(SceneSlice, BranchesAreBatchedWholeAfterTheRootAlone)
{
    const json cell = cellWithBranches({2, 2, 5, 1});
    std::vector<json> slices = SceneSerializer::sliceForAdditiveLoad(json(cell), 3);
    EXPECT_EQ(sliceSizes(slices), (std::vector<size_t>{1, 2, 2, 5, 1}));
    // Every slice holds only "entities"; records come through unchanged, root first, branches in pre-order.
    std::vector<json> records;
    for (const json& slice : slices) {
        EXPECT_EQ(slice.size(), 1u);
        for (const json& r : slice.at("entities"))
            records.push_back(r);
    }
    EXPECT_EQ(records, cell.at("entities").get<std::vector<json>>());
}

TEST(SceneSlice, LimitDecidesWhetherTheCellIsCut)
{
    const json cell = cellWithBranches({1, 2, 1}); // five records
    EXPECT_EQ(SceneSerializer::sliceForAdditiveLoad(json(cell), 5), std::vector<json>{cell});
    EXPECT_EQ(SceneSerializer::sliceForAdditiveLoad(json(cell), 0), std::vector<json>{cell});
    EXPECT_EQ(sliceSizes(SceneSerializer::sliceForAdditiveLoad(json(cell), 4)), (std::vector<size_t>{1, 4}));
    EXPECT_EQ(sliceSizes(SceneSerializer::sliceForAdditiveLoad(json(cell), 1)),
              (std::vector<size_t>{1, 1, 2, 1}));
}

// Documents whose shape the cut relies on is broken come back whole.
TEST(SceneSlice, DocumentsThatAreNotOneTreeComeBackWhole)
{
    const auto edited = [](auto edit) {
        json cell = cellWithBranches({2, 2});
        edit(cell["entities"]);
        return cell;
    };
    const std::vector<std::pair<const char*, json>> cases = {
        {"not an object", json::array({1, 2})},
        {"no entities", json{{"version", "1.1"}}},
        {"entities not an array", json{{"entities", {{"a", 1}}}}},
        {"two roots", edited([](json& e) { e[2].erase("parent"); })},
        {"a repeated key", edited([](json& e) { e[4]["uuid"] = ref(2); })},
        {"two records without an id", edited([](json& e) {
             e[3].erase("uuid");
             e[4].erase("uuid");
         })},
        {"a record that is not an object", edited([](json& e) { e.push_back(5); })},
        {"a root without a children array", edited([](json& e) { e[0]["children"] = "x"; })},
        {"a record listed twice", edited([](json& e) { e[3]["children"].push_back(ref(3)); })},
        {"a cycle back to the root", edited([](json& e) { e[2]["children"].push_back(ref(1)); })},
        {"a record no list reaches", edited([](json& e) { e[0]["children"].erase(1); })},
        {"an id half that is not a number", edited([](json& e) {
             e[0]["children"][0] = json::array({1, "x"});
         })},
    };
    for (const auto& [what, document] : cases) {
        const std::vector<json> slices = SceneSerializer::sliceForAdditiveLoad(json(document), 1);
        ASSERT_EQ(slices.size(), 1u) << what;
        EXPECT_EQ(slices[0], document) << what;
    }
}

TEST(SceneSlice, ChildrenListsPlaceRecordsAndUnknownRootChildrenAreSkipped)
{
    json cell = cellWithBranches({1, 1});
    json& e = cell["entities"];
    // Record 3 claims record 2 as parent but only the root lists it; the root also lists a stranger.
    e[2]["parent"] = ref(2);
    e[0]["children"].push_back(ref(99));
    const std::vector<json> slices = SceneSerializer::sliceForAdditiveLoad(std::move(cell), 1);
    ASSERT_EQ(sliceSizes(slices), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(slices[2]["entities"][0]["uuid"], ref(3));
}

TEST(SceneSlice, OnlyNeighbouringBranchesOfOneClusterMerge)
{
    const auto withClusters = [](json clusters) {
        json cell = cellWithBranches({1, 1, 1}); // branches A = 2, B = 3, C = 4
        cell["streaming"]["clusters"] = std::move(clusters);
        return cell;
    };
    EXPECT_EQ(sliceSizes(SceneSerializer::sliceForAdditiveLoad(
                  withClusters(json::array({json::array({ref(2), ref(4)})})), 1)),
              (std::vector<size_t>{1, 1, 1, 1}));
    EXPECT_EQ(sliceSizes(SceneSerializer::sliceForAdditiveLoad(
                  withClusters(json::array({json::array({ref(2), ref(3)})})), 1)),
              (std::vector<size_t>{1, 2, 1}));
    // A reference listed by two clusters belongs to the later one; non-array entries are ignored.
    EXPECT_EQ(sliceSizes(SceneSerializer::sliceForAdditiveLoad(
                  withClusters(json::array({json::array({ref(2)}), 7, json::array({ref(3), ref(4)})})), 1)),
              (std::vector<size_t>{1, 1, 2}));
}

using SceneSliceBuild = ke::test::SceneTest;

// Building the slices one per call, every later one under the root the first
// created, gives the same entities and tree as one additive load of the cell.
TEST_F(SceneSliceBuild, SlicesBuiltOnePerCallGiveTheWholeCell)
{
    const json cell = cellWithBranches({3, 1, 4, 2});
    KestrixWorld whole;
    ASSERT_TRUE(serializer.loadAdditiveFromJson(whole, cell, nullptr));

    std::vector<json> slices = SceneSerializer::sliceForAdditiveLoad(json(cell), 4);
    ASSERT_EQ(slices.size(), 4u);
    std::vector<entt::entity> created;
    SceneSerializer::AdditiveOptions options;
    options.keepStoredIds = true;
    for (size_t i = 0; i < slices.size(); ++i) {
        ASSERT_TRUE(serializer.loadAdditiveFromJson(world, slices[i], &created, options));
        if (i == 0) {
            ASSERT_EQ(created.size(), 1u);
            options.parentEntity = created[0];
        }
    }
    EXPECT_EQ(created.size(), cell["entities"].size());
    EXPECT_TRUE(hierarchyIsTree(world));
    // Same names, components and children by name under the cell's root.
    const auto shape = [](const KestrixWorld& w) {
        json out = json::object();
        for (auto [e, name] : w.registry.storage<NameComponent>()->each()) {
            json children = json::array();
            for (const entt::entity c : w.registry.get<HierarchyComponent>(e).children)
                children.push_back(w.registry.get<NameComponent>(c).name);
            out[name.name] = {{"children", children}, {"components", serializeComponents(w.registry, e)}};
        }
        return out;
    };
    EXPECT_EQ(shape(world), shape(whole));
    EXPECT_EQ(childrenOf(world.root).size(), childrenOf(whole.root).size());
}

} // namespace
