// Animator host: sync graphs started per state machine asset, their Float
// variables pushed into the parameters, asset switches, and broken graphs.

#include "HostTestSupport.h"

#include "KestrixScene/AnimatorHost.h"
#include "KestrixScene/Components/AllComponents.h"

#include <gtest/gtest.h>

namespace {

using namespace KestrixCode;

const char* const kBroken =
    "Animator 'Anim/Walk': its sync graph did not parse — the state machine's parameters "
    "will keep their defaults";

Variable var(const std::string& name, PinType type, bool arr = false)
{
    Variable v;
    v.name = name;
    v.type = type;
    v.arr = arr;
    if (arr)
        v.ctr = ContainerKind::Array;
    v.f[0] = 0.5f;
    return v;
}

// "Update" stores its frame time into "speed"; the other variables are not Floats.
std::string syncGraph()
{
    ke::test::GraphBuilder b;
    const int32_t ev = b.add(NodeType::Event, [](Node& n) {
        n.s = "Update";
        n.hasArg = true;
        n.propType = PinType::Float;
    });
    const int32_t set = b.setVar("speed");
    b.exec(ev, 0, set);
    b.data(ev, 0, set, 0);
    b.g.variables = {var("speed", PinType::Float), var("many", PinType::Float, true),
                     var("count", PinType::Int), var("on", PinType::Bool)};
    return toJson(b.g);
}

class AnimatorHostTest : public ke::test::HostTest {
protected:
    KE::UUID addMachine(const std::string& name, const std::string& sync)
    {
        AnimatorStateMachineAsset a;
        a.name = a.path = name;
        a.syncJson = sync;
        return content.registerAnimatorStateMachine(std::move(a));
    }
    entt::entity animated(const KE::UUID& asset)
    {
        const entt::entity e = world.createEntity("Animated");
        AnimatorStateMachineComponent c;
        c.stateMachineAsset = asset;
        world.registry.emplace<AnimatorStateMachineComponent>(e, std::move(c));
        return e;
    }
    AnimatorStateMachineComponent& machine(entt::entity e)
    {
        return world.registry.get<AnimatorStateMachineComponent>(e);
    }

    AnimatorHost host;
};

TEST_F(AnimatorHostTest, OnlyFloatVariablesReachTheParametersEveryUpdate)
{
    const entt::entity e = animated(addMachine("Anim/Walk", syncGraph()));
    const entt::entity plain = animated(addMachine("Anim/Idle", ""));
    host.begin(&runtime, &world, &content);
    EXPECT_EQ(log.count("AnimatorHost: 1 sync graph(s) running"), 1);
    const uint32_t id = host.bind(e);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host.bind(e), id);
    EXPECT_EQ(host.bind(plain), 0u);
    EXPECT_EQ(host.pushedVariables[static_cast<uint32_t>(e)], (std::vector<std::string>{"speed"}));

    host.fireUpdate(e, 0.25f);
    EXPECT_EQ(machine(e).params, (std::unordered_map<std::string, float>{{"speed", 0.25f}}));
    host.fireUpdate(plain, 0.25f);
    EXPECT_TRUE(machine(plain).params.empty());
    host.end();
    EXPECT_FALSE(runtime.alive(id));
}

TEST_F(AnimatorHostTest, SwitchingTheAssetReplacesTheRunningGraph)
{
    const KE::UUID walk = addMachine("Anim/Walk", syncGraph());
    const KE::UUID run = addMachine("Anim/Run", syncGraph());
    const entt::entity e = animated(walk);
    host.begin(&runtime, &world, &content);
    const uint32_t first = host.bind(e);
    machine(e).stateMachineAsset = run;
    const uint32_t second = host.bind(e);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(runtime.alive(first));
    EXPECT_EQ(runtime.classKeyOf(second), "Anim/Run");
    machine(e).stateMachineAsset = KE::UUID();
    EXPECT_EQ(host.bind(e), 0u);
    EXPECT_FALSE(runtime.alive(second));
    EXPECT_TRUE(host.assetByEntity.empty());
}

TEST_F(AnimatorHostTest, ABrokenSyncGraphIsReportedOncePerVersionOfItsText)
{
    const KE::UUID id = addMachine("Anim/Walk", "{not json");
    const entt::entity e = animated(id);
    host.begin(&runtime, &world, &content);
    // Other lines between the frames, so the log cannot fold repeats.
    const auto frames = [&] {
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_EQ(host.bind(e), 0u);
            KE_LOG(KestrixCode, Info, "frame %d", frame);
        }
    };
    frames();
    EXPECT_EQ(log.count(kBroken), 1);

    // An edited text that is still broken is a new version: reported again, once.
    content.getAnimatorStateMachineMutable(id)->syncJson = "[1, 2";
    frames();
    EXPECT_EQ(log.count(kBroken), 2);

    // Once it parses the graph runs.
    content.getAnimatorStateMachineMutable(id)->syncJson = syncGraph();
    EXPECT_NE(host.bind(e), 0u);
}

} // namespace
