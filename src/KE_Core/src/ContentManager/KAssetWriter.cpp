#include "ContentManager/KAssetWriter.h"

#include "ContentManager/KAssetBytes.h"
#include "ContentManager/KAssetImage.h"

#include <cstring>
#include <utility>

namespace KAsset {

using detail::storeLE;

namespace {

template <class T>
void appendLE(Bytes& out, T value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    storeLE(out.data() + at, value);
}

template <class T>
void appendFixedList(Bytes& out, const std::vector<T>& values)
{
    appendLE<uint64_t>(out, values.size());
    for (const T& v : values)
        appendLE(out, v);
}

} // namespace

void Writer::addChunk(uint32_t tag, const void* data, uint64_t size)
{
    Chunk chunk;
    chunk.tag = tag;
    if (data)
        chunk.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    else
        chunk.data.assign(size, 0);
    chunks_.push_back(std::move(chunk));
}

void Writer::addChunk(uint32_t tag, Bytes payload)
{
    chunks_.push_back(Chunk{tag, std::move(payload)});
}

Bytes Writer::toBytes(uint16_t assetType) const
{
    uint64_t total = kHeaderSize;
    for (const Chunk& c : chunks_)
        total += kChunkHeadSize + c.data.size();

    Bytes out;
    out.reserve(total);
    const auto head = detail::containerHeader(assetType, chunks_.size());
    out.insert(out.end(), head.begin(), head.end());
    for (const Chunk& c : chunks_) {
        const auto chunkHead = detail::chunkHeader(c.tag, c.data.size());
        out.insert(out.end(), chunkHead.begin(), chunkHead.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

void Writer::appendU8(Bytes& out, uint8_t value)
{
    out.push_back(value);
}
void Writer::appendU16(Bytes& out, uint16_t value)
{
    appendLE(out, value);
}
void Writer::appendU32(Bytes& out, uint32_t value)
{
    appendLE(out, value);
}
void Writer::appendI32(Bytes& out, int32_t value)
{
    appendLE(out, value);
}
void Writer::appendU64(Bytes& out, uint64_t value)
{
    appendLE(out, value);
}
void Writer::appendFloat(Bytes& out, float value)
{
    appendLE(out, value);
}

void Writer::appendUUID(Bytes& out, const KE::UUID& value)
{
    appendLE(out, value.hi);
    appendLE(out, value.lo);
}

void Writer::appendBytes(Bytes& out, const void* data, uint64_t size)
{
    if (size == 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void Writer::appendString(Bytes& out, std::string_view text)
{
    appendLE<uint32_t>(out, static_cast<uint32_t>(text.size()));
    appendBytes(out, text.data(), text.size());
}

void Writer::appendVec(Bytes& out, const std::vector<float>& values)
{
    appendFixedList(out, values);
}

void Writer::appendVec(Bytes& out, const std::vector<std::string>& values)
{
    appendLE<uint64_t>(out, values.size());
    for (const std::string& s : values)
        appendString(out, s);
}

void Writer::appendVec(Bytes& out, const std::vector<uint32_t>& values)
{
    appendFixedList(out, values);
}

void Writer::appendVec(Bytes& out, const std::vector<uint8_t>& values)
{
    appendLE<uint64_t>(out, values.size());
    out.insert(out.end(), values.begin(), values.end());
}

void Writer::appendVec(Bytes& out, const std::vector<KE::UUID>& values)
{
    appendLE<uint64_t>(out, values.size());
    for (const KE::UUID& id : values)
        appendUUID(out, id);
}

} // namespace KAsset
