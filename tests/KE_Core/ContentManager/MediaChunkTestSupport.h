#pragma once
// Building and reading media asset containers in tests.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

// The record's whole container (META and its chunks), opened again.
inline KAsset::Reader encodeAndOpen(const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
    KAsset::Reader reader;
    EXPECT_TRUE(reader.openData(writer.toBytes(static_cast<uint16_t>(asset.type))));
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
