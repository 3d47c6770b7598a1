#include "Window/RendererBackend.h"

namespace KE {

const char* rendererBackendName(RendererBackend backend)
{
    switch (backend) {
    case RendererBackend::OpenGL:
        return "OpenGL";
    case RendererBackend::Vulkan:
        return "Vulkan";
    case RendererBackend::D3D11:
        return "D3D11";
    case RendererBackend::D3D12:
        return "D3D12";
    case RendererBackend::Metal:
        return "Metal";
    case RendererBackend::Software:
        return "Software";
    }
    return "unknown";
}

RendererBackend hostRendererBackend(RendererBackend requested)
{
#ifdef __APPLE__
    return requested;
#else
    return requested == RendererBackend::Metal ? RendererBackend::OpenGL : requested;
#endif
}

} // namespace KE
