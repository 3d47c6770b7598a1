#pragma once
// Precompiled shader variants of materials (chunk PSHD) and particle graphs
// (chunk PPSD), one per renderer backend.

#include "ContentManager/KAssetFormat.h"
#include "Window/RendererBackend.h"

#include <string>
#include <vector>

namespace KE {

struct MaterialShaderVariant {
    RendererBackend backend = RendererBackend::OpenGL;
    std::string vertex;
    std::string fragment;
    std::string uiVertex;          // empty when none
    std::string clusteredFragment; // fragment of the clustered-lights path
    std::string clusteredVertex;   // empty when that path shares `vertex`

    friend bool operator==(const MaterialShaderVariant&, const MaterialShaderVariant&) = default;
};

struct ParticleShaderVariant {
    RendererBackend backend = RendererBackend::OpenGL;
    std::string vertex;
    std::string fragment;

    friend bool operator==(const ParticleShaderVariant&, const ParticleShaderVariant&) = default;
};

// PSHD, format version 3; at most 255 variants are written, an empty list
// gives an empty payload.
KAsset::Bytes encodeMaterialShaderVariants(const std::vector<MaterialShaderVariant>& variants);
// Reads versions 1 to 3; a damaged payload yields the complete variants before
// the damage.
std::vector<MaterialShaderVariant> decodeMaterialShaderVariants(KAsset::ByteView payload);

// PPSD: u8 count (at most 255), then backend, vertex, fragment per variant; an
// empty list gives an empty payload.
KAsset::Bytes encodeParticleShaderVariants(const std::vector<ParticleShaderVariant>& variants);
std::vector<ParticleShaderVariant> decodeParticleShaderVariants(KAsset::ByteView payload);

} // namespace KE
