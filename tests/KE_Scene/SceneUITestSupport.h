#pragma once
// A world with scene UI canvases and elements built in a few lines.

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/ScriptComponents.h"
#include "KestrixScene/Components/UIComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace ke::test {

class SceneUITest : public testing::Test {
protected:
    entt::entity canvas(float width, float height, entt::entity parent = entt::null)
    {
        const entt::entity e = world.createEntity("Canvas");
        if (parent != entt::null) {
            EXPECT_TRUE(world.reparentEntity(e, parent));
        }
        world.addComponent(e, UICanvasComponent{width, height, 0, true});
        return e;
    }
    // An element with pivot (0, 0) and anchor 0 unless changed afterwards.
    entt::entity element(entt::entity parent, glm::vec2 position, glm::vec2 size, int32_t layer = 0)
    {
        const entt::entity e = world.createEntity("Element");
        if (parent != entt::null) {
            EXPECT_TRUE(world.reparentEntity(e, parent));
        }
        UIElementComponent el;
        el.position = position;
        el.size = size;
        el.pivot = {0.0f, 0.0f};
        el.layer = layer;
        world.addComponent(e, el);
        return e;
    }
    entt::entity button(entt::entity parent, glm::vec2 position, glm::vec2 size, int32_t layer = 0)
    {
        const entt::entity e = element(parent, position, size, layer);
        world.addComponent(e, UIButtonComponent{});
        return e;
    }
    UIElementComponent& el(entt::entity e) { return world.registry.get<UIElementComponent>(e); }
    uint8_t stateOf(entt::entity e) { return world.registry.get<UIButtonComponent>(e).state; }

    KestrixWorld world;
};

} // namespace ke::test
