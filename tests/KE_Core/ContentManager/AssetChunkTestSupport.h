#pragma once
// Container and chunk helpers for the KAsset and asset-chunk suites: hand-made
// payloads and images built without the writer under test, containers of
// given chunks, records saved to a file and opened again, and a runner that
// damages each chunk of a container in turn.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetFormat.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

using ChunkList = std::vector<std::pair<uint32_t, KAsset::Bytes>>;

inline KAsset::Bytes bytesOf(const std::string& text)
{
    return KAsset::Bytes(text.begin(), text.end());
}

// Little-endian payload or container bytes, built by hand.
class Payload {
public:
    template <class T>
    Payload& put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
        return *this;
    }
    Payload& u8(uint8_t v) { return put(v); }
    Payload& u32(uint32_t v) { return put(v); }
    Payload& i32(int32_t v) { return put(v); }
    Payload& u64(uint64_t v) { return put(v); }
    Payload& f32(float v) { return put(v); }
    Payload& uuid(const KE::UUID& id) { return u64(id.hi).u64(id.lo); }
    // Bytes as they are, without a length.
    Payload& text(const std::string& s)
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    Payload& str(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).text(s); }
    Payload& strs(const std::vector<std::string>& list)
    {
        u64(list.size());
        for (const auto& s : list)
            str(s);
        return *this;
    }
    template <class T>
    Payload& list(const std::vector<T>& values)
    {
        u64(values.size());
        for (const T& v : values)
            put(v);
        return *this;
    }
    // A 32-byte container header.
    Payload& header(uint16_t version, uint16_t type, uint32_t chunkCount)
    {
        text("KAST").put(version).put(type).put(chunkCount);
        bytes_.resize(bytes_.size() + 20, 0);
        return *this;
    }
    // A chunk record: tag, u64 length, payload.
    Payload& chunk(const char* tag, const KAsset::Bytes& payload)
    {
        text(std::string(tag, 4)).u64(payload.size());
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }

    const KAsset::Bytes& bytes() const { return bytes_; }
    KAsset::Bytes& bytes() { return bytes_; }
    operator KAsset::Bytes() const { return bytes_; }

private:
    KAsset::Bytes bytes_;
};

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

// A reader over an in-memory container holding exactly `chunks`.
inline KAsset::Reader containerWith(const ChunkList& chunks, KE::AssetType type = KE::AssetType::StaticMesh)
{
    KAsset::Writer writer;
    for (const auto& [tag, payload] : chunks)
        writer.addChunk(tag, payload);
    KAsset::Reader reader;
    EXPECT_TRUE(reader.openData(writer.toBytes(static_cast<uint16_t>(type))));
    return reader;
}

// The container image of a record: META and the chunks a save writes.
inline KAsset::Bytes imageOf(const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
    return writer.toBytes(static_cast<uint16_t>(asset.type));
}

// Saves `asset` to a file the way a save does (META and the saved chunks),
// adding `extra` chunks the way the pack and export steps do, checks that
// the file holds exactly the in-memory image, and opens it again.
inline KAsset::Reader saveAndOpen(const RuntimeAsset& asset, const ChunkList& extra = {})
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
    for (const auto& [tag, payload] : extra)
        writer.addChunk(tag, payload);
    TempDir dir;
    const auto file = dir / "asset.kasset";
    const auto type = static_cast<uint16_t>(asset.type);
    EXPECT_TRUE(writer.write(file, type));
    const KAsset::Bytes image = writer.toBytes(type);
    EXPECT_EQ(readFile(file), std::string(image.begin(), image.end()));
    KAsset::Reader reader;
    EXPECT_TRUE(reader.open(file));
    EXPECT_EQ(reader.header.assetType, type);
    return reader;
}

// The record `decode` makes of a container holding only the chunk `tag`
// with `payload`.
template <class Record>
Record decodeChunk(void (*decode)(const KAsset::Reader&, Record&), uint32_t tag, const KAsset::Bytes& payload)
{
    Record record;
    decode(containerWith({{tag, payload}}), record);
    return record;
}

inline KAsset::Bytes payloadOf(const KAsset::Reader& reader, uint32_t tag)
{
    const auto* chunk = reader.find(tag);
    return chunk ? chunk->data : KAsset::Bytes{};
}

inline std::string tagName(uint32_t tag)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[i] = static_cast<char>(tag >> (8 * i));
    return name;
}

// The tags of a container's chunks, in file order.
inline std::vector<std::string> tagNames(const KAsset::Reader& reader)
{
    std::vector<std::string> tags;
    for (const auto& chunk : reader.chunks)
        tags.push_back(tagName(chunk.tag));
    return tags;
}

inline std::vector<uint32_t> tagsOf(const KAsset::Writer& writer)
{
    std::vector<uint32_t> tags;
    for (const auto& chunk : writer.chunks())
        tags.push_back(chunk.tag);
    return tags;
}

inline ChunkList chunksOf(const KAsset::Reader& reader)
{
    ChunkList chunks;
    for (const auto& chunk : reader.chunks)
        chunks.emplace_back(chunk.tag, chunk.data);
    return chunks;
}

// Payloads that break every reading rule at once: empty, shorter than any
// count, counts and lengths far beyond the bytes present, and noise.
inline std::vector<KAsset::Bytes> hostilePayloads()
{
    KAsset::Bytes hugeCount(12, 0);
    putU64(hugeCount, 0, uint64_t{1} << 40);
    putU32(hugeCount, 8, 7);
    return {
        {},
        {0x01},
        {0xff, 0xff, 0xff},
        hugeCount,
        KAsset::Bytes(12, 0xff),
        KAsset::Bytes(41, 0xff),
        KAsset::Bytes(64, 0x00),
    };
}

// Calls visit(reader, what) for every container made from `chunks` by
// damaging one chunk (META excepted) at a time: every truncation of its
// payload, 64 copies with three bytes overwritten, and each hostile payload.
template <class Visit>
void forEachDamagedContainer(const ChunkList& chunks, KE::AssetType type, Visit visit)
{
    std::mt19937 random(20261217);
    for (size_t index = 0; index < chunks.size(); ++index) {
        if (chunks[index].first == KAsset::kTagMeta)
            continue;
        const KAsset::Bytes& payload = chunks[index].second;
        std::vector<KAsset::Bytes> damaged;
        for (size_t length = 0; length < payload.size(); ++length)
            damaged.emplace_back(payload.begin(), payload.begin() + length);
        for (int round = 0; round < 64 && !payload.empty(); ++round) {
            KAsset::Bytes copy = payload;
            for (int flips = 0; flips < 3; ++flips)
                copy[random() % copy.size()] = static_cast<uint8_t>(random());
            damaged.push_back(std::move(copy));
        }
        for (KAsset::Bytes& hostile : hostilePayloads())
            damaged.push_back(std::move(hostile));
        for (size_t i = 0; i < damaged.size(); ++i) {
            ChunkList copy = chunks;
            copy[index].second = damaged[i];
            visit(containerWith(copy, type),
                  "chunk " + tagName(chunks[index].first) + ", damaged payload " + std::to_string(i));
        }
    }
}

} // namespace ke::test
