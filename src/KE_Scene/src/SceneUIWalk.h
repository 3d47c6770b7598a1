#pragma once
// The walk both scene UI extraction and scene UI input follow, so that input
// reaches exactly the elements that are drawn, each at its own canvas's scale.
// Internal to the scene library.

#include <entt/entt.hpp>

#include <glm/vec2.hpp>

#include <functional>

namespace KE::sceneui {

// True when no entity of the registry is inactive (the common case).
bool noneInactive(const entt::registry& registry);
// Alive, and neither it nor any of its first 255 ancestors is marked inactive.
bool entityActive(const entt::registry& registry, entt::entity entity);

// Visits every element that extraction draws, in drawing order before the
// layer sort: active canvases from the last stored to the first, and for
// each the elements it owns (an element without a canvas above it belongs to
// the primary canvas, the last active one) from the last stored to the first.
// `visit` receives the element and its canvas's scale.
void forEachDrawnElement(const entt::registry& registry, float viewportWidth, float viewportHeight,
                         const std::function<void(entt::entity, glm::vec2 scale)>& visit);

} // namespace KE::sceneui
