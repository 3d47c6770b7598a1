// Entity registry costs: view walks over a million entities (every entity
// with every component, and a third component on one entity in ten), and the
// rates of create, emplace and destroy.

#include <entt/entt.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int64_t kEntities = 1'000'000;

struct Position {
    float x = 0, y = 0, z = 0;
};
struct Velocity {
    float x = 1, y = 1, z = 1;
};
struct Mass {
    float value = 2;
};

// kEntities entities with Position and Velocity; every `massEvery`-th one with Mass too.
void populate(entt::registry& registry, int massEvery)
{
    for (int64_t i = 0; i < kEntities; ++i) {
        const entt::entity e = registry.create();
        registry.emplace<Position>(e);
        registry.emplace<Velocity>(e);
        if (i % massEvery == 0)
            registry.emplace<Mass>(e);
    }
}

void BM_ViewTwoComponents(benchmark::State& state)
{
    entt::registry registry;
    populate(registry, 1);
    for (auto _ : state) {
        registry.view<Position, Velocity>().each([](Position& p, const Velocity& v) {
            p.x += v.x;
            p.y += v.y;
            p.z += v.z;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_ViewTwoComponents)->Unit(benchmark::kMillisecond);

void viewThree(benchmark::State& state, int massEvery)
{
    entt::registry registry;
    populate(registry, massEvery);
    for (auto _ : state) {
        registry.view<Position, Velocity, Mass>().each([](Position& p, const Velocity& v, const Mass& m) {
            p.x += v.x * m.value;
            p.y += v.y * m.value;
            p.z += v.z * m.value;
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kEntities / massEvery));
}

void BM_ViewThreeComponents(benchmark::State& state)
{
    viewThree(state, 1);
}
BENCHMARK(BM_ViewThreeComponents)->Unit(benchmark::kMillisecond);

// Mass on 10%: the Mass storage leads and the walk touches only those.
void BM_ViewThreeComponentsSparse(benchmark::State& state)
{
    viewThree(state, 10);
}
BENCHMARK(BM_ViewThreeComponentsSparse)->Unit(benchmark::kMillisecond);

// The same walk as a range of entities with get.
void BM_ViewTwoComponentsRangeFor(benchmark::State& state)
{
    entt::registry registry;
    populate(registry, 1);
    for (auto _ : state) {
        auto view = registry.view<Position, Velocity>();
        for (const entt::entity e : view) {
            auto [p, v] = view.get<Position, Velocity>(e);
            p.x += v.x;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_ViewTwoComponentsRangeFor)->Unit(benchmark::kMillisecond);

// Create kEntities entities with two components each, then destroy them all
// (the registry keeps its capacity from round to round, as a scene does).
void BM_CreateEmplaceDestroy(benchmark::State& state)
{
    entt::registry registry;
    std::vector<entt::entity> made(kEntities);
    for (auto _ : state) {
        for (entt::entity& e : made) {
            e = registry.create();
            registry.emplace<Position>(e);
            registry.emplace<Velocity>(e);
        }
        for (const entt::entity e : made)
            registry.destroy(e);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CreateEmplaceDestroy)->Unit(benchmark::kMillisecond);

void BM_Create(benchmark::State& state)
{
    for (auto _ : state) {
        entt::registry registry;
        for (int64_t i = 0; i < kEntities; ++i)
            benchmark::DoNotOptimize(registry.create());
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);

void BM_Emplace(benchmark::State& state)
{
    entt::registry registry;
    std::vector<entt::entity> made(kEntities);
    for (entt::entity& e : made)
        e = registry.create();
    for (auto _ : state) {
        for (const entt::entity e : made)
            registry.emplace<Position>(e);
        state.PauseTiming();
        registry.clear<Position>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_Emplace)->Unit(benchmark::kMillisecond);

void BM_Destroy(benchmark::State& state)
{
    entt::registry registry;
    std::vector<entt::entity> made(kEntities);
    for (auto _ : state) {
        state.PauseTiming();
        for (entt::entity& e : made) {
            e = registry.create();
            registry.emplace<Position>(e);
            registry.emplace<Velocity>(e);
        }
        state.ResumeTiming();
        for (const entt::entity e : made)
            registry.destroy(e);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_Destroy)->Unit(benchmark::kMillisecond);

} // namespace
