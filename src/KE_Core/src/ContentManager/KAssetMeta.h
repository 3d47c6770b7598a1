#pragma once
// The META chunk every container carries: asset type, UUID (from format
// version 2 on), name, stored content path and source file.

#include "ContentManager/AssetTypes.h"
#include "ContentManager/KAssetFormat.h"

#include <cstdint>
#include <string>

namespace KAsset {

struct MetaInfo {
    uint16_t assetType = 0; // the header's copy decides the type, not this one
    KE::UUID uuid;          // null for version 1 files
    std::string name;
    std::string path;
    std::string sourceFile;
};

// The version-2 META payload of a record: type as u16, uuid, name, path,
// sourceFile.
Bytes encodeMeta(const RuntimeAsset& asset);

// Reads a META payload of a container of `formatVersion`: version 2 and later
// carry the UUID after the type, earlier ones go straight to the strings. The
// name and path are required; a missing or truncated source file reads as
// empty. False when the payload is too short for the UUID, name or path.
bool decodeMeta(ByteView payload, uint16_t formatVersion, MetaInfo& out);

} // namespace KAsset
