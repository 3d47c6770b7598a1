// Splitting a scene document into a base scene, cell files and a manifest,
// and doing the same for the scene open in a world.

#include "KestrixScene/CellSplit.h"

#include "KestrixScene/CellManifest.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"
#include "WorldCells/CellGroups.h"

#include "ContentManager/ContentPaths.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace KE {
namespace {

using json = nlohmann::json;
using namespace KE::cells;

constexpr size_t kParallelParseBytes = 1u << 20;

json cellRootUuid(int32_t x, int32_t y)
{
    const uint64_t lo = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    return json::array({uint64_t{0xCE11} << 48, lo});
}

std::string versionText(const json& scene)
{
    const auto v = scene.find("version");
    if (v == scene.end())
        return "1.1";
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number())
        return v->dump();
    return "1.1";
}

bool hasBody(const json& record)
{
    const json* components = componentsOf(record);
    return components && (components->contains("rigidbody") || components->contains("collider"));
}

// Removes from a "children" array every element whose compact text is `key`.
void dropChild(json& children, const std::string& key)
{
    json kept = json::array();
    for (json& e : children) {
        if (e.dump() != key)
            kept.push_back(std::move(e));
    }
    children = std::move(kept);
}

// Cell files hold true world positions; a world's top-level positions are
// relative to its origin offset.
void toAbsolute(json& record, const glm::dvec3& origin)
{
    if (origin == glm::dvec3(0.0) || !record.contains("components") || !record["components"].is_object())
        return;
    json& components = record["components"];
    if (!components.contains("transform") || !components["transform"].is_object())
        return;
    json& transform = components["transform"];
    if (!transform.contains("position") || !transform["position"].is_array() ||
        transform["position"].size() < 3)
        return;
    for (int i = 0; i < 3; ++i) {
        json& v = transform["position"][static_cast<size_t>(i)];
        if (v.is_number())
            v = v.get<double>() + origin[i];
    }
}

struct SplitWork {
    const json& entities;
    glm::dvec3 origin{0.0};
    SceneKeys keys;
    CellPlacement placement;
    std::unordered_set<std::string> moved;
    std::unordered_map<std::string, std::vector<size_t>> subtree; // moving group -> records
    std::unordered_map<std::string, std::vector<size_t>> above;   // moving group -> parent records
    std::unordered_map<size_t, json> keptChildren;                // record -> kept "children"
};

void collectMoved(SplitWork& w)
{
    for (const auto& [cell, content] : w.placement.cells) {
        for (const std::string& group : content.groups) {
            std::vector<size_t>& records = w.subtree[group];
            subtreeOf(w.entities, w.keys, w.keys.byKey.at(group), records, &w.above[group]);
            for (size_t i : records)
                w.moved.insert(w.keys.keyOf[i]);
        }
    }
}

void collectKeptChildren(SplitWork& w)
{
    for (size_t i = 0; i < w.entities.size(); ++i) {
        const std::string& key = w.keys.keyOf[i];
        if (key.empty() || w.moved.count(key))
            continue;
        const json* children = childrenOf(w.entities[i]);
        if (!children)
            continue;
        json kept = json::array();
        for (const json& c : *children) {
            if (!w.moved.count(c.dump()))
                kept.push_back(c);
        }
        w.keptChildren.emplace(i, std::move(kept));
    }
}

// Folders whose every child moved leave the base too; a pass may empty the
// folder above, which the next pass catches.
void moveEmptiedFolders(SplitWork& w)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < w.entities.size(); ++i) {
            const std::string& key = w.keys.keyOf[i];
            if (key.empty() || i == w.keys.root || w.moved.count(key))
                continue;
            const json* children = childrenOf(w.entities[i]);
            const auto kept = w.keptChildren.find(i);
            if (!children || children->empty() || kept == w.keptChildren.end() || !kept->second.empty() ||
                !isFolder(w.entities[i]))
                continue;
            w.moved.insert(key);
            if (const auto parent = w.entities[i].find("parent"); parent != w.entities[i].end()) {
                if (const auto p = w.keys.named(*parent)) {
                    if (auto pk = w.keptChildren.find(*p); pk != w.keptChildren.end())
                        dropChild(pk->second, key);
                }
            }
            changed = true;
        }
    }
}

json buildBase(const json& scene, SplitWork& w)
{
    json base = json::object();
    for (const auto& [key, value] : scene.items()) {
        if (key != "entities")
            base[key] = value;
    }
    json records = json::array();
    for (size_t i = 0; i < w.entities.size(); ++i) {
        const std::string& key = w.keys.keyOf[i];
        if (key.empty()) {
            records.push_back(w.entities[i]);
            continue;
        }
        if (w.moved.count(key))
            continue;
        json copy = w.entities[i];
        if (copy.contains("children")) {
            if (const auto kept = w.keptChildren.find(i); kept != w.keptChildren.end())
                copy["children"] = std::move(kept->second);
        }
        records.push_back(std::move(copy));
    }
    base["entities"] = std::move(records);
    return base;
}

CellSplitResult::Cell buildCell(int32_t x, int32_t y, const CellPlacement::Cell& content, const json& scene,
                                SplitWork& w)
{
    const json rootUuid = cellRootUuid(x, y);
    json records = json::array();
    json rootRecord = json::object();
    rootRecord["uuid"] = rootUuid;
    rootRecord["name"] = "Cell " + std::to_string(x) + "," + std::to_string(y);
    rootRecord["parent"] = nullptr;
    rootRecord["components"] = json::object();
    json rootChildren = json::array();
    for (const std::string& group : content.groups)
        rootChildren.push_back(w.entities[w.keys.byKey.at(group)]["uuid"]);
    rootRecord["children"] = std::move(rootChildren);
    records.push_back(std::move(rootRecord));

    uint32_t bodies = 0;
    uint32_t classCount[2] = {0, 0};
    for (const std::string& group : content.groups) {
        const std::vector<size_t>& members = w.subtree.at(group);
        const std::vector<size_t>& parents = w.above.at(group);
        for (size_t n = 0; n < members.size(); ++n) {
            json copy = w.entities[members[n]];
            if (parents[n] == SIZE_MAX) {
                copy["parent"] = rootUuid;
                toAbsolute(copy, w.origin);
            } else {
                copy["parent"] = w.entities[parents[n]]["uuid"];
            }
            if (hasBody(copy))
                ++bodies;
            ++classCount[entityClass(copy) == EntityClass::Stateful ? 1 : 0];
            records.push_back(std::move(copy));
        }
    }

    CellSplitResult::Cell cell;
    cell.x = x;
    cell.y = y;
    cell.entities = static_cast<uint32_t>(records.size() - 1);
    cell.bodies = bodies;

    json head = json::object();
    head["version"] = 2;
    head["cell"] = json::array({x, y});
    head["bodies"] = bodies;
    head["classes"] = json{{"static", classCount[0]}, {"stateful", classCount[1]}};
    if (!content.clusters.empty()) {
        json clusters = json::array();
        for (const auto& cluster : content.clusters) {
            json ids = json::array();
            for (const std::string& group : cluster)
                ids.push_back(w.entities[w.keys.byKey.at(group)]["uuid"]);
            clusters.push_back(std::move(ids));
        }
        head["clusters"] = std::move(clusters);
    }

    json folders = json::array();
    json parentsOfGroups = json::array();
    std::unordered_set<std::string> listed;
    const std::string& rootKey = w.keys.keyOf[w.keys.root];
    for (const std::string& group : content.groups) {
        const auto folder = w.placement.folderOf.find(group);
        if (folder == w.placement.folderOf.end())
            continue;
        const size_t folderIndex = w.keys.byKey.at(folder->second);
        parentsOfGroups.push_back(
            json::array({w.entities[w.keys.byKey.at(group)]["uuid"], w.entities[folderIndex]["uuid"]}));
        std::string current = folder->second;
        while (current != rootKey && !listed.count(current)) {
            const auto found = w.keys.byKey.find(current);
            if (found == w.keys.byKey.end())
                break;
            const json& record = w.entities[found->second];
            listed.insert(current);
            folders.push_back(record);
            const auto parent = record.find("parent");
            if (parent == record.end() || parent->is_null())
                break;
            current = parent->dump();
        }
    }

    json document = json::object();
    document["entities"] = std::move(records);
    document["version"] = versionText(scene);
    document["streaming"] = std::move(head);
    if (!parentsOfGroups.empty())
        document["cellFolders"] =
            json{{"parents", std::move(parentsOfGroups)}, {"folders", std::move(folders)}};
    cell.document = std::move(document);
    return cell;
}

CellSplitResult splitDocument(const json& scene, const CellSplitOptions& options, const glm::dvec3& origin)
{
    CellSplitResult result;
    if (!(options.cellSize > 0.0f) || !std::isfinite(options.cellSize)) {
        result.message = "the cell size must be above zero";
        return result;
    }
    if (options.dir.empty()) {
        result.message = "no folder for the cell files";
        return result;
    }
    if (!isContainedContentPath(options.dir)) {
        result.message = "the folder for the cell files is absolute or leaves the project folder";
        return result;
    }
    const auto entities = scene.is_object() ? scene.find("entities") : scene.end();
    if (!scene.is_object() || entities == scene.end() || !entities->is_array()) {
        result.message = "the scene has no entity list";
        return result;
    }
    if (scene.contains("cells")) {
        result.message = "the scene is split already; merge its cells first";
        return result;
    }

    SplitWork w{*entities, origin, {}, {}, {}, {}, {}, {}};
    size_t roots = 0;
    w.keys.build(*entities, roots);
    if (roots != 1) {
        result.message = "expected one scene root, found " + std::to_string(roots);
        return result;
    }
    std::string error;
    if (!placeGroups(*entities, w.keys, options.cellSize, origin.x, origin.z, w.placement, error)) {
        result.message = error;
        return result;
    }
    result.linkedKept = w.placement.linkedKept;
    result.clusterCount = w.placement.clusterCount;

    collectMoved(w);
    collectKeptChildren(w);
    moveEmptiedFolders(w);
    json base = buildBase(scene, w);

    json list = json::array();
    for (const auto& [xy, content] : w.placement.cells) {
        CellSplitResult::Cell cell = buildCell(xy.first, xy.second, content, scene, w);
        result.movedEntities += cell.entities;
        list.push_back(json::array({cell.x, cell.y, cell.entities, cell.bodies}));
        result.cells.push_back(std::move(cell));
    }

    const float load = options.loadRadius > 0.0f ? options.loadRadius : 1.5f * options.cellSize;
    const float unload = options.unloadRadius > 0.0f ? std::max(options.unloadRadius, load) : 1.25f * load;
    json manifest = json::object();
    manifest["version"] = 2;
    manifest["cellSize"] = static_cast<double>(options.cellSize);
    manifest["loadRadius"] = static_cast<double>(load);
    manifest["unloadRadius"] = static_cast<double>(unload);
    manifest["lookaheadSec"] = static_cast<double>(options.lookaheadSec);
    manifest["dir"] = options.dir;
    manifest["list"] = std::move(list);
    base["cells"] = std::move(manifest);
    result.base = std::move(base);
    return result;
}

} // namespace

CellSplitResult splitSceneIntoCells(const json& scene, const CellSplitOptions& options)
{
    return splitDocument(scene, options, glm::dvec3(0.0));
}

CellSplitResult splitWorldIntoCells(KestrixWorld& world, const CellSplitOptions& options,
                                    const CellFileWriter& writer)
{
    CellSplitResult result;
    SceneSerializer serializer;
    std::vector<uint8_t> snapshot;
    if (!serializer.saveToMemory(world, snapshot)) {
        result.message = "the scene could not be serialized";
        return result;
    }
    const json scene = parseSceneCbor(snapshot, kParallelParseBytes);
    if (!scene.is_object()) {
        result.message = "the scene could not be read back";
        return result;
    }
    // Splitting a world keeps its origin offset: cells get true positions.
    const glm::dvec3 origin = world.originOffset;
    result = splitDocument(scene, options, origin);
    if (!result.message.empty())
        return result;
    if (result.cells.empty()) {
        result.message =
            "nothing in the scene can stream: no placed meshes, lights or static bodies outside the base";
        return result;
    }

    CellManifest manifest;
    CellManifest::parse(result.base["cells"].dump(), manifest);
    for (const CellSplitResult::Cell& cell : result.cells) {
        const std::string path = manifest.cellPath(cell.x, cell.y);
        if (!writer || !writer(path, cell.document.dump())) {
            result.message = "could not write " + path;
            return result;
        }
    }

    world.clear();
    if (!serializer.loadFromMemory(world, json::to_cbor(result.base))) {
        world.clear();
        serializer.loadFromMemory(world, snapshot);
        world.originOffset = origin;
        result.message = "the base scene did not load";
        return result;
    }
    world.originOffset = origin;
    KE_LOG(World, Info, "Split into %zu streaming cell(s) of %.0f m: %zu entities moved to %s",
           result.cells.size(), static_cast<double>(options.cellSize), result.movedEntities,
           options.dir.c_str());
    return result;
}

} // namespace KE
