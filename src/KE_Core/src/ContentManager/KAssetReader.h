#pragma once
// KAsset::Reader — parses a .kasset container (a file or an image in memory)
// into its header and its chunks, and the payload decoders that read the
// container's primitive encodings at a moving offset.
//
// Nothing here logs or throws on bad data: every failure is a false result.
// Every length and count read from data is checked against the bytes present
// before anything is allocated.

#include "ContentManager/KAssetFormat.h"
#include "Platform/UUID.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace KAsset {

class Reader {
public:
    // The 32-byte container header as stored.
    struct Header {
        uint32_t magic = 0;
        uint16_t version = 0;
        uint16_t assetType = 0;
        uint32_t chunkCount = 0;
        std::array<uint8_t, 20> reserved{};
    };

    struct Chunk {
        uint32_t tag = 0;
        Bytes data; // an owned copy of the payload
    };

    Header header;
    std::vector<Chunk> chunks; // file order, duplicates kept

    // Reads a container. An image under 32 bytes or without "KAST" fails; a
    // chunk whose length runs past the end fails the whole image; when fewer
    // than 12 bytes remain before the counted chunks are read, the chunks so
    // far are accepted. Bytes after the last counted chunk are ignored.
    // After a failure the reader is to be discarded.
    bool open(const std::filesystem::path& path);
    bool openData(ByteView bytes);

    // The first chunk with `tag`, or null.
    const Chunk* find(uint32_t tag) const;

    // Payload decoders. Each reads one value at `offset` and advances past it.
    // A fixed-size value that does not fit fails and leaves `offset` and `out`
    // as they were. The length-prefixed forms below consume their length or
    // count field before they check it against the bytes that remain; see each.
    static bool readU8(ByteView payload, uint64_t& offset, uint8_t& out);
    static bool readU16(ByteView payload, uint64_t& offset, uint16_t& out);
    static bool readU32(ByteView payload, uint64_t& offset, uint32_t& out);
    static bool readI32(ByteView payload, uint64_t& offset, int32_t& out);
    static bool readU64(ByteView payload, uint64_t& offset, uint64_t& out);
    static bool readFloat(ByteView payload, uint64_t& offset, float& out);
    static bool readUUID(ByteView payload, uint64_t& offset, KE::UUID& out);
    // u32 length, then the bytes. A length that claims more bytes than remain
    // fails with `offset` moved past the length field and `out` untouched.
    static bool readString(ByteView payload, uint64_t& offset, std::string& out);
    // String list: u64 count, then that many strings. A count that claims more
    // than the bytes left can hold (4 per string) fails past the count field
    // with `out` untouched. Otherwise `out` is resized to the count and filled
    // in order; a string that does not fit fails the call with the strings
    // before it filled, the rest as they were, and the offset where that
    // string's read left it.
    static bool readVec(ByteView payload, uint64_t& offset, std::vector<std::string>& out);
    // Fixed-size list: u64 count, then that many elements. A count beyond the
    // bytes left fails past the count field with `out` untouched. Instances:
    // uint8_t, uint32_t, int32_t, float (copied bit for bit) and KE::UUID (hi, lo).
    template <class T>
    static bool readVec(ByteView payload, uint64_t& offset, std::vector<T>& out);

    // Bytes left in `payload` at `offset` (0 when the offset is past the end).
    static uint64_t remaining(ByteView payload, uint64_t offset)
    {
        return offset < payload.size() ? payload.size() - offset : 0;
    }
};

extern template bool Reader::readVec<uint8_t>(ByteView, uint64_t&, std::vector<uint8_t>&);
extern template bool Reader::readVec<uint32_t>(ByteView, uint64_t&, std::vector<uint32_t>&);
extern template bool Reader::readVec<int32_t>(ByteView, uint64_t&, std::vector<int32_t>&);
extern template bool Reader::readVec<float>(ByteView, uint64_t&, std::vector<float>&);
extern template bool Reader::readVec<KE::UUID>(ByteView, uint64_t&, std::vector<KE::UUID>&);

// The asset type of a file whose first 32 bytes are a container header ("KAST"
// magic); nothing else is checked. False for a missing or shorter file.
bool readAssetTypeFromFile(const std::filesystem::path& path, uint16_t& type);

// The leading width, height and channel count of a TXMI payload. The layout
// follows the size of the whole payload: under 24 bytes three u32 (each output
// written as soon as it is read), otherwise three u64 truncated to u32 (the
// outputs written together, only when all three fit).
bool readTextureHeader(ByteView payload, uint64_t& offset, uint32_t& width, uint32_t& height,
                       uint32_t& channels);

} // namespace KAsset
