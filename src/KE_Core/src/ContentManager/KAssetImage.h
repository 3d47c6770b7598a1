#pragma once
// The fixed-size framing pieces of a container image, shared by the in-memory
// and the file writer. Internal to the container code.

#include "ContentManager/KAssetBytes.h"
#include "ContentManager/KAssetFormat.h"

#include <array>
#include <cstdint>

namespace KAsset::detail {

// Magic, version 2, type, count as u32, then 20 zero bytes.
inline std::array<uint8_t, kHeaderSize> containerHeader(uint16_t assetType, uint64_t chunkCount)
{
    std::array<uint8_t, kHeaderSize> head{};
    storeLE<uint32_t>(head.data(), kMagic);
    storeLE<uint16_t>(head.data() + 4, kFormatVersion);
    storeLE<uint16_t>(head.data() + 6, assetType);
    storeLE<uint32_t>(head.data() + 8, static_cast<uint32_t>(chunkCount));
    return head;
}

inline std::array<uint8_t, kChunkHeadSize> chunkHeader(uint32_t tag, uint64_t length)
{
    std::array<uint8_t, kChunkHeadSize> head{};
    storeLE<uint32_t>(head.data(), tag);
    storeLE<uint64_t>(head.data() + 4, length);
    return head;
}

} // namespace KAsset::detail
