#pragma once
// Scene serializer tests: a world with something of every stored kind, a
// canonical description of a world for comparisons, and a check that the
// hierarchy is a tree.

#include "TestSupport.h"
#include "WorldTestSupport.h"

#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/SceneSerializer.h"
#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneJsonIO.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ke::test {

class SceneTest : public WorldTest {
protected:
    using json = nlohmann::json;

    entt::entity make(const std::string& name, entt::entity parent = entt::null)
    {
        const entt::entity e = world.createEntity(name);
        if (parent != entt::null)
            world.reparentEntity(e, parent);
        return e;
    }

    // Names, fixed ids, a nested tree, a lock, level script, streaming texts
    // and every component kind this serializer stores.
    void buildRichWorld(KestrixWorld& w)
    {
        w.setEntityId(w.root, {100, 1});
        player = w.createEntity("Player");
        w.setEntityId(player, {100, 2});
        w.registry.emplace<EditorLockComponent>(player);
        TransformComponent t;
        t.position = {1.5f, -2.0f, 0.1f};
        t.rotation = {0.0f, 90.0f, 0.0f};
        w.registry.emplace<TransformComponent>(player, t);
        w.registry.emplace<MeshComponent>(player, MeshComponent{{7, 8}, 3, true, false, true});
        MaterialComponent m;
        m.asset = {9, 10};
        m.paramOverrides.push_back({"Tint", {1.0f, 0.5f, 0.25f, 1.0f}});
        m.slotOverrides = {{}, {11, 12}, {}};
        w.registry.emplace<MaterialComponent>(player, m);

        weapon = w.createEntity("Weapon");
        w.setEntityId(weapon, {100, 3});
        w.reparentEntity(weapon, player);
        TransformComponent wt;
        wt.scale = {0.5f, 0.5f, 2.0f};
        w.registry.emplace<TransformComponent>(weapon, wt);
        w.registry.emplace<InactiveComponent>(weapon);

        hud = w.createEntity("HUD — überschrift");
        w.setEntityId(hud, {100, 4});
        Transform2DComponent t2;
        t2.position = {10.0f, 20.0f};
        t2.rotation = 45.0f;
        t2.scale = {2.0f, 3.0f};
        w.registry.emplace<Transform2DComponent>(hud, t2);
        const entt::entity empty = w.createEntity("Empty");
        w.setEntityId(empty, {100, 5});
        w.reparentEntity(empty, hud);

        w.levelGraph.variables.push_back(KestrixCode::Variable{});
        w.levelGraph.variables.back().name = "lives";
        w.cellsJson = R"({"cells":[{"name":"a"}]})";
        w.streamingJson = R"({"clusters":[[[100,2]]]})";
    }

    // Every saved entity by id: name, lock, parent, children and components;
    // then the level script and the two streaming texts.
    static json describe(const KestrixWorld& w)
    {
        const entt::registry& reg = w.registry;
        json out = json::object();
        const auto idText = [&](entt::entity e) {
            const auto* id = reg.valid(e) ? reg.try_get<EntityIdComponent>(e) : nullptr;
            return id ? id->uuid.toString() : std::string("none");
        };
        for (auto [e, name] : reg.storage<NameComponent>()->each()) {
            json entry = json::object();
            entry["name"] = name.name;
            entry["locked"] = reg.all_of<EditorLockComponent>(e);
            if (const auto* h = reg.try_get<HierarchyComponent>(e)) {
                entry["parent"] = idText(h->parent);
                json children = json::array();
                for (const entt::entity c : h->children)
                    children.push_back(idText(c));
                entry["children"] = children;
            }
            entry["components"] = serializeComponents(reg, e);
            out["entities"][idText(e)] = entry;
        }
        out["levelScript"] = w.levelScriptJson();
        out["cells"] = w.cellsJson;
        out["streaming"] = w.streamingJson;
        return out;
    }

    // Every entity with a hierarchy entry reachable from the root exactly once,
    // each listed by its parent and pointing back at it.
    static ::testing::AssertionResult hierarchyIsTree(const KestrixWorld& w)
    {
        const entt::registry& reg = w.registry;
        std::set<entt::entity> seen;
        std::vector<entt::entity> stack{w.root};
        if (reg.get<HierarchyComponent>(w.root).parent != entt::null)
            return ::testing::AssertionFailure() << "the root has a parent";
        while (!stack.empty()) {
            const entt::entity e = stack.back();
            stack.pop_back();
            if (!seen.insert(e).second)
                return ::testing::AssertionFailure() << "an entity is reached twice";
            for (const entt::entity c : reg.get<HierarchyComponent>(e).children) {
                if (reg.get<HierarchyComponent>(c).parent != e)
                    return ::testing::AssertionFailure() << "a child does not point back at its parent";
                stack.push_back(c);
            }
        }
        const size_t withHierarchy = reg.storage<HierarchyComponent>()->size();
        if (seen.size() != withHierarchy)
            return ::testing::AssertionFailure()
                   << seen.size() << " of " << withHierarchy << " entities are reachable from the root";
        return ::testing::AssertionSuccess();
    }

    static json cborToJson(const std::vector<uint8_t>& bytes)
    {
        return parseCborBytes(bytes.data(), bytes.data() + bytes.size());
    }

    entt::entity findNamed(const KestrixWorld& w, const std::string& name) const
    {
        for (auto [e, n] : w.registry.storage<NameComponent>()->each())
            if (n.name == name)
                return e;
        return entt::null;
    }

    SceneSerializer serializer;
    TempDir dir;
    entt::entity player = entt::null;
    entt::entity weapon = entt::null;
    entt::entity hud = entt::null;
};

} // namespace ke::test
