// Entity classes, top-level groups, link clusters and the placement of
// moving clusters in cells.

#include "WorldCells/CellGroups.h"

#include "KestrixScene/CellManifest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace KE::cells {
namespace {

using json = nlohmann::json;

const std::unordered_map<std::string, EntityClass>& classTable()
{
    static const std::unordered_map<std::string, EntityClass> table = [] {
        std::unordered_map<std::string, EntityClass> t;
        for (const char* key : {"transform", "mesh", "material", "light", "lod", "collider", "rigidbody",
                                "decal", "inactive", "prefab", "particlesystem", "skeletalmesh", "animator",
                                "animatorblend", "propertyanimator", "streaming"})
            t.emplace(key, EntityClass::Static);
        t.emplace("saveState", EntityClass::Stateful);
        t.emplace("script", EntityClass::Stateful);
        return t;
    }();
    return table;
}

// An integer field of a component object; `fallback` when absent. A value
// that is not a number counts as not the default (the safer, resident side).
int64_t intField(const json& object, const char* key, int64_t fallback, int64_t notANumber)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_number_integer())
        return it->is_number_unsigned() ? static_cast<int64_t>(it->get<uint64_t>()) : it->get<int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        return std::isfinite(v) ? static_cast<int64_t>(v) : notANumber;
    }
    return notANumber;
}

bool nearlyOrDefault(const json& transform, const char* key, double target)
{
    const auto it = transform.find(key);
    return it == transform.end() || nearly(*it, target);
}

} // namespace

const json* componentsOf(const json& record)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find("components");
    return it != record.end() && it->is_object() ? &*it : nullptr;
}

const json* childrenOf(const json& record)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find("children");
    return it != record.end() && it->is_array() ? &*it : nullptr;
}

std::optional<EntityClass> classOfKey(const std::string& key)
{
    const auto& table = classTable();
    const auto it = table.find(key);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

EntityClass entityClass(const json& record)
{
    const json* components = componentsOf(record);
    if (!components)
        return EntityClass::Static;
    EntityClass result = EntityClass::Static;
    for (const auto& [key, value] : components->items()) {
        const auto cls = classOfKey(key);
        if (!cls)
            return EntityClass::Resident;
        if (*cls == EntityClass::Stateful)
            result = EntityClass::Stateful;
    }
    if (const auto light = components->find("light"); light != components->end() && light->is_object()) {
        if (intField(*light, "type", 0, 0) == 0)
            return EntityClass::Resident; // directional lights light everything
    }
    if (const auto body = components->find("rigidbody"); body != components->end() && body->is_object()) {
        if (intField(*body, "type", 0, 1) != 0)
            return EntityClass::Resident; // dynamic and kinematic bodies move out of their cell
    }
    if (const auto streaming = components->find("streaming"); streaming != components->end()) {
        if (!streaming->is_object() || intField(*streaming, "mode", 1, 1) != 0)
            return EntityClass::Resident;
    }
    return result;
}

bool nearly(const json& value, double target)
{
    if (!value.is_array())
        return false;
    for (const json& e : value) {
        if (!e.is_number() || !(std::fabs(e.get<double>() - target) < 1e-9))
            return false;
    }
    return true;
}

bool isFolder(const json& record)
{
    const json* children = childrenOf(record);
    if (!children || children->empty())
        return false;
    const auto it = record.find("components");
    if (it == record.end() || it->is_null())
        return true;
    if ((it->is_object() || it->is_array()) && it->empty())
        return true;
    if (!it->is_object() || it->size() != 1)
        return false;
    const auto transform = it->find("transform");
    if (transform == it->end() || !transform->is_object())
        return false;
    return nearlyOrDefault(*transform, "position", 0.0) && nearlyOrDefault(*transform, "rotation", 0.0) &&
           nearlyOrDefault(*transform, "scale", 1.0);
}

std::optional<std::pair<uint64_t, uint64_t>> asIdPair(const json& value)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() ||
        !value[1].is_number_unsigned())
        return std::nullopt;
    return std::make_pair(value[0].get<uint64_t>(), value[1].get<uint64_t>());
}

void collectIdPairs(const json& value, std::vector<std::pair<uint64_t, uint64_t>>& out)
{
    std::vector<const json*> stack{&value};
    while (!stack.empty()) {
        const json* v = stack.back();
        stack.pop_back();
        if (const auto pair = asIdPair(*v)) {
            out.push_back(*pair);
            continue;
        }
        if (!v->is_structured())
            continue;
        // Reverse so that pairs come out in document order.
        const size_t first = stack.size();
        for (const json& e : *v)
            stack.push_back(&e);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
}

Clusters::Clusters(size_t count) : parent_(count)
{
    for (size_t i = 0; i < count; ++i)
        parent_[i] = i;
}

size_t Clusters::find(size_t n)
{
    size_t leader = n;
    while (parent_[leader] != leader)
        leader = parent_[leader];
    while (parent_[n] != leader) {
        const size_t next = parent_[n];
        parent_[n] = leader;
        n = next;
    }
    return leader;
}

void Clusters::join(size_t a, size_t b)
{
    a = find(a);
    b = find(b);
    if (a == b)
        return;
    if (a < b)
        parent_[b] = a;
    else
        parent_[a] = b;
}

void SceneKeys::build(const json& entities, size_t& roots)
{
    byKey.clear();
    keyOf.assign(entities.size(), std::string());
    for (size_t i = 0; i < entities.size(); ++i) {
        const json& record = entities[i];
        if (!record.is_object())
            continue;
        const auto uuid = record.find("uuid");
        if (uuid == record.end())
            continue;
        keyOf[i] = uuid->dump();
        byKey.emplace(keyOf[i], i);
    }
    roots = 0;
    for (size_t i = 0; i < entities.size(); ++i) {
        if (keyOf[i].empty())
            continue;
        const auto parent = entities[i].find("parent");
        if (parent == entities[i].end() || parent->is_null() || !named(*parent)) {
            if (roots == 0)
                root = i;
            ++roots;
        }
    }
}

std::optional<size_t> SceneKeys::named(const json& ref) const
{
    const auto it = byKey.find(ref.dump());
    if (it == byKey.end())
        return std::nullopt;
    return it->second;
}

bool subtreeOf(const json& entities, const SceneKeys& keys, size_t top, std::vector<size_t>& out,
               std::vector<size_t>* parents)
{
    std::unordered_set<size_t> seen;
    std::vector<std::pair<size_t, size_t>> stack{{top, SIZE_MAX}};
    while (!stack.empty()) {
        const auto [i, above] = stack.back();
        stack.pop_back();
        if (!seen.insert(i).second)
            return false;
        out.push_back(i);
        if (parents)
            parents->push_back(above);
        if (const json* children = childrenOf(entities[i])) {
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                if (const auto child = keys.named(*it))
                    stack.emplace_back(*child, i);
            }
        }
    }
    return true;
}

bool placeGroups(const json& entities, const SceneKeys& keys, float cellSize, double originX, double originZ,
                 CellPlacement& out, std::string& error)
{
    const std::string notATree =
        "the scene's hierarchy is not a tree: an entity is listed twice or in a loop";
    struct Group {
        size_t top = 0;
        std::string folder;
        bool streamable = false;
    };
    std::vector<Group> groups;
    std::vector<bool> visited(entities.size(), false);
    visited[keys.root] = true;

    // The walk: folders are looked through depth first, before the next sibling.
    struct Frame {
        size_t index;
        size_t next;
    };
    std::vector<Frame> stack{{keys.root, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const json* children = childrenOf(entities[frame.index]);
        if (!children || frame.next >= children->size()) {
            stack.pop_back();
            continue;
        }
        const auto child = keys.named((*children)[frame.next++]);
        if (!child)
            continue;
        if (visited[*child]) {
            error = notATree;
            return false;
        }
        visited[*child] = true;
        if (isFolder(entities[*child])) {
            stack.push_back({*child, 0});
            continue;
        }
        Group g;
        g.top = *child;
        if (frame.index != keys.root)
            g.folder = keys.keyOf[frame.index];
        groups.push_back(std::move(g));
    }

    const size_t base = groups.size();
    std::vector<size_t> groupOf(entities.size(), base);
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<size_t> members;
        if (!subtreeOf(entities, keys, groups[g].top, members)) {
            error = notATree;
            return false;
        }
        bool streamable = true;
        for (size_t m : members) {
            if (m != groups[g].top && visited[m]) {
                error = notATree;
                return false;
            }
            visited[m] = true;
            if (streamable && entityClass(entities[m]) == EntityClass::Resident)
                streamable = false;
        }
        groups[g].streamable = streamable;
        for (size_t m : members)
            groupOf[m] = streamable ? g : base;
    }

    // Links: references join the sets of both ends, in either direction.
    std::map<std::pair<uint64_t, uint64_t>, size_t> byPair;
    for (size_t i = 0; i < entities.size(); ++i) {
        if (keys.keyOf[i].empty())
            continue;
        if (const auto pair = asIdPair(entities[i]["uuid"]))
            byPair.emplace(*pair, i);
    }
    Clusters sets(base + 1);
    std::vector<std::pair<uint64_t, uint64_t>> refs;
    for (size_t i = 0; i < entities.size(); ++i) {
        if (keys.keyOf[i].empty())
            continue;
        const json* components = componentsOf(entities[i]);
        if (!components)
            continue;
        refs.clear();
        for (const auto& [key, value] : components->items()) {
            if (key != "prefab") {
                collectIdPairs(value, refs);
                continue;
            }
            if (!value.is_object())
                continue;
            const auto bindings = value.find("bindings");
            if (bindings == value.end() || !bindings->is_array())
                continue;
            for (const json& b : *bindings) {
                if (!b.is_object())
                    continue;
                if (const auto entity = b.find("entity"); entity != b.end()) {
                    if (const auto pair = asIdPair(*entity))
                        refs.push_back(*pair);
                }
            }
        }
        for (const auto& ref : refs) {
            const auto target = byPair.find(ref);
            if (target == byPair.end() || target->second == i)
                continue;
            if (groupOf[i] != groupOf[target->second])
                sets.join(groupOf[i], groupOf[target->second]);
        }
    }

    std::map<size_t, std::vector<size_t>> byLeader;
    const size_t baseSet = sets.find(base);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].streamable)
            continue;
        const size_t leader = sets.find(g);
        if (leader == baseSet) {
            ++out.linkedKept;
            continue;
        }
        byLeader[leader].push_back(g);
    }
    for (const auto& [leader, members] : byLeader) {
        double x = originX;
        double z = originZ;
        if (const json* components = componentsOf(entities[groups[leader].top])) {
            const auto transform = components->find("transform");
            if (transform != components->end() && transform->is_object()) {
                const auto position = transform->find("position");
                if (position != transform->end() && position->is_array() && position->size() >= 3 &&
                    (*position)[0].is_number() && (*position)[2].is_number()) {
                    x += (*position)[0].get<double>();
                    z += (*position)[2].get<double>();
                }
            }
        }
        auto& cell = out.cells[{CellManifest::cellIndex(x, cellSize), CellManifest::cellIndex(z, cellSize)}];
        std::vector<std::string> cluster;
        for (size_t g : members) {
            const std::string& key = keys.keyOf[groups[g].top];
            cell.groups.push_back(key);
            out.moving.insert(key);
            if (!groups[g].folder.empty())
                out.folderOf[key] = groups[g].folder;
            cluster.push_back(key);
        }
        if (cluster.size() >= 2) {
            cell.clusters.push_back(std::move(cluster));
            ++out.clusterCount;
        }
    }
    return true;
}

} // namespace KE::cells
