#pragma once
// The graphics interface a renderer (and the window's surface) is built for.
// The numeric ids are stored in config.json and in compiled shader variants.

#include <cstdint>

namespace KE {

enum class RendererBackend : uint8_t {
    OpenGL = 0,
    Vulkan = 1,
    D3D11 = 2,
    D3D12 = 3,
    Metal = 4,
    Software = 5,
};

// "OpenGL", "Vulkan", "D3D11", "D3D12", "Metal", "Software"; "unknown" for any
// other id (stored settings may carry ids this build does not know).
const char* rendererBackendName(RendererBackend backend);

// The backend this system runs for a requested one: Metal exists only on Apple
// systems, elsewhere a request for it runs OpenGL (so stored settings keep
// their meaning). Every other id is returned unchanged.
RendererBackend hostRendererBackend(RendererBackend requested);

} // namespace KE
