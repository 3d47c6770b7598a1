#pragma once
// Building containers chunk by chunk for the document family tests.

#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ke::test {

using ChunkList = std::vector<std::pair<uint32_t, KAsset::Bytes>>;

inline KAsset::Bytes bytesOf(const std::string& text)
{
    return KAsset::Bytes(text.begin(), text.end());
}

// A reader over an in-memory container holding exactly `chunks`.
inline KAsset::Reader readerOf(KE::AssetType type, const ChunkList& chunks)
{
    KAsset::Writer writer;
    for (const auto& [tag, payload] : chunks)
        writer.addChunk(tag, payload.data(), payload.size());
    KAsset::Reader reader;
    EXPECT_TRUE(reader.openData(writer.toBytes(static_cast<uint16_t>(type))));
    return reader;
}

inline std::vector<uint32_t> tagsOf(const KAsset::Writer& writer)
{
    std::vector<uint32_t> tags;
    for (const auto& chunk : writer.chunks())
        tags.push_back(chunk.tag);
    return tags;
}

} // namespace ke::test
