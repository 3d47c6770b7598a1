#pragma once
// Light sources, projected decals and the marker of the world's built-in Sun
// and Moon lights.

#include "Platform/UUID.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

// Values from 3 up are kept as read; renderers ignore them.
enum class LightType : uint8_t { Directional = 0, Point = 1, Spot = 2 };

struct LightComponent {
    LightType type = LightType::Point;
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;       // metres, point and spot lights
    float spotAngle = 30.0f;   // degrees, edge to edge of the cone
    float cullDistance = 0.0f; // metres; 0 = never culled
    bool castsShadow = false;
    bool visible = true;
};

// Marks one of the two lights the world keeps under its sky entity. Engine
// generated: never written to scene documents and recreated after every load.
struct EnvironmentLightComponent {
    enum class Role : uint8_t { Sun = 0, Moon = 1 };
    Role role = Role::Sun;
};

// A texture projected along the entity's local Y axis through its scaled box.
struct DecalComponent {
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f}; // tint; alpha fades the whole decal
    float roughness = 0.5f;
    KE::UUID texture; // null = none
};
