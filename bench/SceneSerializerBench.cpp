// Scene files of 100,000 entities, each with a transform and a mesh: saving
// and loading them as JSON text and as CBOR.

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSceneEntities = 100'000;

// Entities in groups of ten under a parent each, as levels tend to be.
void populate(KestrixWorld& world)
{
    entt::entity group = entt::null;
    for (int i = 0; i < kSceneEntities; ++i) {
        const entt::entity e = world.createEntity("Entity " + std::to_string(i));
        if (i % 10 == 0)
            group = e;
        else
            world.reparentEntity(e, group);
        TransformComponent t;
        t.position = {static_cast<float>(i) * 0.37f, 1.25f, static_cast<float>(i % 100) * -2.1f};
        t.rotation = {0.0f, static_cast<float>(i % 360), 0.0f};
        world.registry.emplace<TransformComponent>(e, t);
        world.registry.emplace<MeshComponent>(e, MeshComponent{{0x1234, static_cast<uint64_t>(i % 50) + 1}});
    }
}

struct BenchScene {
    BenchScene()
    {
        KE::Log::setConsoleEnabled(false);
        folder = std::filesystem::temp_directory_path() / ("ke-scene-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        populate(world);
    }
    ~BenchScene() { std::filesystem::remove_all(folder); }
    std::filesystem::path file(KE::SerializeFormat format) const
    {
        return folder / (format == KE::SerializeFormat::Binary ? "bench.cbor.kescene" : "bench.json.kescene");
    }
    KestrixWorld world;
    std::filesystem::path folder;
};

BenchScene& scene()
{
    static BenchScene instance;
    return instance;
}

void saveScene(benchmark::State& state, KE::SerializeFormat format)
{
    BenchScene& s = scene();
    SceneSerializer serializer;
    for (auto _ : state)
        benchmark::DoNotOptimize(serializer.save(s.world, s.file(format), format));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(s.file(format)));
}

void loadScene(benchmark::State& state, KE::SerializeFormat format)
{
    BenchScene& s = scene();
    SceneSerializer serializer;
    serializer.save(s.world, s.file(format), format);
    KestrixWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        world.clear();
        state.ResumeTiming();
        if (!serializer.load(world, s.file(format), format))
            state.SkipWithError("the scene did not load");
    }
    const SceneSerializer::LoadTiming timing = SceneSerializer::lastLoadTiming();
    state.counters["parseMs"] = timing.parseMs;
    state.counters["buildMs"] = timing.buildMs;
}

void BM_SceneSaveJson(benchmark::State& state)
{
    saveScene(state, KE::SerializeFormat::JSON);
}
void BM_SceneSaveCbor(benchmark::State& state)
{
    saveScene(state, KE::SerializeFormat::Binary);
}
void BM_SceneLoadJson(benchmark::State& state)
{
    loadScene(state, KE::SerializeFormat::JSON);
}
void BM_SceneLoadCbor(benchmark::State& state)
{
    loadScene(state, KE::SerializeFormat::Binary);
}

BENCHMARK(BM_SceneSaveJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneSaveCbor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneLoadJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneLoadCbor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
