#pragma once
// CellStreamer: loads, builds and unloads the cells of a split scene around a
// set of anchors, for one world. Cell files are read and parsed on the job
// pool; the main thread builds the parsed documents into entities in slices,
// nearest cell first, within a per-frame time budget; cells beyond the unload
// radius are destroyed. Scripts, physics, assets and saved state are the
// owner's business, reached through the hooks.
//
// Every member runs on the main thread; only the load job and the release of
// parsed documents run on pool workers.

#include "KestrixScene/CellManifest.h"

#include "JobSystem/CancelToken.h"
#include "Platform/UUID.h"

#include <nlohmann/json.hpp>

#include <entt/entity.hpp>

#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KestrixWorld;

namespace KE {

class CellStreamer {
public:
    // Fills the vector with the whole file; runs on a pool worker.
    using Reader = std::function<bool(std::vector<uint8_t>&)>;
    // Makes a reader for a cell file path; an empty reader: no such file.
    using Opener = std::function<Reader(const std::string&)>;

    struct Hooks {
        std::function<void(entt::entity root, const std::vector<entt::entity>& slice)> onSliceBuilt;
        std::function<void(entt::entity root, const std::vector<entt::entity>& entities)> onCellBuilt;
        std::function<void(entt::entity root)> onCellUnloading;
        std::function<bool(uint32_t bodies)> bodiesFit;
        std::function<bool(const KE::UUID& uuid)> skipRecord; // true drops the record
    };

    // A cell being read, parsed or built; shared with its load job.
    struct Pending {
        int32_t x = 0;
        int32_t y = 0;
        CancelToken token;
        std::atomic<int32_t> state{0}; // 0 Reading, 1 Parsed, 2 Failed
        bool keepsIds = false;
        std::vector<nlohmann::json> slices;
        size_t built = 0;
        entt::entity root = entt::null;
        std::vector<entt::entity> entities;
    };

    struct Stats {
        uint64_t loadedCells = 0;
        uint64_t readingCells = 0;
        uint64_t parsedCells = 0;
        uint64_t buildingCells = 0;
        uint64_t cellsBuilt = 0;
        uint64_t cellsUnloaded = 0;
        uint64_t cellsFailed = 0;
        uint64_t loadsCancelled = 0;
        uint64_t cellsAbandoned = 0;
        uint64_t slicesBuilt = 0;
        uint64_t largestSlice = 0;
        uint64_t anchors = 0;
        uint64_t freshIds = 0;
        uint64_t physicsWaits = 0;
        uint64_t recordsDropped = 0;
    };

    static constexpr int32_t kReading = 0;
    static constexpr int32_t kParsed = 1;
    static constexpr int32_t kFailed = 2;

    CellStreamer() = default;
    ~CellStreamer();
    CellStreamer(const CellStreamer&) = delete;
    CellStreamer& operator=(const CellStreamer&) = delete;

    // Starts over with the manifest. A manifest folder that is absolute or has
    // a ".." segment is refused (logged): the streamer stays empty.
    void begin(const CellManifest& manifest, Opener opener, Hooks hooks);
    void update(KestrixWorld& world, const std::vector<CellAnchor>& anchors, double budgetMs);
    void update(KestrixWorld& world, const glm::dvec3& position, const glm::vec3& velocity, double budgetMs);
    void unloadCell(KestrixWorld& world, int64_t key);
    void abandonCell(KestrixWorld& world, int64_t key);
    void clear(KestrixWorld& world);
    void reset();

    bool isLoaded(int32_t x, int32_t y) const;
    bool isBuilding(int32_t x, int32_t y) const;
    bool keepsIds(entt::entity root) const;
    // Every cell within radius of the position is loaded or given up on.
    bool isSettled(const glm::dvec3& position, double radius) const;
    // The cell under the position exists and is still missing.
    bool holdsAt(const glm::dvec3& position) const;

    static int64_t cellKey(int32_t x, int32_t y);
    // Drops the records `skip` names, with their descendants, from a slice's
    // "entities"; returns how many went.
    static size_t dropSkippedRecords(nlohmann::json& slice, const std::function<bool(const KE::UUID&)>& skip);

    size_t sliceEntities = 128;
    CellManifest manifest;
    Opener opener;
    Hooks hooks;
    std::unordered_map<int64_t, size_t> index;
    std::unordered_map<int64_t, entt::entity> loaded;
    std::unordered_map<int64_t, std::shared_ptr<Pending>> pending;
    std::unordered_map<int64_t, bool> failed;
    Stats stats;

private:
    // Calls visit(x, y) for every manifest cell that may lie within `reach`
    // metres of the point: the square of cells around it, or the manifest's
    // list when that square would be larger.
    template <typename Visit>
    void forCellsNear(const glm::dvec3& point, double reach, Visit&& visit) const;
    void startLoad(int64_t key, int32_t x, int32_t y, double distance);
    void releaseUnbuilt(Pending& p, size_t from);
    // Builds one slice; false when the cell failed on its first slice.
    bool buildSlice(KestrixWorld& world, int64_t key, Pending& p);
};

} // namespace KE
