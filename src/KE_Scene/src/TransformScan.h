#pragma once
// The dirty scan of transform propagation: which transforms changed since
// their local matrix was last computed. Internal to the scene library; the
// benchmarks reach it to compare the serial and the parallel scan.

#include "KestrixScene/Components/CoreComponents.h"

#include <entt/entt.hpp>

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstring>
#include <vector>

namespace KE::detail {

// Storage elements per block of the parallel scan.
inline constexpr size_t kTransformScanBlock = 4096;

// Per-block lists, kept between calls so their memory is reused.
struct TransformScanBuffers {
    std::vector<std::vector<entt::entity>> blocks;
};

// True when the transform must be propagated: its `dirty` is set, or (with
// `compareCache`) its cache is not valid or any of position, rotation and
// scale differs bit for bit from the values the cache was made from.
inline bool transformChanged(const TransformComponent& t, bool compareCache)
{
    if (t.dirty)
        return true;
    if (!compareCache)
        return false;
    const auto sameBits = [](const glm::vec3& a, const glm::vec3& b) {
        return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0;
    };
    return !t.localCacheValid || !sameBits(t.position, t.cachedPosition) ||
           !sameBits(t.rotation, t.cachedRotation) || !sameBits(t.scale, t.cachedScale);
}

// Empties `out`, then appends the entity of every changed transform, walking
// the storage from its last element to its first, and sets `dirty` on each.
// From parallelScanMinimum() elements on, blocks of kTransformScanBlock run on
// the global pool ("TransformScan") and their lists are joined from the last
// block to the first, so `out` has the serial order either way.
void scanDirtyTransforms(entt::storage<TransformComponent>& transforms, bool compareCache,
                         TransformScanBuffers& buffers, std::vector<entt::entity>& out);

// 8192 unless changed; SIZE_MAX keeps every scan on the calling thread.
size_t parallelScanMinimum();
// For benchmarks and tests that compare the serial and the parallel scan.
void setParallelScanMinimum(size_t count);

} // namespace KE::detail
