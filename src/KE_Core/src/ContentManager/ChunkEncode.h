#pragma once
// What the three family encoders share: chunks that hold a text or a byte
// block unchanged, and the dispatch from the record head to its record type.

#include "ContentManager/AssetTypes.h"
#include "ContentManager/KAssetWriter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace KE::AssetChunks {

// A chunk whose payload is `text` or `bytes` unchanged.
inline void addRaw(KAsset::Writer& writer, uint32_t tag, std::string_view text)
{
    writer.addChunk(tag, text.data(), text.size());
}

inline void addRaw(KAsset::Writer& writer, uint32_t tag, const std::vector<uint8_t>& bytes)
{
    writer.addChunk(tag, bytes.data(), bytes.size());
}

// The same, left out when there is nothing to store.
template <class Blob>
void addUnlessEmpty(KAsset::Writer& writer, uint32_t tag, const Blob& blob)
{
    if (!blob.empty())
        addRaw(writer, tag, blob);
}

// Runs `encode(record, writer)` when `asset` really is a `Record`; false when
// it is some other record type.
template <class Record, class Encode>
bool encodeAs(const RuntimeAsset& asset, KAsset::Writer& writer, Encode encode)
{
    const auto* record = dynamic_cast<const Record*>(&asset);
    if (!record)
        return false;
    encode(*record, writer);
    return true;
}

// Records whose whole content is one JSON text in one chunk, written only
// when the text is not empty.
template <class Record>
bool encodeJsonDocument(const RuntimeAsset& asset, KAsset::Writer& writer, uint32_t tag)
{
    return encodeAs<Record>(asset, writer, [tag](const Record& record, KAsset::Writer& w) {
        addUnlessEmpty(w, tag, record.json);
    });
}

} // namespace KE::AssetChunks
