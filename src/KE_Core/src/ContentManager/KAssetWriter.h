#pragma once
// KAsset::Writer — collects the chunks of one .kasset container and emits the
// whole image to memory or, atomically, to a file. Also the payload encoders
// for the container's primitive encodings (little-endian, packed).

#include "ContentManager/KAssetFormat.h"
#include "Platform/UUID.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace KAsset {

class Writer {
public:
    struct Chunk {
        uint32_t tag = 0;
        Bytes data;
    };

    // Appends a chunk holding a copy of `size` bytes at `data`; a null `data`
    // with a non-zero size gives that many zero bytes. Chunks keep call order.
    void addChunk(uint32_t tag, const void* data, uint64_t size);
    // Appends a chunk that takes over `payload`.
    void addChunk(uint32_t tag, Bytes payload);

    const std::vector<Chunk>& chunks() const { return chunks_; }

    // The whole container image: header (version 2, `assetType`, the chunk
    // count, 20 zero bytes) and every chunk record in order.
    Bytes toBytes(uint16_t assetType) const;

    // Writes the same image to "<target>.tmp" and renames it over `target`.
    // Concurrent writes to one target within the process are serialised, so
    // they never share the temporary file. Creates no folders, logs nothing;
    // on failure the target is untouched and no temporary file is left.
    bool write(const std::filesystem::path& target, uint16_t assetType) const;

    // Payload encoders: each appends one value in its container encoding.
    static void appendU8(Bytes& out, uint8_t value);
    static void appendU16(Bytes& out, uint16_t value);
    static void appendU32(Bytes& out, uint32_t value);
    static void appendI32(Bytes& out, int32_t value);
    static void appendU64(Bytes& out, uint64_t value);
    static void appendFloat(Bytes& out, float value);
    static void appendUUID(Bytes& out, const KE::UUID& value);            // hi, then lo
    static void appendBytes(Bytes& out, const void* data, uint64_t size); // raw, no count
    static void appendString(Bytes& out, std::string_view text);          // u32 length + bytes

    // Lists: u64 count, then the elements.
    static void appendVec(Bytes& out, const std::vector<float>& values);
    static void appendVec(Bytes& out, const std::vector<std::string>& values);
    static void appendVec(Bytes& out, const std::vector<uint32_t>& values);
    static void appendVec(Bytes& out, const std::vector<uint8_t>& values);
    static void appendVec(Bytes& out, const std::vector<KE::UUID>& values);

private:
    std::vector<Chunk> chunks_;
};

} // namespace KAsset
