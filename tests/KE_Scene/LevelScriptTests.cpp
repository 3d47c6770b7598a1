#include "LevelTestSupport.h"
#include "WorldTestSupport.h"

#include "KestrixCode/GraphJson.h"

#include <gtest/gtest.h>

using ke::test::Recorder;

namespace {

// An event node and a print, as the editor would save them.
std::string twoNodeScript()
{
    KestrixCode::Graph g;
    KestrixCode::Node event;
    event.s = "OnLevelLoaded";
    g.addNode(event);
    KestrixCode::Node print;
    print.type = KestrixCode::NodeType::Print;
    g.addNode(print);
    return KestrixCode::toJson(g);
}

class LevelScript : public ke::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        KE::Log::setVerbosity(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug);
        Recorder::log().clear();
    }
    int kestrixCodeLines()
    {
        return log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug, "") +
               log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Info, "") +
               log.count(KE::Log::Cat::KestrixCode, KE::LogLevel::Error, "");
    }
};

} // namespace

TEST_F(LevelScript, AnEmptyScriptWritesNoTextAndLoadsSilently)
{
    EXPECT_EQ(world.levelScriptJson(), "");
    world.setLevelScriptJson("");
    EXPECT_EQ(kestrixCodeLines(), 0);
    EXPECT_EQ(world.levelScriptJson(), "");

    // A variable alone is worth writing.
    world.levelGraph.variables.push_back(KestrixCode::Variable{});
    world.levelGraph.variables.back().name = "lives";
    EXPECT_NE(world.levelScriptJson().find("\"lives\""), std::string::npos);
}

TEST_F(LevelScript, LoadedTextRoundTripsAndReplacesThePreviousGraph)
{
    const std::string text = twoNodeScript();
    world.setLevelScriptJson(text);
    EXPECT_TRUE(log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Debug, "Level script loaded: 2 node(s)"));
    EXPECT_EQ(world.levelScriptJson(), text);

    world.setLevelScriptJson("");
    EXPECT_TRUE(world.levelGraph.nodes.empty());
    EXPECT_EQ(world.levelGraph.nextId, 1);
}

TEST_F(LevelScript, MalformedTextRunsAnEmptyInterpretedScript)
{
    world.setLevelScriptJson(twoNodeScript());
    world.setLevelScriptJson("{\"nodes\": [");
    EXPECT_TRUE(
        log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Error,
                "Level script could not be parsed (11 bytes of JSON) — the level will run without it"));
    EXPECT_TRUE(world.levelGraph.nodes.empty());

    world.fireLevelLoaded();
    EXPECT_TRUE(log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Info,
                        "Level script running (interpreted, 0 node(s)) — OnLevelLoaded"));
    ASSERT_NE(world.levelInstance, 0u);
    EXPECT_TRUE(world.runtime.alive(world.levelInstance));
    EXPECT_EQ(world.runtime.classKeyOf(world.levelInstance), "level:untitled");
    EXPECT_EQ(world.runtime.baseClassOf(world.levelInstance), "Object");
}

TEST_F(LevelScript, ACompiledClassForTheKeyRunsInsteadOfTheGraph)
{
    ke::test::registerCompiledRecorder("level:00000000000000010000000000000002");
    world.levelScriptKey = "level:00000000000000010000000000000002";
    world.setLevelScriptJson(twoNodeScript());
    world.fireLevelLoaded();

    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"OnLevelLoaded"}));
    ASSERT_NE(world.runtime.find(world.levelInstance), nullptr);
    EXPECT_NE(world.runtime.find(world.levelInstance)->compiled, nullptr);
    EXPECT_EQ(world.runtime.classKeyOf(world.levelInstance), world.levelScriptKey);
    EXPECT_TRUE(
        log.has(KE::Log::Cat::KestrixCode, KE::LogLevel::Info,
                "Level script 'level:00000000000000010000000000000002' running (compiled native class)"));
}

TEST_F(LevelScript, AnUntitledLevelNeverAsksTheCompiledTable)
{
    ke::test::registerCompiledRecorder("level:untitled");
    world.setLevelScriptJson(twoNodeScript());
    world.fireLevelLoaded();
    EXPECT_TRUE(Recorder::log().empty());
    EXPECT_EQ(world.runtime.find(world.levelInstance)->compiled, nullptr);
    EXPECT_EQ(world.runtime.graphOf(world.levelInstance).nodes.size(), 2u);
    EXPECT_EQ(world.runtime.classKeyOf(world.levelInstance), "level:untitled");
}

TEST_F(LevelScript, EachStartDeliversOneLoadAndOneUnload)
{
    ke::test::registerCompiledRecorder("level:a");
    world.levelScriptKey = "level:a";
    world.fireLevelLoaded();
    world.fireLevelLoaded();
    const uint32_t first = world.levelInstance;
    world.fireLevelUnloaded();
    world.fireLevelUnloaded();
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"OnLevelLoaded", "OnLevelUnloaded"}));
    EXPECT_TRUE(world.runtime.alive(first)); // stays until the next start or clear

    world.fireLevelLoaded();
    EXPECT_FALSE(world.runtime.alive(first));
    EXPECT_NE(world.levelInstance, first);
    EXPECT_TRUE(world.runtime.alive(world.levelInstance));
    EXPECT_EQ(Recorder::log().size(), 3u);
}

TEST_F(LevelScript, ClearingEndsTheLevelOnceAndDropsItsScript)
{
    ke::test::registerCompiledRecorder("level:a");
    world.levelScriptKey = "level:a";
    world.setLevelScriptJson(twoNodeScript());
    world.fireLevelLoaded();
    const uint32_t instance = world.levelInstance;

    world.clear();
    world.clear();
    EXPECT_EQ(Recorder::log(), (std::vector<std::string>{"OnLevelLoaded", "OnLevelUnloaded"}));
    EXPECT_FALSE(world.levelStarted);
    EXPECT_EQ(world.levelInstance, 0u);
    EXPECT_FALSE(world.runtime.alive(instance));
    EXPECT_TRUE(world.levelGraph.nodes.empty());
    EXPECT_EQ(world.levelScriptKey, "level:a");
}
