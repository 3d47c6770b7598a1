#pragma once
// Particle graph asset record (type 18).

#include "ContentManager/AssetTypes.h"
#include "ContentManager/ShaderVariants.h"

#include <string>
#include <vector>

struct ParticleGraphAsset : RuntimeAsset {
    std::string graphJson; // a particle graph
    std::vector<KE::ParticleShaderVariant> shaderVariants;
};
