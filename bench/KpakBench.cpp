// Archive read throughput: decoded bytes per second of KpakReader::readEntry
// over 64 entries of 256 KiB (mesh-like and texture-like halves), against the
// bare codec decoding the same compressed bytes into a reused buffer.

#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zstd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kEntries = 64;
constexpr size_t kEntrySize = 256 << 10;

using Bytes = std::vector<uint8_t>;

Bytes meshLike(uint32_t seed)
{
    Bytes out(kEntrySize);
    for (size_t i = 0; i < kEntrySize / 32; ++i) {
        const float angle = float(i) * 0.01f + float(seed);
        const float v[8] = {angle * 0.5f, float(i % 97) * 0.125f,  float((i / 97) % 31),           0.0f, 0.0f,
                            1.0f,         float(i % 128) / 128.0f, float((i / 128) % 128) / 128.0f};
        std::memcpy(out.data() + i * 32, v, 32);
    }
    return out;
}

Bytes textureLike(uint32_t seed)
{
    Bytes out(kEntrySize);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < kEntrySize; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(((i % 1024) / 4) ^ ((i / 4096) * 3) ^ ((x >> 16) & 7));
    }
    return out;
}

// One archive per codec, written once per process and removed at exit.
struct Archive {
    std::string path;
    std::vector<KE::UUID> ids;
    std::vector<KpakWriter::PendingEntry> stored; // the compressed bytes, for the raw baseline
    ~Archive() { std::filesystem::remove(path); }
};

const Archive& archiveFor(uint8_t codec)
{
    static std::map<uint8_t, std::unique_ptr<Archive>> archives;
    auto& slot = archives[codec];
    if (slot)
        return *slot;
    slot = std::make_unique<Archive>();
    slot->path = (std::filesystem::temp_directory_path() /
                  ("ke-kpak-bench-" + std::to_string(::getpid()) + "-" + std::to_string(codec) + ".kpak"))
                     .string();
    Kpak::PackSettings settings;
    settings.codec = codec;
    KpakWriter writer;
    for (size_t i = 0; i < kEntries; ++i) {
        const KE::UUID id{0x1000 + i, i * 0x9E3779B97F4A7C15ull};
        writer.addEntry(id, i % 2 ? textureLike(uint32_t(i)) : meshLike(uint32_t(i)), settings);
        slot->ids.push_back(id);
    }
    writer.write(slot->path);
    slot->stored = writer.entries();
    return *slot;
}

void report(benchmark::State& state, const Archive& a)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kEntries * kEntrySize));
    size_t stored = 0;
    for (const auto& e : a.stored)
        stored += e.bytes.size();
    state.counters["ratio"] = double(kEntries * kEntrySize) / double(stored);
}

void BM_KpakRead(benchmark::State& state, uint8_t codec)
{
    const Archive& a = archiveFor(codec);
    KpakReader reader;
    if (!reader.open(a.path)) {
        state.SkipWithError("archive did not open");
        return;
    }
    for (auto _ : state) {
        for (const KE::UUID& id : a.ids) {
            Bytes bytes = reader.readEntry(id, nullptr);
            if (bytes.size() != kEntrySize)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    report(state, a);
}

void BM_RawLZ4(benchmark::State& state)
{
    const Archive& a = archiveFor(Kpak::k_codecLZ4);
    Bytes out(kEntrySize);
    for (auto _ : state) {
        for (const auto& e : a.stored) {
            const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(e.bytes.data()),
                                              reinterpret_cast<char*>(out.data()), int(e.bytes.size()),
                                              int(out.size()));
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    report(state, a);
}

void BM_RawZstd(benchmark::State& state)
{
    const Archive& a = archiveFor(Kpak::k_codecZstd);
    Bytes out(kEntrySize);
    for (auto _ : state) {
        for (const auto& e : a.stored) {
            const size_t n = ZSTD_decompress(out.data(), out.size(), e.bytes.data(), e.bytes.size());
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    report(state, a);
}

// The same with one decoder context reused, as the reader does.
void BM_RawZstdContext(benchmark::State& state)
{
    const Archive& a = archiveFor(Kpak::k_codecZstd);
    Bytes out(kEntrySize);
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    for (auto _ : state) {
        for (const auto& e : a.stored) {
            const size_t n =
                ZSTD_decompressDCtx(dctx, out.data(), out.size(), e.bytes.data(), e.bytes.size());
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    ZSTD_freeDCtx(dctx);
    report(state, a);
}

BENCHMARK_CAPTURE(BM_KpakRead, LZ4, Kpak::k_codecLZ4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLZ4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KpakRead, Zstd, Kpak::k_codecZstd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZstd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZstdContext)->Unit(benchmark::kMillisecond);

} // namespace
