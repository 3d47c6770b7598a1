// Baking a nav mesh: Recast voxelises the triangle soup and builds polygons,
// Detour turns them into one tile with a query object. Geometry and settings
// come from scene files, so every count, index and number is checked before
// anything reaches Recast, whose integer arithmetic assumes sane input.

#include "KestrixScene/NavigationSystem.h"

#include "KestrixScene/Components/NavComponents.h"

#include "Diagnostics/Log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr long long kCellBudget = 16777216;
constexpr int kVertsPerPoly = 6;
constexpr int kQueryNodes = 2048;

template <typename T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// A setting converted to whole cells; false when the quotient is not a
// finite number that an int holds with room to spare.
bool toCells(double value, int& out)
{
    if (!std::isfinite(value) || value < -1e9 || value > 1e9)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool usableSettings(const NavMeshComponent& c, rcConfig& cfg)
{
    const float cs = c.cellSize;
    const float ch = c.cellHeight;
    const auto refuse = [](const char* name, double value) {
        KE_LOG(Nav, Error,
               "NavMesh bake failed: the setting %s (%g) is not usable — use a finite number in its range",
               name, value);
        return false;
    };
    if (!std::isfinite(cs) || cs <= 0.0f)
        return refuse("cellSize", cs);
    if (!std::isfinite(ch) || ch <= 0.0f)
        return refuse("cellHeight", ch);
    if (!std::isfinite(c.maxSlope))
        return refuse("maxSlope", c.maxSlope);
    if (!std::isfinite(c.maxSimplification))
        return refuse("maxSimplification", c.maxSimplification);
    if (!std::isfinite(c.detailSampleDist))
        return refuse("detailSampleDist", c.detailSampleDist);
    if (!std::isfinite(c.detailMaxError))
        return refuse("detailMaxError", c.detailMaxError);
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = c.maxSlope;
    if (!toCells(std::ceil(static_cast<double>(c.walkableHeight) / ch), cfg.walkableHeight))
        return refuse("walkableHeight", c.walkableHeight);
    if (!toCells(std::floor(static_cast<double>(c.walkableClimb) / ch), cfg.walkableClimb))
        return refuse("walkableClimb", c.walkableClimb);
    if (!toCells(std::ceil(static_cast<double>(c.walkableRadius) / cs), cfg.walkableRadius))
        return refuse("walkableRadius", c.walkableRadius);
    if (!toCells(std::trunc(static_cast<double>(c.maxEdgeLen) / cs), cfg.maxEdgeLen))
        return refuse("maxEdgeLen", c.maxEdgeLen);
    if (!toCells(std::trunc(static_cast<double>(c.minRegionArea)), cfg.minRegionArea))
        return refuse("minRegionArea", c.minRegionArea);
    if (!toCells(std::trunc(static_cast<double>(c.mergeRegionArea)), cfg.mergeRegionArea))
        return refuse("mergeRegionArea", c.mergeRegionArea);
    cfg.maxSimplificationError = c.maxSimplification;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = c.detailSampleDist < 0.9f ? 0.0f : cs * c.detailSampleDist;
    cfg.detailSampleMaxError = ch * c.detailMaxError;
    cfg.tileSize = 0;
    cfg.borderSize = 0;
    return true;
}

// Every coordinate finite and every index naming a vertex of the list.
bool usableGeometry(const NavMeshGeometry& g)
{
    for (size_t i = 0; i < g.verts.size(); ++i) {
        if (!std::isfinite(g.verts[i])) {
            KE_LOG(
                Nav, Error,
                "NavMesh bake failed: malformed geometry — vertex %zu has a coordinate that is not a finite "
                "number",
                i / 3);
            return false;
        }
    }
    const size_t vertexCount = g.verts.size() / 3;
    if (vertexCount > static_cast<size_t>(INT_MAX) || g.tris.size() / 3 > static_cast<size_t>(INT_MAX)) {
        KE_LOG(Nav, Error,
               "NavMesh bake failed: malformed geometry — %zu vertices and %zu triangles are too many",
               vertexCount, g.tris.size() / 3);
        return false;
    }
    for (size_t i = 0; i < g.tris.size(); ++i) {
        const int32_t index = g.tris[i];
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
            KE_LOG(
                Nav, Error,
                "NavMesh bake failed: malformed geometry — triangle %zu names vertex %d, but there are %zu "
                "vertices",
                i / 3, index, vertexCount);
            return false;
        }
    }
    return true;
}

bool bakeChecked(NavMeshComponent& c)
{
    const std::vector<float>& verts = c.geometry.verts;
    const std::vector<int32_t>& tris = c.geometry.tris;
    if (verts.empty() || tris.empty()) {
        KE_LOG(Nav, Warning, "NavMesh bake skipped: no input geometry (%zu vert floats, %zu tri indices)",
               verts.size(), tris.size());
        return false;
    }
    if (verts.size() % 3 != 0 || tris.size() % 3 != 0) {
        KE_LOG(Nav, Error,
               "NavMesh bake failed: malformed geometry — %zu vert floats and %zu tri indices are not both "
               "multiples of 3",
               verts.size(), tris.size());
        return false;
    }
    if (!usableGeometry(c.geometry))
        return false;
    rcConfig cfg{};
    if (!usableSettings(c, cfg))
        return false;
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);

    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    const float minHeight = c.walkableHeight + 2.0f * c.cellHeight;
    if (cfg.bmax[1] - cfg.bmin[1] < minHeight)
        cfg.bmax[1] = cfg.bmin[1] + minHeight;
    // The grid in doubles first: a tiny cell over a wide area would overflow
    // Recast's int arithmetic.
    const double gridW = std::floor((static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs + 0.5);
    const double gridH = std::floor((static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs + 0.5);
    if (!std::isfinite(gridW * gridH) || gridW * gridH > static_cast<double>(kCellBudget)) {
        const int shownW = static_cast<int>(std::min(gridW, static_cast<double>(INT_MAX)));
        const int shownH = static_cast<int>(std::min(gridH, static_cast<double>(INT_MAX)));
        KE_LOG(
            Nav, Error,
            "NavMesh bake refused: a %dx%d cell grid at cellSize %.3f is beyond the %lld-cell budget — raise "
            "Cell Size or bake a smaller area",
            shownW, shownH, static_cast<double>(cfg.cs), kCellBudget);
        return false;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx;
    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        KE_LOG(Nav, Error,
               "NavMesh bake failed: heightfield allocation (%dx%d cells at cellSize %.3f) — the bounds may "
               "be too "
               "large for the cell size",
               cfg.width, cfg.height, static_cast<double>(cfg.cs));
        return false;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
    rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact)) {
        KE_LOG(Nav, Error, "NavMesh bake failed: rcBuildCompactHeightfield");
        return false;
    }
    solid.reset();
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact);
    rcBuildDistanceField(&ctx, *compact);
    rcBuildRegions(&ctx, *compact, 0, cfg.minRegionArea, cfg.mergeRegionArea);

    ContourSet contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours,
                                      RC_CONTOUR_TESS_WALL_EDGES)) {
        KE_LOG(Nav, Error, "NavMesh bake failed: rcBuildContours");
        return false;
    }
    PolyMesh poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) {
        KE_LOG(Nav, Error, "NavMesh bake failed: rcBuildPolyMesh");
        return false;
    }
    if (poly->npolys == 0)
        KE_LOG(Nav, Warning,
               "NavMesh bake produced 0 polygons from %d triangle(s) — check maxSlope (%.1f deg), "
               "walkableRadius "
               "(%.2f) and walkableHeight (%.2f) against the geometry",
               nt, static_cast<double>(c.maxSlope), static_cast<double>(c.walkableRadius),
               static_cast<double>(c.walkableHeight));
    // Without detail sampling Detour triangulates the polygons itself: the
    // Recast detail pass crashes when given a sample distance of zero.
    PolyMeshDetail detail;
    if (cfg.detailSampleDist > 0.0f) {
        detail.reset(rcAllocPolyMeshDetail());
        if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *compact, cfg.detailSampleDist,
                                              cfg.detailSampleMaxError, *detail)) {
            KE_LOG(Nav, Error, "NavMesh bake failed: rcBuildPolyMeshDetail");
            return false;
        }
    }
    compact.reset();
    contours.reset();

    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = 1;
    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    if (detail) {
        params.detailMeshes = detail->meshes;
        params.detailVerts = detail->verts;
        params.detailVertsCount = detail->nverts;
        params.detailTris = detail->tris;
        params.detailTriCount = detail->ntris;
    }
    params.walkableHeight = c.walkableHeight;
    params.walkableRadius = c.walkableRadius;
    params.walkableClimb = c.walkableClimb;
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        KE_LOG(Nav, Error,
               "NavMesh bake failed: dtCreateNavMeshData (%d polys, %d verts) — the mesh most likely exceeds "
               "Detour's per-tile limits",
               poly->npolys, poly->nverts);
        return false;
    }
    const int polyCount = poly->npolys;
    poly.reset();
    detail.reset();

    std::shared_ptr<dtNavMesh> mesh(dtAllocNavMesh(), dtFreeNavMesh);
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        if (!mesh || !mesh->getTileAt(0, 0, 0))
            dtFree(data);
        KE_LOG(Nav, Error, "NavMesh bake failed: dtNavMesh::init (%d bytes of nav data)", dataSize);
        return false;
    }
    c.navMesh = mesh;
    std::shared_ptr<dtNavMeshQuery> query(dtAllocNavMeshQuery(), dtFreeNavMeshQuery);
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
        KE_LOG(Nav, Error, "NavMesh bake failed: dtNavMeshQuery::init");
        return false;
    }
    c.navQuery = query;
    KE_LOG(Nav, Info,
           "NavMesh baked: %d polygon(s) from %d input triangle(s), %d bytes of nav data, grid %dx%d",
           polyCount, nt, dataSize, cfg.width, cfg.height);
    return true;
}

} // namespace

bool NavigationSystem::bake(NavMeshComponent& navMesh)
{
    navMesh.navQuery.reset();
    navMesh.navMesh.reset();
    navMesh.bakePending = false;
    KE::Log::ScopeTimer timer(KE::Log::Cat::Nav, KE::LogLevel::Warning, 250.0, __FILE__, __LINE__, __func__,
                              "NavMesh bake");
    return bakeChecked(navMesh);
}
