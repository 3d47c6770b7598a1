#include "TransformScan.h"

#include "JobSystem/ParallelFor.h"

#include <algorithm>
#include <atomic>

namespace KE::detail {

namespace {

std::atomic<size_t> g_parallelScanMinimum{8192};

// Positions [begin, end) of the storage, from the last to the first.
void scanRange(entt::storage<TransformComponent>& transforms, size_t begin, size_t end, bool compareCache,
               std::vector<entt::entity>& out)
{
    const entt::entity* entities = transforms.data();
    for (size_t pos = end; pos > begin; --pos) {
        TransformComponent& t = transforms.element_at(pos - 1);
        if (transformChanged(t, compareCache)) {
            t.dirty = true;
            out.push_back(entities[pos - 1]);
        }
    }
}

} // namespace

void scanDirtyTransforms(entt::storage<TransformComponent>& transforms, bool compareCache,
                         TransformScanBuffers& buffers, std::vector<entt::entity>& out)
{
    out.clear();
    const size_t count = transforms.size();
    if (count < parallelScanMinimum()) {
        scanRange(transforms, 0, count, compareCache, out);
        return;
    }
    const size_t blockCount = (count + kTransformScanBlock - 1) / kTransformScanBlock;
    if (buffers.blocks.size() < blockCount)
        buffers.blocks.resize(blockCount);
    parallel_for(
        blockCount,
        [&](size_t block) {
            std::vector<entt::entity>& list = buffers.blocks[block];
            list.clear();
            const size_t begin = block * kTransformScanBlock;
            scanRange(transforms, begin, std::min(count, begin + kTransformScanBlock), compareCache, list);
        },
        "TransformScan", 1);
    for (size_t block = blockCount; block > 0; --block) {
        const std::vector<entt::entity>& list = buffers.blocks[block - 1];
        out.insert(out.end(), list.begin(), list.end());
    }
}

size_t parallelScanMinimum()
{
    return g_parallelScanMinimum.load(std::memory_order_relaxed);
}

void setParallelScanMinimum(size_t count)
{
    g_parallelScanMinimum.store(count, std::memory_order_relaxed);
}

} // namespace KE::detail
