#pragma once
// Shared constants of the .kasset container: tags, header and chunk framing.

#include <cstdint>
#include <span>
#include <vector>

namespace KAsset {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// A chunk tag: four ASCII characters in file order, read as one little-endian
// u32 ("META" is the bytes M, E, T, A; "SRC " ends in a blank).
constexpr uint32_t fourcc(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

inline constexpr uint32_t kMagic = fourcc("KAST");
inline constexpr uint16_t kFormatVersion = 2; // the version every writer writes
inline constexpr uint64_t kHeaderSize = 32;
inline constexpr uint64_t kChunkHeadSize = 12; // u32 tag + u64 length

inline constexpr uint32_t kTagMeta = fourcc("META");

} // namespace KAsset
