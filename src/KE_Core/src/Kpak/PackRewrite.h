#pragma once
// Rewrites an asset for a packed game: content-path references become UUIDs
// in their own chunks (MRFU, MSEC ids, SCNU, MTLU) and the path fields are
// blanked; graph materials get a constant approximation of their (or an
// ancestor's) graph; shaders are pre-baked when the settings ask for it.
// The result depends only on its inputs, so equal inputs give equal bytes.

#include "Kpak/PackCache.h"
#include "Kpak/PackSettings.h"
#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kpak {

// Content path -> id of every asset in the build.
using PackPathMap = std::unordered_map<std::string, KE::UUID>;
// Content path -> the asset's bytes as read (owned by the caller).
using PackByteMap = std::unordered_map<std::string, const std::vector<uint8_t>*>;

// Meshes, materials, scenes and particle graphs are rebuilt; anything else,
// and anything that is not a container, comes back unchanged. Every non-empty
// path resolved is recorded in `deps.refs` (null id when unknown), every parent
// material read in `deps.parents`.
std::vector<uint8_t> rewriteRefsForPack(const std::vector<uint8_t>& bytes, const PackPathMap& paths,
                                        const PackSettings& settings, const PackByteMap& byteMap,
                                        PackDeps& deps);

} // namespace Kpak
