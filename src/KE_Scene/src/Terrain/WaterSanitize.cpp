// The repair of a landscape's water after it was read from a file: every
// value that the water systems index or divide by is brought into range here.

#include "KestrixScene/Terrain/WaterCells.h"

#include "KestrixScene/Components/TerrainComponents.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace KE::water {

namespace {

constexpr uint32_t kDefaultRes = 256;
constexpr uint32_t kMaxRes = 4096;
constexpr size_t kMaxPolygonPoints = 65536;

void clampOr(float& value, float lo, float hi, float fallback)
{
    value = std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

bool finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A patch fits when it lies inside a height grid of the terrain's resolution
// and holds one finite value per vertex of its rectangle.
bool patchFits(const GroundPatch& p, uint32_t resolution)
{
    if (resolution == 0 || p.res != resolution || p.x < 0 || p.y < 0 || p.w <= 0 || p.h <= 0)
        return false;
    if (static_cast<int64_t>(p.x) + p.w > p.res || static_cast<int64_t>(p.y) + p.h > p.res)
        return false;
    if (static_cast<uint64_t>(p.w) * static_cast<uint64_t>(p.h) != p.delta.size())
        return false;
    return std::all_of(p.delta.begin(), p.delta.end(), [](float d) { return std::isfinite(d); });
}

void repairBody(Body& b, uint32_t resolution)
{
    const bool lake = !b.sourceSpline.isNull();
    const bool polygonFinite = std::all_of(b.polygon.begin(), b.polygon.end(), [](const glm::vec2& p) {
        return std::isfinite(p.x) && std::isfinite(p.y);
    });
    if (!lake || b.polygon.size() > kMaxPolygonPoints || !polygonFinite)
        b.polygon.clear();
    if (!lake || !std::isfinite(b.lakeDepth) || !std::isfinite(b.lakeBank) || b.lakeDepth < 0.0f ||
        b.lakeBank < 0.0f) {
        b.hasLakeBed = false;
        b.lakeDepth = 0.0f;
        b.lakeBank = 0.0f;
        b.lakeGround = {};
    }
    if (!patchFits(b.lakeGround, resolution))
        b.lakeGround = {};
    if (!patchFits(b.brushGround, resolution))
        b.brushGround = {};
    b.fingerprint = 0;

    clampOr(b.physics.density, 1.0f, 20000.0f, 1000.0f);
    clampOr(b.physics.linearDrag, 0.0f, 10.0f, 0.5f);
    clampOr(b.physics.angularDrag, 0.0f, 10.0f, 0.05f);
    clampOr(b.physics.flow.x, -50.0f, 50.0f, 0.0f);
    clampOr(b.physics.flow.y, -50.0f, 50.0f, 0.0f);
    clampOr(b.physics.splash, 0.0f, 4.0f, 1.0f);
    const UnderwaterFogParams fogDefaults;
    if (!finite(b.fog.shallowColor))
        b.fog.shallowColor = fogDefaults.shallowColor;
    if (!finite(b.fog.deepColor))
        b.fog.deepColor = fogDefaults.deepColor;
    clampOr(b.fog.density, 0.0f, 5.0f, 0.45f);
    clampOr(b.fog.falloff, 0.1f, 8.0f, 1.0f);
    clampOr(b.caustics.intensity, 0.0f, 4.0f, 0.55f);
    clampOr(b.caustics.scale, 0.1f, 8.0f, 1.0f);
    clampOr(b.caustics.speed, 0.0f, 4.0f, 1.0f);
    clampOr(b.caustics.depth, 0.5f, 200.0f, 10.0f);
    clampOr(b.tessellation.height, 0.0f, 2.0f, 0.6f);
    clampOr(b.tessellation.shoreWidth, 0.1f, 3.0f, 1.8f);
    clampOr(b.brushBed.maxDepth, 0.0f, 200.0f, 1.0f);
    clampOr(b.brushBed.slope, 0.01f, 2.0f, 0.25f);
    clampOr(b.brushBed.roughness, 0.0f, 1.0f, 0.0f);
}

} // namespace

void sanitize(TerrainComponent& terrain)
{
    Field& w = terrain.water;
    if (w.res == 0)
        w.res = kDefaultRes;
    w.res = std::min(w.res, kMaxRes);
    w.shoreOvershoot = std::isfinite(w.shoreOvershoot) ? std::clamp(w.shoreOvershoot, 0.0f, 10.0f) : 0.05f;

    std::unordered_set<uint16_t> ids;
    std::vector<Body> kept;
    kept.reserve(w.bodies.size());
    for (Body& b : w.bodies) {
        if (b.id == 0 || !std::isfinite(b.level) || !ids.insert(b.id).second)
            continue;
        repairBody(b, terrain.resolution);
        kept.push_back(std::move(b));
    }
    w.bodies = std::move(kept);

    if (w.nextId == 0)
        w.nextId = 1;
    for (const Body& b : w.bodies)
        if (w.nextId <= b.id)
            w.nextId = b.id == 65535 ? 1 : static_cast<uint16_t>(b.id + 1);

    const size_t cells = static_cast<size_t>(w.res) * w.res;
    bool cellsValid = w.coverage.size() == cells && w.bodyIds.size() == cells;
    if (cellsValid) {
        bool anyWater = false;
        for (size_t i = 0; i < cells; ++i) {
            if (w.coverage[i] == 0 || ids.count(w.bodyIds[i]) == 0 || w.bodyIds[i] == 0) {
                w.coverage[i] = 0;
                w.bodyIds[i] = 0;
            } else {
                anyWater = true;
            }
        }
        cellsValid = anyWater;
    }
    if (!cellsValid) {
        w.coverage.clear();
        w.bodyIds.clear();
    }

    const bool sized = std::isfinite(terrain.sizeX) && std::isfinite(terrain.sizeZ) && terrain.sizeX > 0.0f &&
                       terrain.sizeZ > 0.0f;
    if ((!w.bodies.empty() || cellsValid) && sized) {
        w.dirtyRect = {-terrain.sizeX / 2.0f, -terrain.sizeZ / 2.0f, terrain.sizeX / 2.0f,
                       terrain.sizeZ / 2.0f};
        w.dirty = true;
        ++w.revision;
    }
}

} // namespace KE::water
