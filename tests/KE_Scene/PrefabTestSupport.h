#pragma once
// Prefab tests: a prefab authored as entities of a world of its own and
// written as a subtree payload (so record values are exactly what the
// codecs write), placed into the test world as an instance.

#include "WorldTestSupport.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/Components/PrefabComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ke::test {

class PrefabTest : public WorldTest {
protected:
    using json = nlohmann::json;
    using Binding = PrefabInstanceComponent::Binding;
    using Override = PrefabInstanceComponent::Override;

    static constexpr KE::UUID kAsset{0xA5, 0x5E7};
    static constexpr KE::UUID kRootRecord{1, 1};
    static constexpr KE::UUID kLampRecord{1, 2};
    static constexpr KE::UUID kCrateRecord{1, 3};

    // The prefab "Rig": a root with a transform, a "Lamp" child with a
    // transform and a light, and a "Crate" child with a mesh.
    PrefabTest()
    {
        rig = authored("Rig", kRootRecord, author.root);
        author.registry.emplace<TransformComponent>(rig, transformAt({5.0f, 0.0f, 0.0f}));
        lamp = authored("Lamp", kLampRecord, rig);
        author.registry.emplace<TransformComponent>(lamp, transformAt({0.0f, 2.0f, 0.0f}));
        LightComponent light;
        light.intensity = 2.0f;
        light.range = 8.0f;
        author.registry.emplace<LightComponent>(lamp, light);
        crate = authored("Crate", kCrateRecord, rig);
        author.registry.emplace<MeshComponent>(crate, MeshComponent{{7, 7}, 0, true, true, true});
    }

    static TransformComponent transformAt(glm::vec3 position)
    {
        TransformComponent t;
        t.position = position;
        return t;
    }

    // An entity of the prefab's world with a fixed record id.
    entt::entity authored(const std::string& name, const KE::UUID& id, entt::entity parent)
    {
        const entt::entity e = author.createEntity(name);
        author.setEntityId(e, id);
        author.reparentEntity(e, parent);
        return e;
    }

    std::vector<uint8_t> payload() { return serializer.serializeSubtree(author, rig); }

    // Places the prefab the way the editor does: fresh ids, the bindings
    // reported, and an instance component without overrides.
    entt::entity place(const std::vector<uint8_t>& bytes, entt::entity parent = entt::null)
    {
        std::vector<Binding> bindings;
        const entt::entity root = serializer.instantiatePrefab(world, bytes, parent, false, &bindings);
        EXPECT_NE(root, entt::null);
        if (root != entt::null)
            world.registry.emplace<PrefabInstanceComponent>(root,
                                                            PrefabInstanceComponent{kAsset, bindings, {}});
        return root;
    }
    entt::entity place() { return place(payload()); }

    const PrefabInstanceComponent& instanceOf(entt::entity root)
    {
        return world.registry.get<PrefabInstanceComponent>(root);
    }
    // The instance entity bound to a record; null when none lives.
    entt::entity boundTo(entt::entity root, const KE::UUID& record)
    {
        for (const Binding& b : instanceOf(root).bindings)
            if (b.templateId == record)
                return world.findByEntityId(b.entityId);
        return entt::null;
    }
    bool hasBindingFor(entt::entity root, const KE::UUID& record)
    {
        for (const Binding& b : instanceOf(root).bindings)
            if (b.templateId == record)
                return true;
        return false;
    }
    entt::entity childNamed(entt::entity parent, const std::string& name)
    {
        for (const entt::entity c : childrenOf(parent))
            if (nameOf(c) == name)
                return c;
        return entt::null;
    }
    static bool sameOverride(const Override& a, const Override& b)
    {
        return a.recordId == b.recordId && a.component == b.component && a.property == b.property;
    }
    std::vector<std::string> overridesText(entt::entity root)
    {
        std::vector<std::string> out;
        for (const Override& o : instanceOf(root).overrides)
            out.push_back(o.recordId.toString().substr(31) + ":" + o.component + ":" + o.property);
        return out;
    }

    static std::vector<uint8_t> cbor(const json& document) { return json::to_cbor(document); }
    static json uuid(const KE::UUID& id) { return json::array({id.hi, id.lo}); }

    KestrixWorld author;
    SceneSerializer serializer;
    entt::entity rig = entt::null;
    entt::entity lamp = entt::null;
    entt::entity crate = entt::null;
};

} // namespace ke::test
