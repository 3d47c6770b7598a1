#include "MaterialGraph/ParticleShaderSource.h"

#include "MaterialGraph/MatEmit.h"

namespace KE {
namespace {

std::string vectorLiteral(const char* type, const glm::vec3& v)
{
    return std::string(type) + "(" + fmtF(v.x) + ", " + fmtF(v.y) + ", " + fmtF(v.z) + ")";
}

} // namespace

ParticleShaderGen generateParticleShaderSource(const ParticleEmitterConfig& config, bool metal)
{
    const char* vec3Type = metal ? "float3" : "vec3";
    ParticleShaderGen gen;
    gen.colorFunction = std::string(vec3Type) + " keParticleColor(float t01) { return mix(" +
                        vectorLiteral(vec3Type, config.startColor) + ", " +
                        vectorLiteral(vec3Type, config.endColor) + ", clamp(t01, 0.0, 1.0)); }";
    gen.alphaFunction = "float keParticleAlpha(float t01) { return mix(" + fmtF(config.startAlpha) + ", " +
                        fmtF(config.endAlpha) + ", clamp(t01, 0.0, 1.0)); }";
    return gen;
}

} // namespace KE
