// Cutting a parsed cell document into slices that the cell streamer builds
// one additive load at a time: the root alone first, then whole branches of
// the root (merged when a streaming cluster spans neighbouring branches) in
// batches of about `maxEntities` records.

#include "SceneSerializer/SceneDocument.h"

#include "KestrixScene/SceneSerializer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

using json = nlohmann::json;

namespace {

using Branch = std::vector<size_t>; // record indexes, the root's child first

struct SlicePlan {
    size_t root = 0;
    std::vector<Branch> branches;
};

// The indexes of the records that a "children" value names, in listed order.
template <typename Visit>
void forEachChildIndex(const json& record, const std::unordered_map<KE::UUID, size_t>& indexOf, Visit&& visit)
{
    const auto children = record.find("children");
    if (children == record.end() || !children->is_array())
        return;
    for (const json& entry : *children) {
        KE::UUID ref;
        if (!entityRefOf(entry, ref))
            continue;
        if (const auto found = indexOf.find(ref); found != indexOf.end())
            visit(found->second);
    }
}

// Finds the root and its branches; false when the records do not form one
// tree under a single root that every record hangs from.
bool findBranches(const json& entities, SlicePlan& plan)
{
    std::unordered_map<KE::UUID, size_t> indexOf;
    indexOf.reserve(entities.size());
    std::optional<size_t> root;
    for (size_t i = 0; i < entities.size(); ++i) {
        const json& record = entities[i];
        if (!record.is_object() || !indexOf.emplace(entityKeyOf(record), i).second)
            return false;
        const auto parent = record.find("parent");
        KE::UUID ref;
        if (parent == record.end() || !entityRefOf(*parent, ref)) {
            if (root)
                return false; // a second root
            root = i;
        }
    }
    if (!root)
        return false;
    const json& rootRecord = entities[*root];
    const auto rootChildren = rootRecord.find("children");
    if (rootChildren == rootRecord.end() || !rootChildren->is_array())
        return false;

    std::vector<bool> visited(entities.size(), false);
    visited[*root] = true;
    size_t visitedCount = 1;
    bool tree = true;
    std::vector<size_t> stack;
    forEachChildIndex(rootRecord, indexOf, [&](size_t child) {
        if (!tree)
            return;
        if (visited[child]) {
            tree = false;
            return;
        }
        Branch branch;
        stack.assign(1, child);
        while (!stack.empty() && tree) {
            const size_t next = stack.back();
            stack.pop_back();
            if (visited[next]) {
                tree = false; // listed twice, or a cycle
                break;
            }
            visited[next] = true;
            ++visitedCount;
            branch.push_back(next);
            // Pushed last to first, so children are taken in their listed order.
            const size_t mark = stack.size();
            forEachChildIndex(entities[next], indexOf, [&](size_t c) { stack.push_back(c); });
            std::reverse(stack.begin() + static_cast<ptrdiff_t>(mark), stack.end());
        }
        plan.branches.push_back(std::move(branch));
    });
    plan.root = *root;
    return tree && visitedCount == entities.size();
}

// Joins neighbouring branches whose first records share a streaming cluster.
void mergeClusters(const json& document, const json& entities, std::vector<Branch>& branches)
{
    const auto streaming = document.find("streaming");
    if (streaming == document.end() || !streaming->is_object())
        return;
    const auto clusters = streaming->find("clusters");
    if (clusters == streaming->end() || !clusters->is_array())
        return;
    std::unordered_map<KE::UUID, size_t> clusterOf;
    for (size_t c = 0; c < clusters->size(); ++c) {
        const json& cluster = (*clusters)[c];
        if (!cluster.is_array())
            continue;
        for (const json& entry : cluster) {
            KE::UUID ref;
            if (entityRefOf(entry, ref))
                clusterOf[ref] = c; // a later cluster wins
        }
    }
    if (clusterOf.empty())
        return;
    std::vector<Branch> merged;
    std::optional<size_t> lastCluster;
    for (Branch& branch : branches) {
        std::optional<size_t> cluster;
        if (const auto found = clusterOf.find(entityKeyOf(entities[branch.front()]));
            found != clusterOf.end())
            cluster = found->second;
        if (cluster && cluster == lastCluster) {
            merged.back().insert(merged.back().end(), branch.begin(), branch.end());
            continue;
        }
        merged.push_back(std::move(branch));
        lastCluster = cluster;
    }
    branches = std::move(merged);
}

bool planSlices(const json& document, uint64_t maxEntities, SlicePlan& plan)
{
    if (!document.is_object() || maxEntities == 0)
        return false;
    const auto entities = document.find("entities");
    if (entities == document.end() || !entities->is_array() || entities->size() <= maxEntities)
        return false;
    try {
        if (!findBranches(*entities, plan))
            return false;
        mergeClusters(document, *entities, plan.branches);
    } catch (const json::exception&) {
        return false; // an id array with a non-number half: not a shape to cut
    }
    return true;
}

json sliceOf(json::array_t&& records)
{
    json slice = json::object();
    slice["entities"] = json(std::move(records));
    return slice;
}

} // namespace

std::vector<json> SceneSerializer::sliceForAdditiveLoad(json&& document, uint64_t maxEntities)
{
    std::vector<json> slices;
    SlicePlan plan;
    if (!planSlices(document, maxEntities, plan)) {
        slices.push_back(std::move(document));
        return slices;
    }
    json::array_t& records = document["entities"].get_ref<json::array_t&>();
    json::array_t rootAlone;
    rootAlone.push_back(std::move(records[plan.root]));
    slices.push_back(sliceOf(std::move(rootAlone)));
    json::array_t batch;
    uint64_t count = 0;
    for (const Branch& branch : plan.branches) {
        if (count > 0 && count + branch.size() > maxEntities) {
            slices.push_back(sliceOf(std::move(batch)));
            batch = {};
            count = 0;
        }
        for (const size_t index : branch)
            batch.push_back(std::move(records[index]));
        count += branch.size();
    }
    if (!batch.empty())
        slices.push_back(sliceOf(std::move(batch)));
    return slices;
}
