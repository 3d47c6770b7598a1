// Transform propagation over 100,000 entities in hierarchies (1,000 trees of
// 100: a top entity, 9 children, 90 grandchildren): the full walk, the
// incremental path with 1 % of the transforms changed per frame, and the
// unchanged-world scan, each with the dirty scan serial (arg 0) and on the
// pool (arg 1). The limit is a bare loop that multiplies the same matrices in
// the same parent-first order from flat arrays.
//
// Parallel speed-up = serial time / parallel time of the same benchmark;
// walk overhead = full walk time / bare loop time.

#include "TransformScan.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/TransformHierarchy.h"

#include "Diagnostics/Log.h"

#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kTrees = 1000;
constexpr int kChildren = 9;
constexpr int kGrandchildren = 10; // per child
constexpr int kEntities = kTrees * (1 + kChildren + kChildren * kGrandchildren);
constexpr int kChangedPerFrame = kEntities / 100;

struct Scene {
    Scene()
    {
        KE::Log::setConsoleEnabled(false);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> value(-50.0f, 50.0f);
        const auto placed = [&](entt::entity parent) {
            const entt::entity e = world.createEntity("E");
            if (parent != entt::null)
                world.reparentEntity(e, parent);
            TransformComponent& t = world.registry.emplace<TransformComponent>(e);
            t.position = {value(rng), value(rng), value(rng)};
            t.rotation = {value(rng), value(rng) * 3, value(rng)};
            entities.push_back(e);
            return e;
        };
        for (int tree = 0; tree < kTrees; ++tree) {
            const entt::entity top = placed(entt::null);
            for (int c = 0; c < kChildren; ++c) {
                const entt::entity child = placed(top);
                for (int g = 0; g < kGrandchildren; ++g)
                    placed(child);
            }
        }
        KE::propagateTransformsFull(world);
    }
    KestrixWorld world;
    std::vector<entt::entity> entities; // parents before their children
};

Scene& scene()
{
    static Scene instance;
    return instance;
}

void setParallel(benchmark::State& state)
{
    KE::detail::setParallelScanMinimum(state.range(0) != 0 ? 8192 : SIZE_MAX);
}

void BM_PropagateFullWalk(benchmark::State& state)
{
    KestrixWorld& world = scene().world;
    for (auto _ : state)
        KE::propagateTransformsFull(world);
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PropagateFullWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame: 1 % of the transforms get a new position (half of the writers
// forget the dirty flag), then one propagation.
void BM_PropagateIncremental1Percent(benchmark::State& state)
{
    setParallel(state);
    Scene& s = scene();
    KE::propagateTransformsFull(s.world);
    std::mt19937 rng(11);
    uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kChangedPerFrame; ++i) {
            TransformComponent& t = s.world.registry.get<TransformComponent>(s.entities[rng() % kEntities]);
            t.position.x += 0.25f;
            t.dirty = (i & 1) == 0;
        }
        state.ResumeTiming();
        KE::propagateTransforms(s.world);
        written += KE::lastPropagateStats(s.world).recomputed;
    }
    state.counters["written"] = static_cast<double>(written) / static_cast<double>(state.iterations());
    state.counters["fullWalk"] = KE::lastPropagateStats(s.world).fullWalk ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * kEntities);
    KE::detail::setParallelScanMinimum(8192);
}
BENCHMARK(BM_PropagateIncremental1Percent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Nothing changed: the cost of one scan.
void BM_PropagateUnchanged(benchmark::State& state)
{
    setParallel(state);
    KestrixWorld& world = scene().world;
    KE::propagateTransformsFull(world);
    for (auto _ : state)
        KE::propagateTransforms(world);
    state.SetItemsProcessed(state.iterations() * kEntities);
    KE::detail::setParallelScanMinimum(8192);
}
BENCHMARK(BM_PropagateUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The limit: the same matrix products from flat arrays, parents first.
void BM_BareMatrixLoop(benchmark::State& state)
{
    Scene& s = scene();
    const size_t n = s.entities.size();
    std::vector<glm::mat4> local(n), world(n + 1, glm::mat4(1.0f));
    std::vector<uint32_t> parent(n); // index into `world`; n = identity
    std::unordered_map<entt::entity, uint32_t> indexOf;
    for (size_t i = 0; i < n; ++i)
        indexOf[s.entities[i]] = static_cast<uint32_t>(i);
    for (size_t i = 0; i < n; ++i) {
        const entt::entity e = s.entities[i];
        local[i] = KE::localMatrix(s.world.registry.get<TransformComponent>(e));
        const auto found = indexOf.find(s.world.registry.get<HierarchyComponent>(e).parent);
        parent[i] = found == indexOf.end() ? static_cast<uint32_t>(n) : found->second;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            world[i] = world[parent[i]] * local[i];
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_BareMatrixLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
