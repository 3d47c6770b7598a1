// Layouts of renderer-interface records that the GPU back ends copy byte for
// byte into shader inputs: checked once, where the interface is built.

#include "IRenderer.h"

#include <cstddef>

static_assert(sizeof(IRenderer::GpuParticleParams) == 64, "the GPU particle block is 64 bytes");
static_assert(offsetof(IRenderer::GpuParticleParams, maxParticles) == 4 &&
                  offsetof(IRenderer::GpuParticleParams, camPos) == 16 &&
                  offsetof(IRenderer::GpuParticleParams, wind) == 28 &&
                  offsetof(IRenderer::GpuParticleParams, coverage) == 40 &&
                  offsetof(IRenderer::GpuParticleParams, boxTop) == 60,
              "the GPU particle block keeps its field offsets");
static_assert(sizeof(ParticlePreviewInstance) == 32 && offsetof(ParticlePreviewInstance, size) == 12 &&
                  offsetof(ParticlePreviewInstance, alpha) == 28,
              "the particle preview shader reads 32-byte instances");
