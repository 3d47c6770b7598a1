#include "ContentManager/KAssetReader.h"

#include "ContentManager/KAssetBytes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace KAsset {

using detail::loadLE;

namespace {

Reader::Header parseHeader(const uint8_t* raw)
{
    Reader::Header h;
    h.magic = loadLE<uint32_t>(raw);
    h.version = loadLE<uint16_t>(raw + 4);
    h.assetType = loadLE<uint16_t>(raw + 6);
    h.chunkCount = loadLE<uint32_t>(raw + 8);
    std::memcpy(h.reserved.data(), raw + 12, h.reserved.size());
    return h;
}

// Room for the counted chunks, but never more than the data can hold.
void reserveChunks(std::vector<Reader::Chunk>& chunks, uint32_t count, uint64_t size)
{
    const uint64_t fit = (size - kHeaderSize) / kChunkHeadSize;
    chunks.reserve(static_cast<size_t>(count < fit ? count : fit));
}

// Closes the stream on every exit.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

template <class T>
bool readFixed(ByteView payload, uint64_t& offset, T& out)
{
    if (Reader::remaining(payload, offset) < sizeof(T))
        return false;
    out = loadLE<T>(payload.data() + offset);
    offset += sizeof(T);
    return true;
}

template <class T>
T loadElement(const uint8_t* p)
{
    return loadLE<T>(p);
}

template <>
KE::UUID loadElement<KE::UUID>(const uint8_t* p)
{
    return KE::UUID{loadLE<uint64_t>(p), loadLE<uint64_t>(p + 8)};
}

} // namespace

bool Reader::openData(ByteView bytes)
{
    if (bytes.size() < kHeaderSize)
        return false;
    header = parseHeader(bytes.data());
    if (header.magic != kMagic)
        return false;
    try {
        chunks.clear();
        reserveChunks(chunks, header.chunkCount, bytes.size());
        uint64_t offset = kHeaderSize;
        for (uint32_t i = 0; i < header.chunkCount; ++i) {
            const uint64_t left = bytes.size() - offset;
            if (left < kChunkHeadSize)
                return true; // the table ends early at a chunk boundary
            const uint8_t* head = bytes.data() + offset;
            const uint32_t tag = loadLE<uint32_t>(head);
            const uint64_t length = loadLE<uint64_t>(head + 4);
            if (length > left - kChunkHeadSize)
                return false;
            const uint8_t* payload = head + kChunkHeadSize;
            chunks.push_back(Chunk{tag, Bytes(payload, payload + length)});
            offset += kChunkHeadSize + length;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool Reader::open(const std::filesystem::path& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file.get());
    if (end < 0 || static_cast<uint64_t>(end) < kHeaderSize)
        return false;
    const uint64_t size = static_cast<uint64_t>(end);
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;

    uint8_t raw[kHeaderSize];
    if (std::fread(raw, 1, sizeof raw, file.get()) != sizeof raw)
        return false;
    header = parseHeader(raw);
    if (header.magic != kMagic)
        return false;

    try {
        chunks.clear();
        reserveChunks(chunks, header.chunkCount, size);
        uint64_t offset = kHeaderSize;
        for (uint32_t i = 0; i < header.chunkCount; ++i) {
            uint8_t head[kChunkHeadSize];
            if (size - offset < kChunkHeadSize || std::fread(head, 1, sizeof head, file.get()) != sizeof head)
                return true; // the table ends early at a chunk boundary
            offset += kChunkHeadSize;
            const uint32_t tag = loadLE<uint32_t>(head);
            const uint64_t length = loadLE<uint64_t>(head + 4);
            if (length > size - offset)
                return false;
            Chunk chunk{tag, Bytes(static_cast<size_t>(length))};
            if (length != 0 && std::fread(chunk.data.data(), 1, length, file.get()) != length)
                return false; // the file shrank while being read
            chunks.push_back(std::move(chunk));
            offset += length;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const Reader::Chunk* Reader::find(uint32_t tag) const
{
    for (const Chunk& c : chunks)
        if (c.tag == tag)
            return &c;
    return nullptr;
}

bool Reader::readU8(ByteView payload, uint64_t& offset, uint8_t& out)
{
    return readFixed(payload, offset, out);
}
bool Reader::readU16(ByteView payload, uint64_t& offset, uint16_t& out)
{
    return readFixed(payload, offset, out);
}
bool Reader::readU32(ByteView payload, uint64_t& offset, uint32_t& out)
{
    return readFixed(payload, offset, out);
}
bool Reader::readI32(ByteView payload, uint64_t& offset, int32_t& out)
{
    return readFixed(payload, offset, out);
}
bool Reader::readU64(ByteView payload, uint64_t& offset, uint64_t& out)
{
    return readFixed(payload, offset, out);
}
bool Reader::readFloat(ByteView payload, uint64_t& offset, float& out)
{
    return readFixed(payload, offset, out);
}

bool Reader::readUUID(ByteView payload, uint64_t& offset, KE::UUID& out)
{
    if (remaining(payload, offset) < 16)
        return false;
    out = loadElement<KE::UUID>(payload.data() + offset);
    offset += 16;
    return true;
}

bool Reader::readString(ByteView payload, uint64_t& offset, std::string& out)
{
    if (remaining(payload, offset) < 4)
        return false;
    const uint32_t length = loadLE<uint32_t>(payload.data() + offset);
    offset += 4;
    if (remaining(payload, offset) < length)
        return false;
    try {
        out.assign(reinterpret_cast<const char*>(payload.data() + offset), length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    offset += length;
    return true;
}

bool Reader::readVec(ByteView payload, uint64_t& offset, std::vector<std::string>& out)
{
    uint64_t count = 0;
    if (!readU64(payload, offset, count))
        return false;
    // Every string needs at least its 4-byte length, so the list below is
    // never larger than the payload allows.
    if (remaining(payload, offset) / 4 < count)
        return false;
    try {
        out.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::string& item : out)
        if (!readString(payload, offset, item))
            return false;
    return true;
}

template <class T>
bool Reader::readVec(ByteView payload, uint64_t& offset, std::vector<T>& out)
{
    constexpr uint64_t elementSize = std::is_same_v<T, KE::UUID> ? 16 : sizeof(T);
    uint64_t count = 0;
    if (!readU64(payload, offset, count))
        return false;
    if (remaining(payload, offset) / elementSize < count)
        return false;
    try {
        out.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t* p = payload.data() + offset;
    for (uint64_t i = 0; i < count; ++i)
        out[i] = loadElement<T>(p + i * elementSize);
    offset += count * elementSize;
    return true;
}

template bool Reader::readVec<uint8_t>(ByteView, uint64_t&, std::vector<uint8_t>&);
template bool Reader::readVec<uint32_t>(ByteView, uint64_t&, std::vector<uint32_t>&);
template bool Reader::readVec<int32_t>(ByteView, uint64_t&, std::vector<int32_t>&);
template bool Reader::readVec<float>(ByteView, uint64_t&, std::vector<float>&);
template bool Reader::readVec<KE::UUID>(ByteView, uint64_t&, std::vector<KE::UUID>&);

bool readAssetTypeFromFile(const std::filesystem::path& path, uint16_t& type)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    uint8_t raw[kHeaderSize] = {};
    if (std::fread(raw, 1, sizeof raw, file.get()) != sizeof raw)
        return false;
    if (loadLE<uint32_t>(raw) != kMagic)
        return false;
    type = loadLE<uint16_t>(raw + 6);
    return true;
}

bool readTextureHeader(ByteView payload, uint64_t& offset, uint32_t& width, uint32_t& height,
                       uint32_t& channels)
{
    if (payload.size() >= 24) {
        uint64_t values[3] = {};
        for (uint64_t& v : values)
            if (!Reader::readU64(payload, offset, v))
                return false;
        width = static_cast<uint32_t>(values[0]);
        height = static_cast<uint32_t>(values[1]);
        channels = static_cast<uint32_t>(values[2]);
        return true;
    }
    return Reader::readU32(payload, offset, width) && Reader::readU32(payload, offset, height) &&
           Reader::readU32(payload, offset, channels);
}

} // namespace KAsset
