#pragma once
// A moving read position in one chunk payload for the lenient asset decoders:
// values are read in order, and from the first one that does not fit on every
// later read is skipped, so a payload that ends early (or is damaged) leaves
// all later fields at their defaults instead of reading them out of place.

#include "ContentManager/KAssetReader.h"

#include <string>
#include <vector>

namespace KAsset {

class ChunkCursor {
public:
    explicit ChunkCursor(ByteView payload) : data_(payload) {}

    bool ok() const { return ok_; }
    uint64_t offset() const { return offset_; }
    uint64_t remaining() const { return Reader::remaining(data_, offset_); }

    // Each reads into `out` when the value fits; otherwise `out` is untouched
    // and the cursor stops.
    template <class T>
    bool read(T& out)
    {
        return ok_ && (ok_ = readValue(out));
    }

    // Moves past `count` bytes; stops the cursor when fewer remain.
    bool skip(uint64_t count)
    {
        if (!ok_ || remaining() < count)
            return ok_ = false;
        offset_ += count;
        return true;
    }

private:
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
    bool ok_ = true;
};

} // namespace KAsset
