// Entity save state with the "Save Game" variables of the entity's
// KestrixCode object: capture, apply by phase, and what is left alone.

#include "LogCapture.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/EngineApi/EntitySaveState.h"
#include "KestrixScene/EntityHost.h"
#include "KestrixScene/KestrixWorld.h"

#include "KestrixCode/Runtime.h"
#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using KestrixCode::PinType;
using KestrixCode::Value;
using nlohmann::json;

KestrixCode::Variable variable(const std::string& name, PinType type, bool saveGame, bool arr = false)
{
    KestrixCode::Variable v;
    v.name = name;
    v.type = type;
    v.arr = arr;
    v.ctr = arr ? KestrixCode::ContainerKind::Array : KestrixCode::ContainerKind::None;
    v.saveGame = saveGame;
    return v;
}

Value strings(std::vector<std::string> list)
{
    Value v;
    v.type = PinType::String;
    v.arr = true;
    v.ctr = KestrixCode::ContainerKind::Array;
    for (auto& s : list)
        v.items.push_back(Value::ofString(s));
    return v;
}

// An entity with a SaveStateComponent whose KestrixCode object declares the
// "Save Game" variables Coins (Int), Tags (String array) and Point (a struct
// whose type the current value does not name), and the plain variable Secret.
class EntitySaveStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KE::TypeRegistry::instance().clear();
        KE::StructDef point;
        point.name = "Point";
        point.source = "Types/Point";
        KE::StructField n;
        n.name = "N";
        n.type = PinType::Int;
        n.defaultValue = Value::ofInt(0);
        point.fields = {n};
        KE::TypeRegistry::instance().registerStruct(point);

        entity = world.createEntity("Chest", KE::UUID{12, 34});
        world.addComponent(entity, TransformComponent{});
        world.addComponent(entity, SaveStateComponent{});
        KestrixCode::Graph graph;
        graph.variables = {variable("Coins", PinType::Int, true),
                           variable("Tags", PinType::String, true, true),
                           variable("Point", PinType::Struct, true), variable("Secret", PinType::Int, false)};
        instance =
            world.runtime.add(std::move(graph), KestrixCode::HostBindings{}, KestrixCode::ClassIdentity{});
        ASSERT_NE(instance, 0u);
        host.instanceByEntity[static_cast<uint32_t>(entity)] = instance;
        host.entityByInstance[instance] = static_cast<uint32_t>(entity);
        ctx.world = &world;
        ctx.runtime = &world.runtime;
        ctx.entityHost = &host;
        setVars(0, {}, 0);
    }
    void TearDown() override { KE::TypeRegistry::instance().clear(); }

    void setVars(int32_t coins, std::vector<std::string> tags, int32_t secret)
    {
        world.runtime.setVariable(instance, "Coins", Value::ofInt(coins));
        world.runtime.setVariable(instance, "Tags", strings(std::move(tags)));
        world.runtime.setVariable(instance, "Secret", Value::ofInt(secret));
    }
    int32_t intVar(const std::string& name) const { return world.runtime.getVariable(instance, name).i; }

    KestrixWorld world;
    EntityHost host;
    KE::api::Ctx ctx;
    entt::entity entity = entt::null;
    uint32_t instance = 0;
    ke::test::CaptureSink log;
};

TEST_F(EntitySaveStateTest, VariablesRoundTripInTheirOwnPhase)
{
    setVars(42, {"gold", "key"}, 9);
    const std::string text = KE::api::entity::stateOf(ctx, entity);
    const json state = json::parse(text);
    // Only "Save Game" variables are captured; Point is a struct without a type.
    EXPECT_EQ(state.at("vars").dump(), R"({"Coins":42,"Point":{"__type":""},"Tags":["gold","key"]})");

    setVars(0, {}, 1);
    ASSERT_TRUE(KE::api::entity::applyState(ctx, entity, text, 1));
    EXPECT_EQ(intVar("Coins"), 0) << "phase 1 leaves variables alone";
    ASSERT_TRUE(KE::api::entity::applyState(ctx, entity, text, 2));
    EXPECT_EQ(intVar("Coins"), 42);
    EXPECT_TRUE(
        KestrixCode::valuesEqual(world.runtime.getVariable(instance, "Tags"), strings({"gold", "key"})));
    EXPECT_EQ(intVar("Secret"), 1) << "variables outside the save keep their values";
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(EntitySaveStateTest, ApplyingVariables)
{
    const struct {
        const char* name;
        const char* vars;
        bool withHost;
        bool saveScriptVars;
        int32_t coins;
        const char* logged; // a message that must appear, or null for none
    } cases[] = {
        {"removed variable named, others set", R"({"Coins":5,"Gone":1,"Secret":3})", true, true, 5,
         "entity.applySavedState: not a Save Game variable of the class (any more), left as it is: Gone, "
         "Secret"},
        {"no entity host", R"({"Coins":5})", false, true, 7,
         "entity.applySavedState: the save holds script variables, but the entity runs no KestrixCode class "
         "— "
         "skipped"},
        {"variables not saved for this entity", R"({"Coins":5})", true, false, 7, nullptr},
        {"wrong type reads as default", R"({"Coins":"many"})", true, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        setVars(7, {}, 7);
        world.registry.get<SaveStateComponent>(entity).saveScriptVars = c.saveScriptVars;
        KE::api::Ctx use = ctx;
        if (!c.withHost)
            use.entityHost = nullptr;
        const size_t before = log.messages().size();
        EXPECT_TRUE(KE::api::entity::applyState(use, entity, std::string(R"({"vars":)") + c.vars + "}", 3))
            << c.name;
        EXPECT_EQ(intVar("Coins"), c.coins) << c.name;
        EXPECT_EQ(intVar("Secret"), 7) << c.name;
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.name;
        } else {
            EXPECT_EQ(log.messages().size(), before) << c.name;
        }
    }
    // A struct variable whose value names no type takes it from the saved text.
    world.registry.get<SaveStateComponent>(entity).saveScriptVars = true;
    ASSERT_TRUE(
        KE::api::entity::applyState(ctx, entity, R"({"vars":{"Point":{"__type":"Types/Point","N":3}}})", 2));
    const Value point = world.runtime.getVariable(instance, "Point");
    EXPECT_EQ(point.typeName, "Types/Point");
    ASSERT_EQ(point.items.size(), 1u);
    EXPECT_EQ(point.items[0].i, 3);
}

TEST_F(EntitySaveStateTest, TextThatIsNotUtf8DoesNotStopTheCapture)
{
    // A string that is not valid UTF-8 is captured with the bad byte replaced.
    world.runtime.setVariable(instance, "Tags", strings({"a\xff"}));
    const std::string text = KE::api::entity::stateOf(ctx, entity);
    ASSERT_TRUE(KE::api::entity::applyState(ctx, entity, text, 2));
    EXPECT_TRUE(
        KestrixCode::valuesEqual(world.runtime.getVariable(instance, "Tags"), strings({"a\xef\xbf\xbd"})));
}

TEST_F(EntitySaveStateTest, NoVariablesWithoutAnObjectOrWhenTurnedOff)
{

    world.registry.get<SaveStateComponent>(entity).saveScriptVars = false;
    EXPECT_FALSE(json::parse(KE::api::entity::stateOf(ctx, entity)).contains("vars"));
    world.registry.get<SaveStateComponent>(entity).saveScriptVars = true;
    host.instanceByEntity.clear();
    EXPECT_FALSE(json::parse(KE::api::entity::stateOf(ctx, entity)).contains("vars"));
}

} // namespace

namespace {

// The save game's entity-state table through the play-mode operations.
TEST_F(EntitySaveStateTest, SavingIntoTheActiveSaveIsGuarded)
{
    namespace api = KE::api::entity;
    namespace save = KE::api::save;
    const entt::entity bare = world.createEntity("Bare", KE::UUID{12, 35});
    EXPECT_EQ(api::entityUuidKey(ctx, entity), "12:34");

    const struct {
        const char* name;
        bool playing;
        const char* active;
        entt::entity target;
        const char* warning;
    } refusals[] = {
        {"outside play mode", false, "slot1", entity,
         "entity.saveState: only available in play mode (the editor's SceneSerializer owns edit-mode state)"},
        {"no active save", true, "", entity,
         "entity.saveState: no active save — call save.create/load first"},
        {"invalid entity", true, "slot1", entt::entity{9999}, "entity.saveState: invalid entity"},
        {"no component", true, "slot1", bare, "entity.saveState: entity has no enabled SaveStateComponent"},
    };
    for (const auto& c : refusals) {
        save::setPlayMode(c.playing);
        save::setActive(c.active);
        EXPECT_FALSE(api::saveState(ctx, c.target)) << c.name;
        EXPECT_EQ(log.count(c.warning), 1) << c.name;
    }
    save::setPlayMode(true);
    save::setActive("");
    EXPECT_FALSE(api::hasSavedState(ctx, entity));

    save::setActive("slot1");
    EXPECT_FALSE(api::applySavedState(ctx, entity));
    EXPECT_EQ(log.count("entity.applySavedState: the active save holds no state for this entity"), 1);
    setVars(42, {"gold"}, 9);
    world.registry.get<TransformComponent>(entity).position = glm::vec3(1, 2, 3);
    ASSERT_TRUE(api::saveState(ctx, entity));
    EXPECT_TRUE(api::hasSavedState(ctx, entity));
    EXPECT_FALSE(api::hasSavedState(ctx, bare));

    setVars(0, {}, 9);
    world.registry.get<TransformComponent>(entity).position = glm::vec3(0);
    ASSERT_TRUE(api::applySavedState(ctx, entity));
    EXPECT_EQ(intVar("Coins"), 42);
    EXPECT_EQ(world.registry.get<TransformComponent>(entity).position, glm::vec3(1, 2, 3));
    save::setPlayMode(false);
    save::setActive("");
}

} // namespace
