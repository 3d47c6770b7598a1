// Throughput of KE::Log's write path: a filtered call, a line that only
// reaches the ring, the log file, and one or four sinks; the file and sink
// cases also with several writing threads.

#include "Diagnostics/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using KE::LogLevel;
namespace Log = KE::Log;

std::filesystem::path benchLogPath()
{
    return std::filesystem::temp_directory_path() / "ke-bench-log" / "bench.log";
}

void noopSink(const Log::Record& record, void* user)
{
    benchmark::DoNotOptimize(record.message);
    benchmark::DoNotOptimize(user);
}

// Puts the log into a known state on the first thread, before the timed loop.
struct Setup {
    bool file = false;
    int sinks = 0;
};

int g_sinkIds[8];

void prepare(const benchmark::State& state, const Setup& setup)
{
    if (state.thread_index() != 0)
        return;
    Log::setConsoleEnabled(false);
    Log::setVerbosity(LogLevel::Info);
    if (setup.file)
        Log::openLogFile(benchLogPath().string(), 0);
    for (int i = 0; i < setup.sinks; ++i)
        g_sinkIds[i] = Log::addSink(&noopSink, nullptr);
}

void finish(const benchmark::State& state, const Setup& setup)
{
    if (state.thread_index() != 0)
        return;
    for (int i = 0; i < setup.sinks; ++i)
        Log::removeSink(g_sinkIds[i]);
    if (setup.file) {
        Log::closeLogFile();
        std::error_code ec;
        std::filesystem::remove_all(benchLogPath().parent_path(), ec);
    }
}

void writeLoop(benchmark::State& state)
{
    const int thread = state.thread_index();
    long long i = 0;
    for (auto _ : state)
        KE_LOG(Asset, Info, "Asset: loaded item %lld on thread %d in %.2f ms.", ++i, thread, 1.25);
    state.SetItemsProcessed(state.iterations());
}

void BM_LogFilteredOut(benchmark::State& state)
{
    prepare(state, {});
    long long i = 0;
    for (auto _ : state)
        KE_LOG(Asset, Debug, "Asset: detail %lld.", ++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFilteredOut);

void BM_LogRingOnly(benchmark::State& state)
{
    prepare(state, {});
    writeLoop(state);
}
BENCHMARK(BM_LogRingOnly)->Threads(1)->Threads(4);

void BM_LogToFile(benchmark::State& state)
{
    const Setup setup{true, 0};
    prepare(state, setup);
    writeLoop(state);
    finish(state, setup);
}
BENCHMARK(BM_LogToFile)->Threads(1)->Threads(4);

void BM_LogToSinks(benchmark::State& state)
{
    const Setup setup{false, static_cast<int>(state.range(0))};
    prepare(state, setup);
    writeLoop(state);
    finish(state, setup);
}
BENCHMARK(BM_LogToSinks)->Arg(1)->Arg(4)->Threads(1)->Threads(4);

} // namespace
