#pragma once
// Hand-built container images for the KAsset suites.

#include "ContentManager/KAssetWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ke::test {

inline KAsset::Bytes bytesOf(const std::string& text)
{
    return KAsset::Bytes(text.begin(), text.end());
}

inline void putU32(KAsset::Bytes& image, size_t at, uint32_t value)
{
    std::memcpy(image.data() + at, &value, 4);
}

inline void putU64(KAsset::Bytes& image, size_t at, uint64_t value)
{
    std::memcpy(image.data() + at, &value, 8);
}

// Type 3 with chunks "AAAA" (5 bytes), "BBBB" (empty) and "CCCC" (3 bytes):
// the chunk heads sit at 32, 49 and 61; the image is 76 bytes long.
inline KAsset::Bytes threeChunkImage()
{
    KAsset::Writer w;
    w.addChunk(KAsset::fourcc("AAAA"), "hello", 5);
    w.addChunk(KAsset::fourcc("BBBB"), nullptr, 0);
    w.addChunk(KAsset::fourcc("CCCC"), "xyz", 3);
    return w.toBytes(3);
}

} // namespace ke::test
