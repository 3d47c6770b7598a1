#pragma once
// The section table of a mesh (chunk MSEC): draw ranges of the index list,
// each with its material.

#include "ContentManager/KAssetFormat.h"
#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

struct MeshSection {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    std::string materialPath; // may be empty
    UUID materialId;          // may be null

    friend bool operator==(const MeshSection&, const MeshSection&) = default;
};

// u32 count, then per section: u32 firstIndex, u32 indexCount, string
// materialPath, UUID materialId (at least 28 bytes each).
KAsset::Bytes encodeMeshSections(const std::vector<MeshSection>& sections);

// False for a payload under 4 bytes, a count that cannot fit (list left
// empty), or an entry cut short (the complete sections before it are kept).
// Bytes after the last entry are ignored.
bool decodeMeshSections(KAsset::ByteView payload, std::vector<MeshSection>& out);

// Whether the sections tile [0, indexCount) in order without gaps or overlap.
// An empty list covers nothing.
bool meshSectionsCover(const std::vector<MeshSection>& sections, uint64_t indexCount);

// For each LOD section the index of the base section with the same material
// (same non-null id, or same non-empty path; first match wins), else its own
// position when the base has that many sections, else -1.
std::vector<int32_t> lodSlotMap(const std::vector<MeshSection>& lod, const std::vector<MeshSection>& base);

} // namespace KE
