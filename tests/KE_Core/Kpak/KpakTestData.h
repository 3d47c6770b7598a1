#pragma once
// Payloads and archive surgery shared by the archive tests.

#include "Kpak/KpakFormat.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ke::test {

using Bytes = std::vector<uint8_t>;

// Incompressible bytes from a fixed seed.
inline Bytes noiseBytes(size_t n, uint64_t seed)
{
    Bytes out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x);
    }
    return out;
}

// Vertex-like records: smoothly varying floats with repeated attributes, about
// as compressible as real mesh data.
inline Bytes meshLikeBytes(size_t n, uint32_t seed)
{
    Bytes out(n);
    const size_t count = n / 32;
    for (size_t i = 0; i < count; ++i) {
        const float v[8] = {
            float(i % 97) * 0.25f, float((i / 97) % 53) * 0.5f, float(seed % 17), 0.0f, 1.0f, 0.0f,
            float(i % 64) / 64.0f, float((i / 64) % 64) / 64.0f};
        std::memcpy(out.data() + i * 32, v, 32);
    }
    return out;
}

// Texture-like rows: gradients with a little noise.
inline Bytes textureLikeBytes(size_t n, uint32_t seed)
{
    Bytes out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>((i % 1024) / 4 + ((x >> 16) & 3));
    }
    return out;
}

inline Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t entryCountOf(const Bytes& file)
{
    uint32_t n;
    std::memcpy(&n, file.data() + 8, 4);
    return n;
}

// Rewrites table record `index` and re-seals the table hash, so the change
// reaches the per-entry checks instead of failing the table check.
template <class Edit>
void editTocEntry(Bytes& file, size_t index, Edit edit)
{
    uint8_t* record = file.data() + Kpak::k_headerSize + index * Kpak::k_tocEntrySize;
    Kpak::TocEntry entry = Kpak::decodeTocEntry(record);
    edit(entry);
    Kpak::encodeTocEntry(entry, record);
    const uint64_t hash = Kpak::hash64ForVersion(3, file.data() + Kpak::k_headerSize,
                                                 size_t(entryCountOf(file)) * Kpak::k_tocEntrySize);
    std::memcpy(file.data() + Kpak::k_tocHashOffset, &hash, 8);
}

} // namespace ke::test
