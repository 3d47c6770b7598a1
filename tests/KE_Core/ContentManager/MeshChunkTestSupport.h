#pragma once
// Saving and reading mesh-family asset containers in tests, and a byte builder
// for hand-made chunk payloads that does not use the writer under test.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

using ChunkList = std::vector<std::pair<uint32_t, KAsset::Bytes>>;

// Saves `asset` to a file the way a save does (META and the saved chunks),
// adding `extra` chunks the way the pack and export steps do, and opens the
// file again.
inline KAsset::Reader saveAndOpen(const RuntimeAsset& asset, const ChunkList& extra = {})
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
    for (const auto& [tag, payload] : extra)
        writer.addChunk(tag, payload);
    TempDir dir;
    const auto file = dir / "asset.kasset";
    EXPECT_TRUE(writer.write(file, static_cast<uint16_t>(asset.type)));
    KAsset::Reader reader;
    EXPECT_TRUE(reader.open(file));
    return reader;
}

// A container holding exactly the given chunks.
inline KAsset::Reader containerWith(const ChunkList& chunks, uint16_t type = 1)
{
    KAsset::Writer writer;
    for (const auto& [tag, payload] : chunks)
        writer.addChunk(tag, payload);
    KAsset::Reader reader;
    EXPECT_TRUE(reader.openData(writer.toBytes(type)));
    return reader;
}

inline KAsset::Bytes payloadOf(const KAsset::Reader& reader, uint32_t tag)
{
    const auto* chunk = reader.find(tag);
    return chunk ? chunk->data : KAsset::Bytes{};
}

inline std::vector<std::string> tagNames(const KAsset::Reader& reader)
{
    std::vector<std::string> tags;
    for (const auto& chunk : reader.chunks) {
        std::string tag(4, ' ');
        for (int i = 0; i < 4; ++i)
            tag[i] = static_cast<char>(chunk.tag >> (8 * i));
        tags.push_back(tag);
    }
    return tags;
}

// Little-endian payload bytes, built by hand.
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
    Payload& str(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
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
    Payload& uuid(const KE::UUID& id) { return u64(id.hi).u64(id.lo); }
    const KAsset::Bytes& bytes() const { return bytes_; }
    operator KAsset::Bytes() const { return bytes_; }

private:
    KAsset::Bytes bytes_;
};

} // namespace ke::test
