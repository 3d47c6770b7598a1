// Loading, building and unloading the cells of a split scene around anchors.

#include "KestrixScene/CellStreamer.h"

#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"
#include "WorldCells/CellDocuments.h"

#include "ContentManager/ContentPaths.h"
#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace KE {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int64_t kWaitLogIntervalMs = 5000;
std::atomic<int64_t> nextWaitLogMs{0};

bool waitLogAllowed()
{
    const int64_t now = Log::detail::monotonicMillis();
    int64_t next = nextWaitLogMs.load();
    while (now >= next) {
        if (nextWaitLogMs.compare_exchange_weak(next, now + kWaitLogIntervalMs))
            return true;
    }
    return false;
}

// Destroys a parsed document on a background worker, off the main thread.
void releaseOnWorker(json&& value)
{
    auto held = std::make_shared<json>(std::move(value));
    globalPool().enqueue([held]() mutable { held.reset(); }, "CellJsonRelease", JobPriority::Low);
}

bool uuidOf(const json& value, KE::UUID& out)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() ||
        !value[1].is_number_unsigned())
        return false;
    out = KE::UUID{value[0].get<uint64_t>(), value[1].get<uint64_t>()};
    return true;
}

void runLoad(CellStreamer::Pending& p, const CellStreamer::Reader& reader, size_t sliceEntities)
{
    std::vector<uint8_t> bytes;
    if (p.token.cancelled() || !reader(bytes) || bytes.empty()) {
        p.state.store(CellStreamer::kFailed);
        return;
    }
    json document = cells::parseCellDocument(bytes);
    bytes = {};
    if (!document.is_object()) {
        p.state.store(CellStreamer::kFailed);
        return;
    }
    const auto head = document.find("streaming");
    p.keepsIds = head != document.end() && head->is_object() && head->contains("version") &&
                 (*head)["version"].is_number_integer() && (*head)["version"].get<int64_t>() > 1;
    p.slices = SceneSerializer::sliceForAdditiveLoad(std::move(document), sliceEntities);
    p.state.store(p.slices.empty() ? CellStreamer::kFailed : CellStreamer::kParsed);
}

} // namespace

int64_t CellStreamer::cellKey(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) |
                                static_cast<uint32_t>(y));
}

CellStreamer::~CellStreamer()
{
    for (auto& [key, p] : pending)
        p->token.cancel();
}

void CellStreamer::begin(const CellManifest& m, Opener o, Hooks h)
{
    reset();
    // The folder comes from the scene file: never read cell files outside the project.
    if (!isContainedContentPath(m.dir)) {
        KE_LOG(World, Error,
               "Cell streaming: the cell folder '%s' is absolute or leaves the project folder — no cell is "
               "streamed; only the base scene is loaded.",
               m.dir.c_str());
        return;
    }
    manifest = m;
    opener = std::move(o);
    hooks = std::move(h);
    for (size_t i = 0; i < manifest.list.size(); ++i)
        index[cellKey(manifest.list[i].x, manifest.list[i].y)] = i;
    KE_LOG(World, Info, "Cell streaming: %zu cell(s) of %.0f m, load within %.0f m, unload beyond %.0f m",
           manifest.list.size(), static_cast<double>(manifest.cellSize),
           static_cast<double>(manifest.loadRadius), static_cast<double>(manifest.unloadRadius));
}

void CellStreamer::reset()
{
    for (auto& [key, p] : pending)
        p->token.cancel();
    pending.clear();
    loaded.clear();
    index.clear();
    failed.clear();
    manifest = CellManifest{};
    stats = Stats{};
}

template <typename Visit>
void CellStreamer::forCellsNear(const glm::dvec3& point, double reach, Visit&& visit) const
{
    const double n = std::ceil(reach / static_cast<double>(manifest.cellSize));
    if (std::isnan(n) || n < -1.0)
        return;
    // A huge reach would make the square of cells explode (and overflow the
    // grid's integers); the manifest's list then gives the same cells.
    const double side = 2.0 * n + 3.0;
    if (!(side * side <= static_cast<double>(manifest.list.size()))) {
        for (const CellManifest::Cell& c : manifest.list)
            visit(c.x, c.y);
        return;
    }
    const int64_t span = static_cast<int64_t>(n) + 1;
    const int64_t cx = CellManifest::cellIndex(point.x, manifest.cellSize);
    const int64_t cy = CellManifest::cellIndex(point.z, manifest.cellSize);
    const int64_t lo = std::numeric_limits<int32_t>::min();
    const int64_t hi = std::numeric_limits<int32_t>::max();
    for (int64_t x = std::max(lo, cx - span); x <= std::min(hi, cx + span); ++x) {
        for (int64_t y = std::max(lo, cy - span); y <= std::min(hi, cy + span); ++y) {
            if (index.count(cellKey(static_cast<int32_t>(x), static_cast<int32_t>(y))))
                visit(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
}

void CellStreamer::update(KestrixWorld& world, const glm::dvec3& position, const glm::vec3& velocity,
                          double budgetMs)
{
    CellAnchor anchor;
    anchor.position = position;
    anchor.velocity = velocity;
    anchor.scale = 1.0f;
    update(world, std::vector<CellAnchor>{anchor}, budgetMs);
}

void CellStreamer::startLoad(int64_t key, int32_t x, int32_t y, double distance)
{
    const std::string path = manifest.cellPath(x, y);
    Reader reader = opener ? opener(path) : Reader();
    if (!reader) {
        KE_LOG(World, Warning, "Cell streaming: cell %d,%d not found (%s)", x, y, path.c_str());
        failed[key] = true;
        ++stats.cellsFailed;
        return;
    }
    auto p = std::make_shared<Pending>();
    p->x = x;
    p->y = y;
    p->token = CancelToken::create();
    JobDesc desc;
    desc.name = "CellLoad";
    desc.priority = distance == 0.0 ? JobPriority::High : JobPriority::Normal;
    desc.cancel = p->token;
    const size_t sliceSize = sliceEntities;
    globalPool().scheduleFn([p, reader = std::move(reader), sliceSize] { runLoad(*p, reader, sliceSize); },
                            std::move(desc));
    pending[key] = std::move(p);
}

void CellStreamer::releaseUnbuilt(Pending& p, size_t from)
{
    if (p.state.load(std::memory_order_acquire) != kParsed)
        return; // the job may still be writing them
    for (size_t i = from; i < p.slices.size(); ++i)
        releaseOnWorker(std::move(p.slices[i]));
    p.slices.resize(std::min(from, p.slices.size()));
}

bool CellStreamer::buildSlice(KestrixWorld& world, int64_t key, Pending& p)
{
    json& slice = p.slices[p.built];
    if (p.keepsIds && hooks.skipRecord)
        stats.recordsDropped += dropSkippedRecords(slice, hooks.skipRecord);

    SceneSerializer::AdditiveOptions options;
    options.keepStoredIds = p.keepsIds;
    options.freshIdCount = &stats.freshIds;
    options.parentEntity = p.built == 0 ? entt::null : p.root;
    std::vector<entt::entity> created;
    SceneSerializer serializer;
    const bool ok = serializer.loadAdditiveFromJson(world, slice, &created, options);
    releaseOnWorker(std::move(slice));

    if (p.built == 0) {
        entt::entity root = entt::null;
        for (entt::entity e : created) {
            const auto* h = world.registry.try_get<HierarchyComponent>(e);
            if (h && h->parent == world.root) {
                root = e;
                break;
            }
        }
        if (!ok || root == entt::null) {
            for (entt::entity e : created) {
                const auto* h =
                    world.registry.valid(e) ? world.registry.try_get<HierarchyComponent>(e) : nullptr;
                if (h && h->parent == world.root)
                    world.destroyEntity(e);
            }
            KE_LOG(World, Warning, "Cell streaming: cell %d,%d did not build", p.x, p.y);
            releaseUnbuilt(p, 1);
            failed[key] = true;
            ++stats.cellsFailed;
            return false;
        }
        // Cell content is stored in true world positions.
        auto& transform = world.registry.get_or_emplace<TransformComponent>(root);
        transform.position = -glm::vec3(world.originOffset);
        transform.dirty = true;
        world.hierarchyDirty = true;
        p.root = root;
    }
    ++p.built;
    ++stats.slicesBuilt;
    stats.largestSlice = std::max<uint64_t>(stats.largestSlice, created.size());
    p.entities.insert(p.entities.end(), created.begin(), created.end());
    if (hooks.onSliceBuilt)
        hooks.onSliceBuilt(p.root, created);
    return true;
}

void CellStreamer::update(KestrixWorld& world, const std::vector<CellAnchor>& anchors, double budgetMs)
{
    if (manifest.list.empty() || !(manifest.cellSize > 0.0f))
        return;
    stats.anchors = anchors.size();
    if (anchors.empty())
        return;

    const Clock::time_point start = Clock::now();
    const auto budgetSpent = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs;
    };
    const std::vector<CellReach> reaches = reachesOf(anchors, manifest.lookaheadSec);
    const auto distanceOf = [&](int32_t x, int32_t y) { return manifest.distanceTo(reaches, x, y); };
    const double loadRadius = manifest.loadRadius;
    const double unloadRadius = manifest.unloadRadius;

    // Cells whose root someone else destroyed return to idle.
    for (auto it = loaded.begin(); it != loaded.end();) {
        it = world.registry.valid(it->second) ? std::next(it) : loaded.erase(it);
    }
    for (auto it = pending.begin(); it != pending.end();) {
        Pending& p = *it->second;
        if (p.built > 0 && !world.registry.valid(p.root)) {
            p.token.cancel();
            releaseUnbuilt(p, p.built);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }

    // Candidates: wanted cells in none of the three maps, nearest first.
    std::vector<std::pair<double, int64_t>> candidates;
    const auto consider = [&](int32_t x, int32_t y) {
        const int64_t key = cellKey(x, y);
        if (loaded.count(key) || pending.count(key) || failed.count(key))
            return;
        const double d = distanceOf(x, y);
        if (d <= loadRadius)
            candidates.emplace_back(d, key);
    };
    for (const CellReach& r : reaches) {
        const double reach = r.scale * loadRadius;
        forCellsNear(r.position, reach, consider);
        if (r.ahead != r.position)
            forCellsNear(r.ahead, reach, consider);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.second == b.second; }),
                     candidates.end());
    for (const auto& [d, key] : candidates) {
        const CellManifest::Cell& cell = manifest.list[index.at(key)];
        startLoad(key, cell.x, cell.y, d);
    }

    // Sort out the pending cells.
    std::vector<std::pair<double, int64_t>> ready;
    std::vector<int64_t> abandon;
    for (auto it = pending.begin(); it != pending.end();) {
        Pending& p = *it->second;
        const double d = distanceOf(p.x, p.y);
        const int32_t state = p.state.load(std::memory_order_acquire);
        if (d > unloadRadius && p.built == 0) {
            p.token.cancel();
            releaseUnbuilt(p, 0);
            ++stats.loadsCancelled;
            it = pending.erase(it);
            continue;
        }
        if (d > unloadRadius) {
            abandon.push_back(it->first);
        } else if (state == kParsed) {
            ready.emplace_back(d, it->first);
        } else if (state == kFailed) {
            KE_LOG(World, Warning, "Cell streaming: cell %d,%d could not be read or parsed", p.x, p.y);
            failed[it->first] = true;
            ++stats.cellsFailed;
            it = pending.erase(it);
            continue;
        }
        ++it;
    }
    for (int64_t key : abandon)
        abandonCell(world, key);

    // Build within the budget; at least one slice per frame when one is ready.
    std::sort(ready.begin(), ready.end());
    bool workDone = false;
    bool freshWaited = false;
    for (const auto& [d, key] : ready) {
        if (workDone && budgetSpent())
            break;
        const auto found = pending.find(key);
        if (found == pending.end())
            continue;
        const std::shared_ptr<Pending> held = found->second;
        Pending& p = *held;
        if (p.built == 0 && hooks.bodiesFit) {
            if (freshWaited)
                continue;
            const uint32_t bodies = manifest.list[index.at(key)].bodies;
            bool anyBuilding = false;
            for (const auto& [k, other] : pending)
                anyBuilding = anyBuilding || other->built > 0;
            if (bodies > 0 && !hooks.bodiesFit(bodies) && (!loaded.empty() || anyBuilding)) {
                ++stats.physicsWaits;
                if (waitLogAllowed())
                    KE_LOG(World, Warning,
                           "Cell streaming: cell %d,%d (%u bodies) waits, the physics world has no room for "
                           "it yet",
                           p.x, p.y, bodies);
                freshWaited = true;
                continue;
            }
        }
        bool cellFailed = false;
        while (p.built < p.slices.size()) {
            if (workDone && budgetSpent())
                break;
            workDone = true;
            if (!buildSlice(world, key, p)) {
                pending.erase(key);
                cellFailed = true;
                break;
            }
        }
        if (cellFailed)
            continue;
        if (p.built > 0 && p.built == p.slices.size()) {
            loaded[key] = p.root;
            ++stats.cellsBuilt;
            pending.erase(key);
            if (hooks.onCellBuilt)
                hooks.onCellBuilt(p.root, p.entities);
        }
    }

    // Unload beyond the unload radius.
    std::vector<int64_t> unload;
    for (const auto& [key, root] : loaded) {
        const CellManifest::Cell& cell = manifest.list[index.at(key)];
        if (distanceOf(cell.x, cell.y) > unloadRadius)
            unload.push_back(key);
    }
    for (int64_t key : unload)
        unloadCell(world, key);

    stats.loadedCells = loaded.size();
    stats.readingCells = stats.parsedCells = stats.buildingCells = 0;
    for (const auto& [key, p] : pending) {
        if (p->built > 0)
            ++stats.buildingCells;
        else if (p->state.load(std::memory_order_acquire) == kParsed)
            ++stats.parsedCells;
        else
            ++stats.readingCells;
    }
}

void CellStreamer::unloadCell(KestrixWorld& world, int64_t key)
{
    const auto it = loaded.find(key);
    if (it == loaded.end())
        return;
    const entt::entity root = it->second;
    loaded.erase(it);
    if (!world.registry.valid(root))
        return;
    if (hooks.onCellUnloading)
        hooks.onCellUnloading(root);
    world.destroyEntity(root);
    ++stats.cellsUnloaded;
}

void CellStreamer::abandonCell(KestrixWorld& world, int64_t key)
{
    const auto it = pending.find(key);
    if (it == pending.end())
        return;
    const std::shared_ptr<Pending> p = it->second;
    pending.erase(it);
    p->token.cancel();
    releaseUnbuilt(*p, p->built);
    if (p->built > 0 && world.registry.valid(p->root)) {
        if (hooks.onCellUnloading)
            hooks.onCellUnloading(p->root);
        world.destroyEntity(p->root);
        ++stats.cellsAbandoned;
    }
}

void CellStreamer::clear(KestrixWorld& world)
{
    std::vector<int64_t> keys;
    for (const auto& [key, root] : loaded)
        keys.push_back(key);
    for (int64_t key : keys)
        unloadCell(world, key);
    keys.clear();
    for (const auto& [key, p] : pending) {
        if (p->built > 0)
            keys.push_back(key);
    }
    for (int64_t key : keys)
        abandonCell(world, key);
    reset();
}

bool CellStreamer::isLoaded(int32_t x, int32_t y) const
{
    return loaded.count(cellKey(x, y)) > 0;
}

bool CellStreamer::isBuilding(int32_t x, int32_t y) const
{
    const auto it = pending.find(cellKey(x, y));
    return it != pending.end() && it->second->built > 0;
}

bool CellStreamer::keepsIds(entt::entity root) const
{
    for (const auto& [key, p] : pending) {
        if (p->built > 0 && p->root == root)
            return p->keepsIds;
    }
    return false;
}

bool CellStreamer::isSettled(const glm::dvec3& position, double radius) const
{
    if (manifest.list.empty() || !(manifest.cellSize > 0.0f))
        return true;
    bool settled = true;
    forCellsNear(position, radius, [&](int32_t x, int32_t y) {
        if (!settled || !(manifest.distanceTo(position, x, y) <= radius))
            return;
        const int64_t key = cellKey(x, y);
        if (!loaded.count(key) && !failed.count(key))
            settled = false;
    });
    return settled;
}

bool CellStreamer::holdsAt(const glm::dvec3& position) const
{
    if (manifest.list.empty() || !(manifest.cellSize > 0.0f))
        return false;
    const int64_t key = cellKey(CellManifest::cellIndex(position.x, manifest.cellSize),
                                CellManifest::cellIndex(position.z, manifest.cellSize));
    return index.count(key) && !loaded.count(key) && !failed.count(key);
}

size_t CellStreamer::dropSkippedRecords(json& slice, const std::function<bool(const KE::UUID&)>& skip)
{
    if (!slice.is_object() || !slice.contains("entities") || !slice["entities"].is_array())
        return 0;
    json& records = slice["entities"];
    std::unordered_set<KE::UUID> dropped;
    for (const json& r : records) {
        KE::UUID id;
        if (r.is_object() && r.contains("uuid") && uuidOf(r["uuid"], id) && skip(id))
            dropped.insert(id);
    }
    if (dropped.empty())
        return 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (const json& r : records) {
            KE::UUID id;
            KE::UUID parent;
            if (!r.is_object() || !r.contains("uuid") || !uuidOf(r["uuid"], id) || dropped.count(id))
                continue;
            if (r.contains("parent") && uuidOf(r["parent"], parent) && dropped.count(parent)) {
                dropped.insert(id);
                grew = true;
            }
        }
    }
    json kept = json::array();
    size_t count = 0;
    for (json& r : records) {
        KE::UUID id;
        if (r.is_object() && r.contains("uuid") && uuidOf(r["uuid"], id) && dropped.count(id)) {
            ++count;
            continue;
        }
        if (r.is_object() && r.contains("children") && r["children"].is_array()) {
            json children = json::array();
            for (json& c : r["children"]) {
                KE::UUID child;
                if (!(uuidOf(c, child) && dropped.count(child)))
                    children.push_back(std::move(c));
            }
            r["children"] = std::move(children);
        }
        kept.push_back(std::move(r));
    }
    records = std::move(kept);
    return count;
}

} // namespace KE
