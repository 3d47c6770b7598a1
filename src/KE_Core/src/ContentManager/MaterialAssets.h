#pragma once
// Material (type 4) and material function (type 13) asset records.

#include "ContentManager/AssetTypes.h"
#include "ContentManager/ShaderVariants.h"
#include "MaterialGraph/MatShaderGen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A material reduced to constants (from the graph's constant approximation),
// stored as 23 four-byte values in this order.
struct MaterialApprox {
    std::array<float, 3> baseColor{1.0f, 1.0f, 1.0f};
    std::array<float, 3> emissive{};
    int32_t baseColorParam = -1; // index into paramNames of the driving parameter; -1 none
    int32_t emissiveParam = -1;
    float metallic = 0.0f;
    float roughness = 0.5f;
    std::array<std::array<float, 3>, 4> layerColors{};
    uint32_t layerCount = 0; // at most 4

    friend bool operator==(const MaterialApprox&, const MaterialApprox&) = default;
};

struct MaterialAsset : RuntimeAsset {
    std::string linkedPath; // resolved to linkedUuid in packed content
    std::vector<std::string> texturePaths;
    KE::UUID linkedUuid;
    std::vector<KE::UUID> textureUuids; // parallel to texturePaths (packed content)
    std::array<float, 3> baseColor{1.0f, 1.0f, 1.0f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    float opacity = 1.0f;
    std::string fragmentSource;                    // generated forward fragment code
    std::string graphJson;                         // the node graph; empty for materials without one
    uint8_t blendMode = 0;                         // 0 Opaque, 1 Masked, 2 Translucent
    KE::MatDomain domain = KE::MatDomain::Surface; // from code generation; not saved
    bool doubleSided = false;                      // not saved
    std::string vertexSource;                      // world-position offset code
    std::string displacementSource;
    std::string gbufferFragmentSource;
    MaterialApprox approxSurface;
    std::vector<float> paramValues; // 4 per parameter
    std::vector<std::string> paramNames;
    std::vector<uint8_t> paramKinds;   // value kind per parameter (0 a single float)
    std::vector<uint32_t> paramRanges; // per parameter: min and max, as float bit patterns
    std::vector<std::string> paramGroups;
    std::vector<std::string> paramTooltips;
    std::string parentPath; // an instance's parent; empty for a master material
    std::vector<std::string> paramOverrideNames;
    std::vector<std::string> switchOverrideNames;
    std::vector<uint8_t> switchOverrideValues; // 0 or 1 per switchOverrideNames entry
    std::vector<std::string> textureSlotPaths; // textures the graph samples, one per slot
    std::vector<KE::UUID> textureSlotUuids;    // parallel (packed content)
    std::vector<std::string> layers;
    std::vector<KE::MaterialShaderVariant> shaderVariants;
};

struct MaterialFunctionAsset : RuntimeAsset {
    std::string graphJson; // a material graph
};
