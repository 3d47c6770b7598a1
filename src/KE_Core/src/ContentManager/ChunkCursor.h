#pragma once
// A moving read position in one chunk payload, the one way the lenient asset
// decoders read their fields:
//
// - A fixed-size value (u8, u32, i32, u64, float) is read only when it fits.
//   Once one does not, every later fixed-size value of the chunk is skipped as
//   well and keeps its default.
// - Strings, string lists and arrays are always tried at the running offset
//   with the reader's own rules: a length or count that claims more than
//   remains is consumed and the value fails, and reading goes on after it.
//
// A chunk whose later fields must all keep their defaults once anything in it
// failed (a material's MTRL) uses the rule EndAtFirstFailure instead.
// Either way a short or damaged payload never fails the asset.

#include "ContentManager/KAssetReader.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace KAsset {

class ChunkCursor {
public:
    enum class Rule { SkipLaterFixedValues, EndAtFirstFailure };

    explicit ChunkCursor(ByteView payload, uint64_t offset = 0) : data_(payload), offset_(offset) {}
    ChunkCursor(ByteView payload, Rule rule) : data_(payload), rule_(rule) {}

    uint64_t offset() const { return offset_; }
    uint64_t remaining() const { return Reader::remaining(data_, offset_); }

    // Reads into `out` and returns true when the value was read; otherwise
    // `out` keeps what it held (or, for a string list, what the reader left).
    template <class T>
    bool read(T& out)
    {
        constexpr bool fixedSize = std::is_arithmetic_v<T>;
        if (ended_ || (fixedSize && fixedStopped_))
            return false;
        if (readValue(out))
            return true;
        fail(fixedSize);
        return false;
    }

    // Moves past `count` bytes. When fewer remain, the cursor moves to the end
    // and fails like a fixed-size value.
    bool skip(uint64_t count)
    {
        if (ended_ || remaining() < count) {
            offset_ = std::max<uint64_t>(offset_, data_.size());
            fail(true);
            return false;
        }
        offset_ += count;
        return true;
    }

    // How many records of at least `minBytes` each a `count` read from the
    // payload may make: the count itself while the bytes left could hold it,
    // otherwise no more than those bytes allow plus a fixed allowance of
    // default records, so a lying count cannot force a huge allocation.
    uint64_t boundedCount(uint64_t count, uint64_t minBytes) const
    {
        constexpr uint64_t kDefaultAllowance = 65536;
        return std::min(count, std::max(remaining() / minBytes, kDefaultAllowance));
    }

private:
    void fail(bool fixedSize)
    {
        fixedStopped_ = fixedStopped_ || fixedSize;
        ended_ = rule_ == Rule::EndAtFirstFailure;
    }

    bool readValue(uint8_t& out) { return Reader::readU8(data_, offset_, out); }
    bool readValue(uint32_t& out) { return Reader::readU32(data_, offset_, out); }
    bool readValue(int32_t& out) { return Reader::readI32(data_, offset_, out); }
    bool readValue(uint64_t& out) { return Reader::readU64(data_, offset_, out); }
    bool readValue(float& out) { return Reader::readFloat(data_, offset_, out); }
    bool readValue(std::string& out) { return Reader::readString(data_, offset_, out); }
    bool readValue(std::vector<std::string>& out) { return Reader::readVec(data_, offset_, out); }
    template <class E>
    bool readValue(std::vector<E>& out)
    {
        return Reader::readVec(data_, offset_, out);
    }

    ByteView data_;
    uint64_t offset_ = 0;
    Rule rule_ = Rule::SkipLaterFixedValues;
    bool fixedStopped_ = false;
    bool ended_ = false;
};

// The whole payload of the first chunk with `tag`, as text or as bytes, for
// the chunks that are stored unchanged; empty when there is no such chunk.
inline std::string chunkText(const Reader& reader, uint32_t tag)
{
    const Reader::Chunk* chunk = reader.find(tag);
    return chunk ? std::string(chunk->data.begin(), chunk->data.end()) : std::string();
}

inline Bytes chunkBytes(const Reader& reader, uint32_t tag)
{
    const Reader::Chunk* chunk = reader.find(tag);
    return chunk ? chunk->data : Bytes();
}

} // namespace KAsset
