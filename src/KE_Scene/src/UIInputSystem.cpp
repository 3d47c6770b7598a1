#include "KestrixScene/UIInputSystem.h"

#include "SceneUIWalk.h"

#include "KestrixScene/Components/ScriptComponents.h"
#include "KestrixScene/Components/UIComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/UISystem.h"

#include <cstdint>

namespace {

uint32_t handleOf(entt::entity e)
{
    return entt::to_integral(e);
}

// The element under the pointer among those drawn; null when none.
entt::entity hitTest(const entt::registry& reg, float viewportWidth, float viewportHeight, float x, float y)
{
    entt::entity hit = entt::null;
    int64_t bestKey = 0;
    KE::sceneui::forEachDrawnElement(
        reg, viewportWidth, viewportHeight, [&](entt::entity e, glm::vec2 scale) {
            if (!reg.any_of<UIButtonComponent, ScriptComponent>(e))
                return;
            glm::vec2 pos, size;
            if (!UISystem::computeScreenRect(reg, e, viewportWidth, viewportHeight, scale.x, scale.y, pos,
                                             size))
                return;
            if (!(pos.x <= x && x <= pos.x + size.x && pos.y <= y && y <= pos.y + size.y))
                return;
            const int64_t key =
                int64_t(reg.get<UIElementComponent>(e).layer) * 256 + UISystem::nestingDepth(reg, e);
            // Visited later means drawn later: it wins a tie.
            if (hit == entt::null || key >= bestKey) {
                hit = e;
                bestKey = key;
            }
        });
    return hit;
}

} // namespace

void UIInputSystem::update(KestrixWorld& world, InputState& state, float viewportWidth, float viewportHeight,
                           float pointerX, float pointerY, bool pointerDown, bool pointerAvailable,
                           std::vector<PointerEvent>& out)
{
    entt::registry& reg = world.registry;
    const entt::entity hit =
        pointerAvailable ? hitTest(reg, viewportWidth, viewportHeight, pointerX, pointerY) : entt::null;

    for (const entt::entity e : state.hovered) {
        if (e != hit)
            out.push_back({handleOf(e), UIScriptEvent::HoverExit});
    }
    if (hit != entt::null && !state.hovered.count(hit))
        out.push_back({handleOf(hit), UIScriptEvent::HoverEnter});
    if (pointerDown && !state.wasDown)
        state.pressTarget = hit;
    if (state.wasDown && !pointerDown) {
        if (state.pressTarget != entt::null && state.pressTarget == hit)
            out.push_back({handleOf(hit), UIScriptEvent::Click});
        state.pressTarget = entt::null;
    }
    for (auto [e, button] : reg.view<UIButtonComponent>().each()) {
        if (pointerDown && e == state.pressTarget)
            button.state = 2;
        else
            button.state = e == hit ? 1 : 0;
    }
    state.hovered.clear();
    if (hit != entt::null)
        state.hovered.insert(hit);
    state.wasDown = pointerDown;
}
