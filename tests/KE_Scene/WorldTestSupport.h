#pragma once
// A fresh world with the log captured, and short readers of the tree.

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "LogCapture.h"

#include <string>
#include <vector>

namespace ke::test {

class WorldTest : public LogTest {
protected:
    std::vector<entt::entity> childrenOf(entt::entity e) const
    {
        return world.registry.get<HierarchyComponent>(e).children;
    }
    entt::entity parentOf(entt::entity e) const { return world.registry.get<HierarchyComponent>(e).parent; }
    std::string nameOf(entt::entity e) const { return world.registry.get<NameComponent>(e).name; }
    size_t liveEntities() { return world.registry.storage<entt::entity>().in_use(); }

    // An entity the world does not know about yet: a bare registry entity
    // with a name and a hierarchy entry, linked to nothing.
    entt::entity bareEntity(const std::string& name)
    {
        const entt::entity e = world.registry.create();
        world.registry.emplace<NameComponent>(e, NameComponent{name});
        world.registry.emplace<HierarchyComponent>(e);
        return e;
    }
    // Links child under parent by hand, both ways, without any check.
    void link(entt::entity parent, entt::entity child)
    {
        world.registry.get<HierarchyComponent>(parent).children.push_back(child);
        world.registry.get<HierarchyComponent>(child).parent = parent;
    }

    KestrixWorld world;
    CaptureSink log;
};

} // namespace ke::test
