#pragma once
// The colour and alpha over-life functions of a particle shader, written from
// an emitter's settings. The renderers paste both into their particle vertex
// shaders and call them with the particle's normalised age.

#include "MaterialGraph/ParticleEmitterConfig.h"

#include <string>

namespace KE {

struct ParticleShaderGen {
    // "<vec3|float3> keParticleColor(float t01)": the start colour mixed
    // towards the end colour by t01 clamped to [0, 1].
    std::string colorFunction;
    // "float keParticleAlpha(float t01)": the same for the alpha.
    std::string alphaFunction;
};

// GLSL when `metal` is false, MSL when true. Numbers are written with six
// decimals; a non-finite setting is written as a finite literal (NaN as 0,
// an infinity as the largest float of its sign) so the shader compiles.
ParticleShaderGen generateParticleShaderSource(const ParticleEmitterConfig& config, bool metal);

} // namespace KE
