#pragma once
// The SDL hit-test hook a KE::Window installs for its `hitTest` function.

#include <SDL3/SDL_video.h>

namespace KE {

// `window` is the KE::Window. Answers SDL_HITTEST_NORMAL when the point or the
// window is missing or no hit test is set, else the hit test's zone unchanged.
SDL_HitTestResult SDLCALL windowHitTestHook(SDL_Window* sdlWindow, const SDL_Point* area, void* window);

} // namespace KE
