#pragma once
// Options of one archive build, passed by const reference to every adding
// operation of KpakWriter. Default-constructed: stored, not encrypted, no
// cooking, no shader baking, no callbacks.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kpak {

struct PackSettings {
    uint8_t codec = 0; // 0 stored, 1 LZ4 (high compression), 2 Zstandard; others store
    int32_t level = 0; // 0 or less: 9 for LZ4, 19 for Zstandard
    bool encrypt = false;
    std::array<uint8_t, 32> key{};
    std::vector<std::string> exclude; // glob patterns of pack paths left out

    bool cook = false;          // cook static meshes and textures while packing
    uint8_t textureFormat = 0;  // 0 none, 1 ASTC 4x4, 2 BC7, 3 BC3, 4 BC1, 5 BC4, 6 BC5
    uint8_t textureQuality = 0; // 0 fast, 1 medium, 2 and above thorough
    bool cookTextureArrays = false;
    uint32_t shaderTarget = 0; // handed to the shader bakers; 0 disables baking

    // (fragment source, vertex source, shader target) -> shader-variant payload
    std::function<std::vector<uint8_t>(const std::string&, const std::string&, uint32_t)> bakeMaterialShader;
    // (particle graph text, shader target) -> shader-variant payload
    std::function<std::vector<uint8_t>(const std::string&, uint32_t)> bakeParticleShader;
    // (pack path, reused from the previous archive)
    std::function<void(const std::string&, bool)> onEntryPacked;
    std::function<void(const std::string&)> onWarning;
};

} // namespace Kpak
