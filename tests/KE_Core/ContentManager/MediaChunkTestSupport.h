#pragma once
// Building and reading media asset containers in tests.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

// The record's whole container (META and its chunks), written to a file and
// opened from it again.
inline KAsset::Reader encodeAndOpen(const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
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

// A container holding exactly the given chunks.
inline KAsset::Reader readerWith(const std::vector<std::pair<uint32_t, KAsset::Bytes>>& chunks)
{
    KAsset::Writer writer;
    for (const auto& [tag, payload] : chunks)
        writer.addChunk(tag, payload);
    KAsset::Reader reader;
    EXPECT_TRUE(reader.openData(writer.toBytes(7)));
    return reader;
}

inline KAsset::Bytes textBytes(const std::string& text)
{
    return KAsset::Bytes(text.begin(), text.end());
}

// The tags of a container's chunks, in file order.
inline std::vector<std::string> tagsOf(const KAsset::Reader& reader)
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

} // namespace ke::test
