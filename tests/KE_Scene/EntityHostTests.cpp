// Entity host: which entities get a class instance, the events they receive,
// spawning with default components, and clean-up of gone entities.

#include "HostTestSupport.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/EntityHost.h"
#include "KestrixScene/SceneSerializer.h"

#include "KestrixCode/CompiledClassTable.h"

#include <gtest/gtest.h>

namespace {

using ke::test::markingGraph;

class EntityHostTest : public ke::test::HostTest {
protected:
    entt::entity scripted(const std::string& name, const KE::UUID& asset, bool enabled = true)
    {
        const entt::entity e = world.createEntity(name);
        ScriptComponent s;
        s.asset = asset;
        s.enabled = enabled;
        world.registry.emplace<ScriptComponent>(e, s);
        return e;
    }
    entt::entity childNamed(entt::entity parent, const std::string& name)
    {
        for (entt::entity c : childrenOf(parent))
            if (nameOf(c) == name)
                return c;
        return entt::null;
    }

    EntityHost host;
};

TEST_F(EntityHostTest, OnlyEnabledActiveEntitiesNamingALoadedClassAreBound)
{
    const KE::UUID cls = addClass("Classes/Door", markingGraph({"Construct", "BeginPlay", "Tick"}));
    ScriptAsset lua;
    lua.name = lua.path = "Scripts/door.lua";
    const KE::UUID luaId = content.registerScript(lua);
    const entt::entity good = scripted("Good", cls);
    const entt::entity off = scripted("Off", cls, false);
    const entt::entity text = scripted("Lua", luaId);
    const entt::entity parent = world.createEntity("Hidden");
    world.registry.emplace<InactiveComponent>(parent);
    const entt::entity hidden = scripted("UnderHidden", cls);
    world.reparentEntity(hidden, parent);

    host.begin(&runtime, &world, &content);
    const uint32_t id = host.instanceOf(good);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host.instanceByEntity.size(), 1u);
    for (entt::entity e : {off, text, hidden})
        EXPECT_EQ(host.instanceOf(e), 0u) << nameOf(e);
    EXPECT_EQ(host.entityOf(id), good);
    EXPECT_EQ(runtime.ownedEntity(id), static_cast<uint32_t>(good));
    EXPECT_EQ(runtime.baseClassOf(id), "Entity");
    EXPECT_EQ(ran(id, "Construct"), 1.0f);
    EXPECT_EQ(ran(id, "BeginPlay"), 1.0f);
    EXPECT_EQ(log.count("EntityHost: 1 entity class instance(s) running"), 1);

    host.tick(0.016f);
    EXPECT_EQ(ran(id, "Tick"), 1.0f);
    host.end();
    EXPECT_FALSE(runtime.alive(id));
    EXPECT_EQ(host.runtime, nullptr);
}

TEST_F(EntityHostTest, AWorldWhoseOnlyScriptedEntityIsInactiveBindsNothingQuietly)
{
    const entt::entity e = scripted("Asleep", addClass("Classes/Door", markingGraph({})));
    world.registry.emplace<InactiveComponent>(e);
    host.begin(&runtime, &world, &content);
    EXPECT_TRUE(host.instanceByEntity.empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(EntityHostTest, BindRunsTheBaseClassChainAndReportsAMissingClass)
{
    addClass("Classes/Base", markingGraph({"BeginPlay"}), "PlayerCharacter");
    addClass("Classes/Hero", markingGraph({"Tick"}), "Classes/Base");
    const entt::entity e = world.createEntity("Hero");
    host.begin(&runtime, &world, &content);

    const uint32_t id = host.bind(e, "Classes/Hero");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ran(id, "BeginPlay"), 1.0f); // inherited handler
    EXPECT_EQ(runtime.baseClassOf(id), "PlayerCharacter");
    EXPECT_TRUE(runtime.instanceIsA(id, "Classes/Base"));

    EXPECT_EQ(host.bind(e, "Classes/Nope"), 0u);
    EXPECT_EQ(
        log.count("Entity " + std::to_string(static_cast<uint32_t>(e)) +
                  ": KestrixCode class 'Classes/Nope' was not found — no logic will run on this entity"),
        1);
    EntityHost idle;
    EXPECT_EQ(idle.bind(e, "Classes/Hero"), 0u);
}

TEST_F(EntityHostTest, ACompiledClassIsPreferredOverTheGraphs)
{
    struct Compiled : KestrixCode::CompiledInstance {
        const char* classKey() const override { return "Classes/Fast"; }
    };
    static const KestrixCode::CompiledClassEntry entry{
        "Classes/Fast", []() -> KestrixCode::CompiledInstance* { return new Compiled; },
        [](KestrixCode::CompiledInstance* c) { delete c; }};
    KestrixCode::compiledClasses().classes["Classes/Fast"] = &entry;
    addClass("Classes/Fast", markingGraph({"BeginPlay"}));
    host.begin(&runtime, &world, &content);
    const uint32_t id = host.bind(world.createEntity("F"), "Classes/Fast");
    KestrixCode::compiledClasses().classes.erase("Classes/Fast");
    ASSERT_NE(id, 0u);
    EXPECT_NE(runtime.find(id)->compiled, nullptr);
    EXPECT_EQ(runtime.find(id)->compiled->m_ctx.instance, id);
}

TEST_F(EntityHostTest, ADestroyedEntityLosesItsInstanceAtTheNextTick)
{
    const KE::UUID cls = addClass("Classes/Door", markingGraph({"Tick", "Destruct"}));
    const entt::entity a = scripted("A", cls);
    const entt::entity b = scripted("B", cls);
    host.begin(&runtime, &world, &content);
    const uint32_t ia = host.instanceOf(a);
    const uint32_t ib = host.instanceOf(b);
    world.destroyEntity(a);
    host.tick(0.016f);
    EXPECT_EQ(host.instanceOf(a), 0u);
    EXPECT_FALSE(runtime.alive(ia));
    EXPECT_EQ(runtime.find(ia), nullptr);
    EXPECT_EQ(ran(ib, "Tick"), 1.0f);
    EXPECT_EQ(host.entityOf(ia), entt::null);
}

TEST_F(EntityHostTest, APlayerCharacterClassSpawnsAsACharacterWithItsCamera)
{
    addClass("Classes/Heroes/Knight.kcls", markingGraph({"BeginPlay"}), "PlayerCharacter");
    host.begin(&runtime, &world, &content);
    const float at[3] = {1.0f, 2.0f, 3.0f};
    const EntityHost::Spawned s = host.spawn("Classes/Heroes/Knight.kcls", entt::null, at, nullptr);
    ASSERT_NE(s.instance, 0u);
    EXPECT_EQ(host.instanceOf(s.entity), s.instance);
    EXPECT_EQ(ran(s.instance, "BeginPlay"), 1.0f);
    EXPECT_EQ(nameOf(s.entity), "Knight");
    EXPECT_EQ(parentOf(s.entity), world.root);
    const entt::registry& reg = world.registry;
    EXPECT_EQ(reg.get<TransformComponent>(s.entity).position, glm::vec3(1, 2, 3));
    EXPECT_EQ(reg.get<TransformComponent>(s.entity).rotation, glm::vec3(0));
    const auto& collider = reg.get<ColliderComponent>(s.entity);
    EXPECT_EQ(collider.shape, ColliderShape::Capsule);
    EXPECT_FLOAT_EQ(collider.radius, 0.35f);
    EXPECT_FLOAT_EQ(collider.height, 1.8f);
    EXPECT_EQ(reg.get<RigidBodyComponent>(s.entity).type, BodyType::Kinematic);
    EXPECT_EQ(reg.get<MovementComponent>(s.entity).moveSpace, MoveSpace::Camera);
    EXPECT_TRUE(reg.get<MovementComponent>(s.entity).orientToMovement);
    EXPECT_TRUE(reg.all_of<CharacterControllerComponent>(s.entity));
    EXPECT_TRUE(reg.all_of<SkeletalMeshComponent>(s.entity));
    const entt::entity camera = childNamed(s.entity, "Camera");
    ASSERT_NE(camera, entt::null);
    EXPECT_TRUE(reg.get<CameraComponent>(camera).isMain);
    EXPECT_TRUE((reg.all_of<CameraRigComponent, TransformComponent>(camera)));
}

TEST_F(EntityHostTest, SpawnNamesControllersAndPayloadsAndRefusesUnknownClasses)
{
    addClass("Classes/Brain", markingGraph({}), "PlayerController");
    // A base class with its own payload: a derived class without one takes
    // it and is renamed; a class with its own payload keeps its root's name.
    KestrixWorld scratch;
    const entt::entity lamp = scratch.createEntity("Lamp");
    scratch.registry.emplace<LightComponent>(lamp);
    const std::vector<uint8_t> payload = SceneSerializer().serializeSubtree(scratch, lamp);
    addClass("Classes/LampBase", markingGraph({}), "Entity", payload);
    addClass("Classes/RedLamp", markingGraph({}), "Classes/LampBase");
    addClass("Classes/OwnLamp", markingGraph({}), "Entity", payload);
    host.begin(&runtime, &world, &content);
    const entt::entity parent = world.createEntity("Holder");

    const EntityHost::Spawned brain = host.spawn("Classes/Brain", parent, nullptr, nullptr);
    ASSERT_NE(brain.instance, 0u);
    EXPECT_EQ(nameOf(brain.entity), "Brain");
    EXPECT_EQ(parentOf(brain.entity), parent);
    EXPECT_FALSE(world.registry.all_of<TransformComponent>(brain.entity));
    EXPECT_TRUE(childrenOf(brain.entity).empty());

    const EntityHost::Spawned red = host.spawn("Classes/RedLamp", entt::null, nullptr, nullptr);
    EXPECT_EQ(nameOf(red.entity), "RedLamp");
    EXPECT_TRUE(world.registry.all_of<LightComponent>(red.entity));
    const EntityHost::Spawned own = host.spawn("Classes/OwnLamp", entt::null, nullptr, nullptr);
    EXPECT_EQ(nameOf(own.entity), "Lamp");

    const size_t before = liveEntities();
    const EntityHost::Spawned none = host.spawn("Classes/Missing", entt::null, nullptr, nullptr);
    EXPECT_EQ(none.instance, 0u);
    EXPECT_EQ(none.entity, entt::null);
    EXPECT_EQ(liveEntities(), before);
}

TEST_F(EntityHostTest, DefaultComponentsByEngineClass)
{
    const struct {
        const char* engineClass;
        bool empty;
    } cases[] = {{"Object", true},
                 {"", true},
                 {"PlayerController", true},
                 {"Entity", false},
                 {"PlayerCharacter", false}};
    for (const auto& c : cases)
        EXPECT_EQ(EntityHost::defaultComponents(c.engineClass).empty(), c.empty) << c.engineClass;
}

} // namespace
