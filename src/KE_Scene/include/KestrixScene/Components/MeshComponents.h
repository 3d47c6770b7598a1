#pragma once
// A static mesh drawn at the entity and the material it is drawn with.

#include "Platform/UUID.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct MeshComponent {
    KE::UUID asset;      // static mesh asset; null = none
    uint8_t lodBias = 0; // 0 = automatic
    bool visible = true;
    bool castsShadow = true;
    bool receivesShadow = true;
    // Run time: set whenever `asset` is newly assigned so its consumers refresh.
    bool assetChanged = true;
};

// A per-entity value of one named material parameter.
struct MaterialParamOverride {
    std::string name;
    glm::vec4 value{0.0f, 0.0f, 0.0f, 0.0f};
};

struct MaterialComponent {
    KE::UUID asset;
    bool assetChanged = true; // run time, as in `MeshComponent`
    std::vector<MaterialParamOverride> paramOverrides;
    // Material asset per mesh material slot, by slot index; a null entry overrides nothing.
    std::vector<KE::UUID> slotOverrides;
};
