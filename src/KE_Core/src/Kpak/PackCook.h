#pragma once
// Cooking of assets for an archive: static meshes get one interleaved vertex
// buffer (MVBO) in place of their separate streams; textures get a full mip
// chain and, when the settings choose one, a block format. Anything that is
// not one of those, or does not meet their conditions, comes back unchanged;
// cooking never fails a build.

#include "Kpak/PackSettings.h"

#include <cstdint>
#include <vector>

namespace KAsset {
class Reader;
}

namespace Kpak {

std::vector<uint8_t> cookAssetForPack(const std::vector<uint8_t>& bytes, const PackSettings& settings);

namespace detail {
// The cooked container of a texture, or an empty array when it stays as it is.
std::vector<uint8_t> cookTexture(const KAsset::Reader& texture, const PackSettings& settings);
} // namespace detail

} // namespace Kpak
