// Folding the cells of a split scene back into the world's scene: groups
// return below the scene root or below the folders they came from, emptied
// folders come back with their children in split-time order.

#include "KestrixScene/CellManifest.h"
#include "KestrixScene/CellSplit.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"
#include "WorldCells/CellDocuments.h"

#include "ContentManager/ContentPaths.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace KE {
namespace {

using json = nlohmann::json;

constexpr int kMaxFolderDepth = 64;

bool isRootRecord(const json& record)
{
    if (!record.is_object() || !record.contains("uuid"))
        return false;
    const auto parent = record.find("parent");
    return parent == record.end() || parent->is_null();
}

struct Merge {
    json& entities;
    size_t root = 0;
    std::unordered_map<std::string, size_t> index;
    std::unordered_map<std::string, json> parents; // group key -> folder uuid value
    std::unordered_map<std::string, json> folders; // folder key -> record at split time

    size_t append(json record)
    {
        const std::string key = record["uuid"].dump();
        entities.push_back(std::move(record));
        index[key] = entities.size() - 1;
        return entities.size() - 1;
    }

    void addChild(size_t parent, const json& uuid)
    {
        json& record = entities[parent];
        if (!record["children"].is_array())
            record["children"] = json::array();
        record["children"].push_back(uuid);
    }

    // The position of the folder, restoring it (and the folders above it)
    // when the split removed it.
    size_t folder(const std::string& key, int depth)
    {
        if (const auto found = index.find(key); found != index.end())
            return found->second;
        const auto stored = folders.find(key);
        if (stored == folders.end() || depth > kMaxFolderDepth)
            return root;
        const auto parent = stored->second.find("parent");
        const size_t parentAt =
            (parent == stored->second.end() || parent->is_null()) ? root : folder(parent->dump(), depth + 1);
        json copy = stored->second;
        copy["parent"] = entities[parentAt]["uuid"];
        copy["children"] = json::array();
        const json uuid = copy["uuid"];
        const size_t at = append(std::move(copy));
        addChild(parentAt, uuid);
        return at;
    }

    void reorderFolders()
    {
        for (const auto& [key, stored] : folders) {
            const auto at = index.find(key);
            const auto order = stored.find("children");
            if (at == index.end() || order == stored.end() || !order->is_array())
                continue;
            json& children = entities[at->second]["children"];
            if (!children.is_array())
                continue;
            std::unordered_map<std::string, size_t> rank;
            for (size_t i = 0; i < order->size(); ++i)
                rank[(*order)[i].dump()] = i;
            std::vector<std::pair<size_t, json>> ranked;
            for (json& c : children) {
                const auto r = rank.find(c.dump());
                ranked.emplace_back(r == rank.end() ? std::numeric_limits<size_t>::max() : r->second,
                                    std::move(c));
            }
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            json sorted = json::array();
            for (auto& [r, c] : ranked)
                sorted.push_back(std::move(c));
            children = std::move(sorted);
        }
    }
};

void gatherFolders(const json& cell, Merge& m)
{
    const auto cf = cell.find("cellFolders");
    if (cf == cell.end() || !cf->is_object())
        return;
    if (const auto parents = cf->find("parents"); parents != cf->end() && parents->is_array()) {
        for (const json& e : *parents) {
            if (e.is_array() && e.size() == 2)
                m.parents[e[0].dump()] = e[1];
        }
    }
    if (const auto folders = cf->find("folders"); folders != cf->end() && folders->is_array()) {
        for (const json& f : *folders) {
            if (f.is_object() && f.contains("uuid"))
                m.folders[f["uuid"].dump()] = f;
        }
    }
}

// Positions in cell files are true world positions; the world's are
// relative to its origin offset.
void toWorldRelative(json& record, const glm::dvec3& offset)
{
    if (offset == glm::dvec3(0.0))
        return;
    const auto components = record.find("components");
    if (components == record.end() || !components->is_object())
        return;
    const auto transform = components->find("transform");
    if (transform == components->end() || !transform->is_object())
        return;
    const auto position = transform->find("position");
    if (position == transform->end() || !position->is_array() || position->size() < 3)
        return;
    for (int i = 0; i < 3; ++i) {
        json& v = (*position)[static_cast<size_t>(i)];
        if (v.is_number())
            v = v.get<double>() - offset[i];
    }
}

size_t mergeCell(const json& cell, Merge& m, const glm::dvec3& offset)
{
    const auto entities = cell.find("entities");
    if (entities == cell.end() || !entities->is_array())
        return 0;
    std::string cellRoot;
    for (const json& record : *entities) {
        if (isRootRecord(record))
            cellRoot = record["uuid"].dump();
    }
    size_t merged = 0;
    for (const json& record : *entities) {
        if (!record.is_object() || !record.contains("uuid"))
            continue;
        const std::string key = record["uuid"].dump();
        if (key == cellRoot)
            continue;
        json copy = record;
        const auto parent = record.find("parent");
        if (parent != record.end() && parent->dump() == cellRoot) {
            const auto folder = m.parents.find(key);
            const size_t at = folder == m.parents.end() ? m.root : m.folder(folder->second.dump(), 0);
            copy["parent"] = m.entities[at]["uuid"];
            m.addChild(at, copy["uuid"]);
            toWorldRelative(copy, offset);
        }
        m.append(std::move(copy));
        ++merged;
    }
    return merged;
}

} // namespace

bool mergeCellsIntoWorld(KestrixWorld& world, const CellFileReader& reader, std::string* error, size_t* count)
{
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const glm::dvec3 offset = world.originOffset;
    CellManifest manifest;
    if (world.cellsJson.empty() || !CellManifest::parse(world.cellsJson, manifest))
        return fail("the scene has no streaming cells");
    // The folder comes from the scene file: never read cell files outside the project.
    if (!isContainedContentPath(manifest.dir)) {
        KE_LOG(
            World, Error,
            "Cell merge: the cell folder '%s' is absolute or leaves the project folder — nothing was merged "
            "and the scene is unchanged.",
            manifest.dir.c_str());
        return fail("the cell folder '" + manifest.dir + "' is absolute or leaves the project folder");
    }

    std::vector<json> cells;
    cells.reserve(manifest.list.size());
    for (const CellManifest::Cell& c : manifest.list) {
        const std::string path = manifest.cellPath(c.x, c.y);
        std::vector<uint8_t> bytes;
        if (!reader || !reader(path, bytes))
            return fail("could not read " + path);
        json document = cells::parseCellDocument(bytes);
        if (!document.is_object())
            return fail(path + " is not a scene");
        cells.push_back(std::move(document));
    }

    SceneSerializer serializer;
    std::vector<uint8_t> snapshot;
    if (!serializer.saveToMemory(world, snapshot))
        return fail("the scene could not be serialized");
    json scene = parseSceneCbor(snapshot, cells::kParallelParseBytes);
    if (!scene.is_object() || !scene.contains("entities") || !scene["entities"].is_array())
        return fail("the scene could not be read back");

    Merge m{scene["entities"]};
    bool rootFound = false;
    for (size_t i = 0; i < m.entities.size(); ++i) {
        const json& record = m.entities[i];
        if (record.is_object() && record.contains("uuid"))
            m.index[record["uuid"].dump()] = i;
        if (!rootFound && isRootRecord(record)) {
            m.root = i;
            rootFound = true;
        }
    }
    if (!rootFound)
        return fail("the scene has no root");

    for (const json& cell : cells)
        gatherFolders(cell, m);
    size_t merged = 0;
    for (const json& cell : cells)
        merged += mergeCell(cell, m, offset);
    m.reorderFolders();

    scene.erase("cells");
    world.clear();
    if (!serializer.loadFromMemory(world, json::to_cbor(scene))) {
        world.clear();
        serializer.loadFromMemory(world, snapshot);
        world.originOffset = offset;
        return fail("the merged scene did not load");
    }
    // The base entities are still relative to the offset, and so are the
    // merged groups: keep it, or the whole scene would jump by it.
    world.originOffset = offset;
    world.hierarchyDirty = true;
    if (count)
        *count = merged;
    KE_LOG(World, Info, "Merged %zu streaming cell(s) back into the scene: %zu entities",
           manifest.list.size(), merged);
    return true;
}

} // namespace KE
