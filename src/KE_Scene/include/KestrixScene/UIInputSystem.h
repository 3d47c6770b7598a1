#pragma once
// UIInputSystem gives the scene's component-based UI its pointer behaviour:
// once per frame it finds the element under the pointer, keeps hover and
// press state between frames, sets the visual state of every button and
// reports clicks and hover changes for the application to deliver to the
// entities' scripts. Only elements that UISystem::extract draws can be hit,
// each at its own canvas's scale. Static functions; the caller owns the state.

#include <entt/entt.hpp>

#include <cstdint>
#include <unordered_set>
#include <vector>

class KestrixWorld;

// What happened to an element; delivered to scripts as onClick,
// onHoverEnter and onHoverExit.
enum class UIScriptEvent : uint8_t { Click = 0, HoverEnter = 1, HoverExit = 2 };

class UIInputSystem {
public:
    struct InputState {
        std::unordered_set<entt::entity> hovered; // the element under the pointer, or nothing
        entt::entity pressTarget = entt::null;    // the element the pointer went down over
        bool wasDown = false;                     // the pointer-down flag of the previous update
    };

    struct PointerEvent {
        uint32_t entity = 0;
        UIScriptEvent kind = UIScriptEvent::Click;
    };

    // One frame of pointer input in pixels of the target UISystem draws into
    // (origin top-left). The hit is the drawn element with a button or a
    // script under the pointer, edges included, with the greatest layer and
    // nesting key (the later drawn on a tie); none when the pointer is not
    // available. Appends hover exits, then a hover enter, then a click (on
    // release over the element the press began on).
    static void update(KestrixWorld& world, InputState& state, float viewportWidth, float viewportHeight,
                       float pointerX, float pointerY, bool pointerDown, bool pointerAvailable,
                       std::vector<PointerEvent>& out);
};
