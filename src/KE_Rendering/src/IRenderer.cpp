#include "IRenderer.h"

// The default bodies live here, so the interface's virtual table has one home:
// the rendering library.

IRenderer::~IRenderer() = default;

void IRenderer::WaitForFrame()
{
}

IRenderer::FrameGpuStats IRenderer::GetFrameGpuStats() const
{
    return FrameGpuStats{};
}

void IRenderer::AttachWindow(KE::Window*)
{
}
void IRenderer::DetachWindow(KE::Window*)
{
}
void IRenderer::RenderWindow(KE::Window*)
{
}

void IRenderer::SetWorld(KestrixWorld* w)
{
    world = w;
}

void IRenderer::SetContentManager(ContentManager* cm)
{
    contentManager = cm;
}

void IRenderer::SetVSync(bool)
{
}

void IRenderer::SetEditorCamera(const EditorCameraOverride& camera)
{
    editorCamera = camera;
}

void IRenderer::SetBloomSettings(const BloomSettings&)
{
}
void IRenderer::SetAntiAliasingSettings(const AntiAliasingSettings&)
{
}
void IRenderer::SetSSAOSettings(const SSAOSettings&)
{
}
void IRenderer::SetShadowSettings(const ShadowSettings&)
{
}
void IRenderer::SetGISettings(const GISettings&)
{
}
void IRenderer::SetSSRSettings(const SSRSettings&)
{
}
void IRenderer::SetOcclusionCullingSettings(const OcclusionCullingSettings&)
{
}
void IRenderer::SetDepthOfFieldSettings(const DepthOfFieldSettings&)
{
}
void IRenderer::SetMotionBlurSettings(const MotionBlurSettings&)
{
}
void IRenderer::SetGIReflectionSettings(const GIReflectionSettings&)
{
}

void IRenderer::SetRenderPath(KE::RenderPath path)
{
    renderPath = path;
}

void IRenderer::SetShadowDebug(bool)
{
}

void IRenderer::SetViewMode(KE::ViewMode mode)
{
    viewMode = mode;
}

void IRenderer::SetEnvironmentSettings(const EnvironmentSettings& settings)
{
    environment = settings;
}

void IRenderer::SetGpuParticleParams(const GpuParticleParams&)
{
}
void IRenderer::SetViewportSize(uint32_t, uint32_t)
{
}

IRenderer::TextureHandle IRenderer::GetViewportTexture()
{
    return viewportTexture;
}

bool IRenderer::CaptureViewport(std::vector<uint8_t>&, uint32_t&, uint32_t&)
{
    return false;
}

bool IRenderer::RenderSceneImage(const EditorCameraOverride&, uint32_t, uint32_t, std::vector<uint8_t>&)
{
    return false;
}

void IRenderer::InvalidateMaterial(const KE::UUID&)
{
}
void IRenderer::WarmupMaterials(const std::vector<KE::UUID>&)
{
}

IRenderer::TextureHandle IRenderer::RenderMaterialPreview(ContentManager&, const KE::UUID&, uint32_t, float,
                                                          float, float, int32_t, const KE::UUID&, float)
{
    return nullptr;
}

bool IRenderer::SupportsTessellation() const
{
    return false;
}

IRenderer::TextureHandle IRenderer::RenderSkeletalPreview(ContentManager&, const KE::UUID&,
                                                          const std::vector<glm::mat4>&, uint32_t, uint32_t,
                                                          float, float, float, bool, glm::mat4*)
{
    return nullptr;
}

IRenderer::TextureHandle IRenderer::RenderWorldPreview(ContentManager&, KestrixWorld&, uint32_t, uint32_t,
                                                       const EditorCameraOverride&, const glm::vec3&,
                                                       const WorldPreviewEnv&, glm::mat4*, uint32_t)
{
    return nullptr;
}

IRenderer::TextureHandle IRenderer::RenderParticlePreview(ContentManager&, const KE::UUID&, const KE::UUID&,
                                                          const std::vector<ParticlePreviewInstance>&,
                                                          uint32_t, float, float, float)
{
    return nullptr;
}

bool IRenderer::RenderAssetThumbnail(ContentManager&, ThumbnailKind, const KE::UUID&, uint32_t,
                                     std::vector<uint8_t>&)
{
    return false;
}

bool IRenderer::RenderParticleThumbnail(ContentManager&, const KE::UUID&,
                                        const std::vector<ParticlePreviewInstance>&, uint32_t,
                                        std::vector<uint8_t>&)
{
    return false;
}

bool IRenderer::RenderWidgetThumbnail(const std::vector<UIRenderObject>&, uint32_t, std::vector<uint8_t>&)
{
    return false;
}

void IRenderer::InvalidateMesh(const KE::UUID&)
{
}
void IRenderer::InvalidateTexture(const KE::UUID&)
{
}

IRenderer::TextureHandle IRenderer::CreateImGuiTexture(const void*, int32_t, int32_t)
{
    return nullptr;
}

void IRenderer::DestroyImGuiTexture(TextureHandle)
{
}
void IRenderer::SetMoonTexture(const void*, int32_t, int32_t)
{
}
void IRenderer::SetDebugLines(const std::vector<DebugLine>&)
{
}
void IRenderer::SetSwapchainPostProcessing(bool)
{
}
