#include "AppHarness.h"
#include "Application/GameLogicServices.h"
#include "Diagnostics/GlobalState.h"
#include "fixtures/GameLogicFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;
using ke::test::CaptureSink;

namespace {

// "[HH:MM:SS.mmm] " as the log line starts.
bool isClockStamp(const std::string& s)
{
    const std::string shape = "[dd:dd:dd.ddd] ";
    if (s.size() != shape.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i])
            return false;
    return true;
}
} // namespace

TEST(Application, RunsExactlyTheRequestedFramesAndTicksTheGameLogicWithItsCap)
{
    AppSandbox sandbox(5);
    const fs::path lib = sandbox.dir / "GameLogic.so";
    fs::copy_file(std::getenv("KE_TEST_GAMELOGIC_FULL"), lib);
    FixtureWorld fixtureWorld;
    KestrixWorld* world = reinterpret_cast<KestrixWorld*>(&fixtureWorld);
    RendererLog rlog;
    CaptureSink log;
    int exitCode = -1;
    {
        TestApp app(sandbox.exePath());
        app.rendererLog = &rlog;
        std::vector<float> dts;
        app.onInit = [&](TestApp& a) {
            a.world = world;
            ASSERT_TRUE(a.gameLogic.loadAndStart(lib, *world, nullptr));
        };
        app.onRender = [&](TestApp&, float dt) { dts.push_back(dt); };
        // A quarter second per frame is more than the five-step cap allows.
        app.gameLogicDeltaTime = [](float) { return 0.25f; };
        app.onShutdown = [&](TestApp& a) { a.gameLogic.unload(*world); };
        exitCode = runApp(app);

        EXPECT_EQ(app.frameCount, 5u);
        EXPECT_EQ(app.renderCalls, 5);
        for (float dt : dts) {
            EXPECT_GT(dt, 0.0f);
            EXPECT_LE(dt, 0.25f);
        }
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(fixtureWorld.starts, 1);
    EXPECT_EQ(fixtureWorld.updates, 25);
    EXPECT_FLOAT_EQ(fixtureWorld.lastStep, 1.0f / 60.0f);
    EXPECT_EQ(fixtureWorld.stops, 1);
    EXPECT_EQ(fixtureWorld.destroyed, 1);
    EXPECT_FALSE(fs::exists(sandbox.dir / "GameLogic.hot-0001.so"));

    EXPECT_EQ(rlog.renders, 5);
    EXPECT_NE(rlog.contentManager, nullptr);
    EXPECT_NE(rlog.initializedWith, nullptr);
    const std::vector<std::string> order = {"SetContentManager", "Initialize", "SetVSync", "Shutdown"};
    EXPECT_EQ(rlog.calls, order);
    EXPECT_EQ(log.count("KE_EXIT_AFTER_FRAMES=5 reached — leaving cleanly"), 1);
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Renderer initialized"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Main loop exited — shutting down"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Application destructor called"));
}

TEST(Application, BaseConfigurationWithoutRendererSortsTheCommandLine)
{
    AppSandbox sandbox(2);
    CaptureSink log;
    {
        TestApp app(sandbox.exePath());
        app.useBaseConfig = true;
        EXPECT_EQ(runApp(app, {"KestrixTest", "-x", "", "level.kescene", "--fast=1", "other"}), 0);
        EXPECT_EQ(app.flagArgs, (std::vector<std::string>{"-x", "--fast=1"}));
        EXPECT_EQ(app.positionalArgs, (std::vector<std::string>{"level.kescene", "other"}));
        EXPECT_EQ(app.initCalls, 1);
    }
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Command line: -x  level.kescene --fast=1 other"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info,
                        "Configuration: backend=OpenGL, window='KestrixEngine' 1280x720 mode=0, vsync=on, "
                        "fixedTimestep=0.0167 s, maxFixedSteps=5"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Warning, "No renderer created — running without graphics"));
    EXPECT_TRUE(log.has(Cat::Core, LogLevel::Info, "Primary window hidden as the main loop starts"));

    // Only the program name: no command line, no arguments.
    TestApp second(sandbox.exePath());
    CaptureSink secondLog;
    EXPECT_EQ(runApp(second), 0);
    EXPECT_TRUE(second.flagArgs.empty());
    EXPECT_TRUE(second.positionalArgs.empty());
    EXPECT_EQ(secondLog.count("Command line:"), 0);
}

TEST(Application, MetalConfigurationRunsAnOpenGLWindowOffAppleSystems)
{
#ifdef __APPLE__
    GTEST_SKIP() << "Metal runs as itself on Apple systems";
#endif
    AppSandbox sandbox(2);
    CaptureSink log;
    TestApp app(sandbox.exePath());
    app.backend = KE::RendererBackend::Metal;
    std::optional<KE::RendererBackend> running;
    bool hasGLContext = false;
    app.onInit = [&](TestApp& a) {
        running = a.window->GetBackend();
        hasGLContext = a.window->GetGLContext() != nullptr;
    };
    EXPECT_EQ(runApp(app), 0);
    EXPECT_EQ(running, KE::RendererBackend::OpenGL);
    EXPECT_TRUE(hasGLContext);
    // The configuration line still names what was asked for.
    EXPECT_EQ(log.count("Configuration: backend=Metal, "), 1);
}

TEST(Application, EventsReachOnEventAndKeyboardStateFollowsOnlyUnconsumedEvents)
{
    AppSandbox sandbox(3);
    TestApp app(sandbox.exePath());
    bool aHeld = true, bHeld = false;
    float motion = 0.0f;
    app.onEvent = [](const SDL_Event& e) {
        return e.type == SDL_EVENT_KEY_DOWN && e.key.scancode == SDL_SCANCODE_A;
    };
    app.onRender = [&](TestApp& a, float) {
        if (a.frameCount == 1) {
            pushKey(SDLK_A, SDL_SCANCODE_A);
            pushKey(SDLK_B, SDL_SCANCODE_B);
            SDL_Event move{};
            move.type = SDL_EVENT_MOUSE_MOTION;
            move.motion.xrel = 5.0f;
            SDL_PushEvent(&move);
        } else if (a.frameCount == 2) {
            aHeld = a.input.keys[SDL_SCANCODE_A];
            bHeld = a.input.keys[SDL_SCANCODE_B];
            motion = a.input.mouse.dx;
        } else {
            motion += a.input.mouse.dx; // cleared after the frame that saw it
        }
    };
    EXPECT_EQ(runApp(app), 0);
    EXPECT_FALSE(aHeld); // consumed by OnEvent
    EXPECT_TRUE(bHeld);
    EXPECT_FLOAT_EQ(motion, 5.0f); // mouse state follows every event
    int keyDowns = 0;
    for (const SDL_Event& e : app.events)
        keyDowns += e.type == SDL_EVENT_KEY_DOWN;
    EXPECT_EQ(keyDowns, 2);
}

TEST(Application, ConfigIsReadAtConstructionAndWrittenBackAtDestruction)
{
    AppSandbox sandbox(1);
    ke::test::writeFile(sandbox.configFile(),
                        R"({"CustomConfig": [{"Key": "keepMe", "Value": 7}], "RHI": 5})");
    {
        TestApp app(sandbox.exePath());
        EXPECT_EQ(app.state->status.rhi, 5);
        EXPECT_EQ(app.state->getCustomConfigInt("keepMe", 0), 7);
        app.onInit = [](TestApp& a) { a.state->addKnownProject("/projects/Game/Game.keproj"); };
        EXPECT_EQ(runApp(app), 0);
    }
    const std::string written = ke::test::readFile(sandbox.configFile());
    EXPECT_NE(written.find("/projects/Game/Game.keproj"), std::string::npos);
    EXPECT_NE(written.find("\"keepMe\""), std::string::npos);
    EXPECT_NE(written.find("\"RHI\": 5"), std::string::npos);
    EXPECT_FALSE(fs::exists(sandbox.dir / "config" / "config.json.tmp"));
}

TEST(Application, LogFileBesideTheExecutableRotatesAndUsesTheLineFormat)
{
    AppSandbox sandbox(2);
    for (int i = 0; i < 4; ++i)
        TestApp quiet(sandbox.exePath());
    {
        TestApp app(sandbox.exePath());
        EXPECT_EQ(runApp(app), 0);
    }
    const fs::path bin = sandbox.dir / "bin";
    for (const char* name :
         {"KestrixEngine.log", "KestrixEngine.1.log", "KestrixEngine.2.log", "KestrixEngine.3.log"})
        EXPECT_TRUE(fs::exists(bin / name)) << name;
    EXPECT_FALSE(fs::exists(bin / "KestrixEngine.4.log"));

    const std::string text = ke::test::readFile(sandbox.logFile());
    const std::string rootLine =
        "[ INFO] [Core       ] [Main    ] [f      0] Content root: " + (bin / "Content").string() + "\n";
    const std::string exitLine =
        "[ INFO] [Core       ] [Main    ] [f      2] KE_EXIT_AFTER_FRAMES=2 reached — leaving cleanly\n";
    for (const std::string& expected : {rootLine, exitLine}) {
        const size_t at = text.find(expected);
        ASSERT_NE(at, std::string::npos) << expected << "\n" << text;
        ASSERT_GE(at, 15u);
        EXPECT_TRUE(at == 15 || text[at - 16] == '\n'); // the stamp starts the line
        EXPECT_TRUE(isClockStamp(text.substr(at - 15, 15))) << text.substr(at - 15, 15);
    }
    // The older copies hold the earlier runs, which never reached a frame.
    const std::string previous = ke::test::readFile(bin / "KestrixEngine.1.log");
    EXPECT_NE(previous.find(rootLine.substr(1)), std::string::npos);
    EXPECT_EQ(previous.find("KE_EXIT_AFTER_FRAMES"), std::string::npos);
    EXPECT_NE(text.find("Application shutdown complete"), std::string::npos);
}

TEST(Application, RenderExceptionEndsTheLoopWithNormalShutdownAndFailureExitCode)
{
    struct Case {
        bool fromOnRender; // else from the renderer's Render
    };
    for (Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.fromOnRender ? "OnRender" : "Render");
        RenderedApp t(10);
        t.rlog.throwOnRenderCall = c.fromOnRender ? 0 : 2;
        t.app.onRender = [&](TestApp& a, float) {
            if (c.fromOnRender && a.frameCount == 2)
                throw std::runtime_error("OnRender: scene is broken");
        };
        EXPECT_EQ(runApp(t.app), 1);
        EXPECT_EQ(t.app.frameCount, 2u);
        EXPECT_EQ(t.app.shutdownCalls, 1);
        EXPECT_EQ(t.rlog.calls.back(), "Shutdown");
        EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Error,
                              c.fromOnRender ? "OnRender: scene is broken" : "FakeRenderer: draw failed"));
        EXPECT_TRUE(
            t.log.has(Cat::Core, LogLevel::Warning, "Hidden mode: no message box for \"Render Error\""));
        EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Info, "Application shutdown complete"));
    }
}

TEST(Application, RendererInitialisationFailureReturnsOneWithoutOnInit)
{
    RenderedApp t(3);
    t.rlog.throwOnInitialize = true;
    EXPECT_EQ(runApp(t.app), 1);
    EXPECT_EQ(t.app.initCalls, 0);
    EXPECT_EQ(t.app.frameCount, 0u);
    EXPECT_EQ(t.app.shutdownCalls, 0);
    EXPECT_TRUE(t.log.has(Cat::Core, LogLevel::Critical, "FakeRenderer: no device for the test"));
    EXPECT_TRUE(
        t.log.has(Cat::Core, LogLevel::Warning, "Hidden mode: no message box for \"Renderer Init Failed\""));
    EXPECT_EQ(t.log.count("Main loop exited"), 0);
}
