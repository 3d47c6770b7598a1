#include "LevelTestSupport.h"
#include "WorldTestSupport.h"

#include "KestrixCode/GraphJson.h"
#include "KestrixScene/GameInstanceHost.h"

#include <gtest/gtest.h>

using ke::test::Recorder;

namespace {

std::string graphWithScore(float score)
{
    KestrixCode::Graph g;
    KestrixCode::Variable v;
    v.name = "score";
    v.f[0] = score;
    g.variables.push_back(v);
    g.addNode(KestrixCode::Node());
    return KestrixCode::toJson(g);
}

class GameInstance : public ke::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        KE::Log::setVerbosity(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug);
        Recorder::log().clear();
    }
    // Replaces the interpreted game instance by a recording compiled one.
    void useRecorder() { host.runtime.setGameInstanceCompiled(ke::test::makeRecorder(), {}); }

    GameInstanceHost host;
};

} // namespace

TEST_F(GameInstance, SetGraphInstallsTheGameInstanceAndSurvivesBadText)
{
    EXPECT_FALSE(host.started);
    EXPECT_TRUE(host.windowFocused);
    host.setGraph(graphWithScore(3.0f));
    EXPECT_TRUE(log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug, "GameInstance graph set: 1 node(s)"));
    const uint32_t first = host.runtime.gameInstanceId;
    ASSERT_NE(first, 0u);
    EXPECT_EQ(host.runtime.classKeyOf(first), "__game_instance__");
    EXPECT_EQ(host.runtime.getVariable(first, "score").f, 3.0f);

    host.setGraph("nope");
    EXPECT_TRUE(
        log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                "GameInstance graph could not be parsed (4 bytes) — running with an empty GameInstance"));
    EXPECT_FALSE(host.runtime.alive(first));
    ASSERT_NE(host.runtime.gameInstanceId, 0u);
    EXPECT_TRUE(host.runtime.graphOf(host.runtime.gameInstanceId).nodes.empty());

    host.setGraph("");
    EXPECT_TRUE(log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug, "GameInstance graph set: 0 node(s)"));
}

TEST_F(GameInstance, InitAndShutdownFireOncePerStartAroundResets)
{
    useRecorder();
    host.fireInit();
    host.fireInit();
    host.fireShutdown();
    host.fireShutdown();
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"reseed", "OnInit", "OnShutdown", "reseed"}));
    EXPECT_EQ(log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "GameInstance OnInit"), 1);
    EXPECT_EQ(log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "GameInstance OnShutdown"), 1);
    EXPECT_FALSE(host.started);
}

TEST_F(GameInstance, ShutdownLeavesTheDeclaredDefaultsForTheNextStart)
{
    host.setGraph(graphWithScore(3.0f));
    host.fireInit();
    const uint32_t gi = host.runtime.gameInstanceId;
    host.runtime.setVariable(gi, "score", KestrixCode::Value::ofInt(10));
    host.runtime.setVariable(gi, "runTimeOnly", KestrixCode::Value::ofBool(true));
    host.fireShutdown();
    EXPECT_EQ(host.runtime.getVariable(gi, "score").type, KestrixCode::PinType::Float);
    EXPECT_EQ(host.runtime.getVariable(gi, "score").f, 3.0f);
    EXPECT_EQ(host.runtime.variablesSnapshot(gi).count("runTimeOnly"), 0u);
    host.fireInit();
    EXPECT_EQ(host.runtime.getVariable(gi, "score").f, 3.0f);
}

TEST_F(GameInstance, FocusChangesAreReportedOnlyWhileStartedAndOnlyWhenTheyChange)
{
    useRecorder();
    host.setWindowFocus(false); // before start: ignored, not even stored
    EXPECT_TRUE(host.windowFocused);
    host.fireInit();
    host.setWindowFocus(true);
    host.setWindowFocus(false);
    host.setWindowFocus(false);
    host.setWindowFocus(true);
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"reseed", "OnInit", "OnWindowFocusChanged=false",
                                                         "OnWindowFocusChanged=true"}));
}

TEST_F(GameInstance, LevelScriptsShareTheHostRuntimeAndClearingKeepsWhatItReaches)
{
    host.setGraph(graphWithScore(0.0f));
    host.fireInit();
    world.runtimeOverride = &host.runtime;
    world.setLevelScriptJson(graphWithScore(1.0f));
    world.fireLevelLoaded();
    const uint32_t level = world.levelInstance;
    EXPECT_TRUE(host.runtime.alive(level));
    EXPECT_TRUE(world.runtime.instances.empty());

    // Objects made during the level: one the game instance keeps, one it does not.
    KestrixCode::Runtime& rt = host.runtime;
    const uint32_t kept = rt.add(KestrixCode::Graph(), {}, {});
    const uint32_t lost = rt.add(KestrixCode::Graph(), {}, {});
    rt.setVariable(rt.gameInstanceId, "inventory", KestrixCode::Value::ofRef(kept));
    rt.setVariable(level, "temp", KestrixCode::Value::ofRef(lost));

    const uint32_t gi = rt.gameInstanceId;
    world.clear();
    EXPECT_TRUE(rt.alive(gi));
    EXPECT_TRUE(rt.alive(kept));
    EXPECT_FALSE(rt.alive(lost));
    EXPECT_FALSE(rt.alive(level));
    EXPECT_EQ(rt.gameInstanceId, gi);

    // The next level starts in the same runtime with fresh ids.
    world.fireLevelLoaded();
    EXPECT_GT(world.levelInstance, lost);
    EXPECT_TRUE(rt.alive(world.levelInstance));
    EXPECT_EQ(world.runtimeOverride, &host.runtime);
}

TEST_F(GameInstance, ClearingAWorldWithoutAGameInstanceDropsEveryObject)
{
    const uint32_t stray = world.runtime.add(KestrixCode::Graph(), {}, {});
    world.fireLevelLoaded();
    world.clear();
    EXPECT_FALSE(world.runtime.alive(stray));
    EXPECT_TRUE(world.runtime.instances.empty());
}
