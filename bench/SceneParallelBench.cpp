// Parsing a 100,000-entity scene document whole and in slices on pools of 1
// to 16 workers, as JSON text and as CBOR. The speed-up of the split parse is
// the plain parse's time over the split parse's.

#include "SceneSerializer/SceneJsonIO.h"
#include "SceneSerializer/SceneParallelParse.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEntities = 100'000;
constexpr size_t kSliceBytes = 1048576; // what every scene load uses

struct ParseInputs {
    ParseInputs()
    {
        KE::Log::setConsoleEnabled(false);
        KestrixWorld world;
        entt::entity group = entt::null;
        for (int i = 0; i < kEntities; ++i) {
            const entt::entity e = world.createEntity("Entity " + std::to_string(i));
            if (i % 10 == 0)
                group = e;
            else
                world.reparentEntity(e, group);
            TransformComponent t;
            t.position = {static_cast<float>(i) * 0.37f, 1.25f, static_cast<float>(i % 100) * -2.1f};
            t.rotation = {0.0f, static_cast<float>(i % 360), 0.0f};
            world.registry.emplace<TransformComponent>(e, t);
            world.registry.emplace<MeshComponent>(e,
                                                  MeshComponent{{0x1234, static_cast<uint64_t>(i % 50) + 1}});
        }
        SceneSerializer().saveToMemory(world, cbor);
        text = dumpSceneText(parseCborBytes(cbor.data(), cbor.data() + cbor.size()));
    }
    std::string text;
    std::vector<uint8_t> cbor;
};

ParseInputs& inputs()
{
    static ParseInputs instance;
    return instance;
}

// Loads free the parsed tree on a worker, so its destruction is not timed.
void freeUntimed(benchmark::State& state, nlohmann::json& result)
{
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    result = nlohmann::json();
    state.ResumeTiming();
}

// The single-threaded scans that find the elements.
void BM_SceneScanText(benchmark::State& state)
{
    const std::string& text = inputs().text;
    KE::SceneSplit::EntitiesLayout layout;
    for (auto _ : state)
        benchmark::DoNotOptimize(KE::SceneSplit::scanTextEntities(text, layout));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(inputs().text.size()));
}
BENCHMARK(BM_SceneScanText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneScanCbor(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = inputs().cbor;
    KE::SceneSplit::EntitiesLayout layout;
    for (auto _ : state)
        benchmark::DoNotOptimize(KE::SceneSplit::scanCborEntities(bytes, layout));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(inputs().cbor.size()));
}
BENCHMARK(BM_SceneScanCbor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneParseTextWhole(benchmark::State& state)
{
    const std::string& text = inputs().text;
    for (auto _ : state) {
        nlohmann::json result = parseJsonText(text.data(), text.data() + text.size());
        freeUntimed(state, result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SceneParseTextWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneParseTextSplit(benchmark::State& state)
{
    const std::string& text = inputs().text;
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    size_t slices = 0;
    for (auto _ : state) {
        nlohmann::json result = KE::SceneSplit::parseText(pool, text, kSliceBytes, &slices);
        freeUntimed(state, result);
    }
    state.counters["slices"] = static_cast<double>(slices);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SceneParseTextSplit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SceneParseCborWhole(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = inputs().cbor;
    for (auto _ : state) {
        nlohmann::json result = parseCborBytes(bytes.data(), bytes.data() + bytes.size());
        freeUntimed(state, result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SceneParseCborWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneParseCborSplit(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = inputs().cbor;
    ThreadPool pool(static_cast<size_t>(state.range(0)));
    size_t slices = 0;
    for (auto _ : state) {
        nlohmann::json result = KE::SceneSplit::parseCbor(pool, bytes, kSliceBytes, &slices);
        freeUntimed(state, result);
    }
    state.counters["slices"] = static_cast<double>(slices);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SceneParseCborSplit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
