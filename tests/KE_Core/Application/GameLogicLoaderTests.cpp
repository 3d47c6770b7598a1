#include "Application/GameLogicLoader.h"
#include "Application/GameLoop.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "fixtures/GameLogicFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using KE::LogLevel;
using KE::Log::Cat;
using ke::test::CaptureSink;

namespace {

// Copies a fixture variant into the test's folder as "GameLogic.so", so the
// hot copies land there too.
fs::path stageFixture(const ke::test::TempDir& dir, const char* envName)
{
    const char* built = std::getenv(envName);
    if (!built)
        throw std::runtime_error(std::string(envName) + " is not set");
    const fs::path target = dir / "GameLogic.so";
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
    return target;
}

KestrixWorld& asWorld(FixtureWorld& w)
{
    return *reinterpret_cast<KestrixWorld*>(&w);
}

const char* kNoV2 =
    "GameLogicLoader: library has no KE_SetEngineServicesV2 export (older scaffold) — falling "
    "back to the save-only v1 table; ke::physics/ke::input read as unavailable in game code";
const char* kNoV1 = "GameLogicLoader: library has no KE_SetEngineServices export (older scaffold) — "
                    "ke::save/ke::entity read as unavailable in game code";

} // namespace

TEST(GameLogicLoader, LoadsHotCopiesRunsLogicAndReloads)
{
    ke::test::TempDir dir;
    const fs::path lib = stageFixture(dir, "KE_TEST_GAMELOGIC_FULL");
    FixtureWorld world;
    KeSaveServices save{};
    KeEngineServices services{};
    services.version = KE_ENGINE_SERVICES_VERSION;
    services.save = &save;

    CaptureSink log;
    KE::GameLogicLoader loader;
    ASSERT_TRUE(loader.loadAndStart(lib, asWorld(world), &services));
    EXPECT_TRUE(fs::exists(dir / "GameLogic.hot-0001.so"));
    EXPECT_TRUE(loader.isLoaded());
    EXPECT_EQ(world.starts, 1);
    EXPECT_EQ(world.servicesV2, &services); // the record itself is passed through
    EXPECT_EQ(world.servicesV1, nullptr);
    EXPECT_TRUE(log.has(Cat::GameLogic, LogLevel::Info, "GameLogicLoader: loaded GameLogic.so"));
    EXPECT_TRUE(log.has(Cat::GameLogic, LogLevel::Info, "GameLogicLoader: engine services injected (v2)"));

    KE::GameLoop loop({1.0f / 60.0f, 5});
    loop.tick(asWorld(world), loader.logic(), 0.04f);
    EXPECT_EQ(world.updates, 2);
    EXPECT_FLOAT_EQ(world.lastStep, 1.0f / 60.0f);

    EXPECT_FALSE(loader.load(lib));
    EXPECT_TRUE(log.has(Cat::GameLogic, LogLevel::Warning,
                        "GameLogicLoader: load() called while a library is loaded — ignoring"));

    // Hot reload: the old logic is stopped and destroyed, its copy deleted,
    // and the rebuilt library loads from the next copy.
    ASSERT_TRUE(loader.reloadAndStart(lib, asWorld(world), &services));
    EXPECT_EQ(world.stops, 1);
    EXPECT_EQ(world.destroyed, 1);
    EXPECT_EQ(world.starts, 2);
    EXPECT_FALSE(fs::exists(dir / "GameLogic.hot-0001.so"));
    EXPECT_TRUE(fs::exists(dir / "GameLogic.hot-0002.so"));

    loader.unload(asWorld(world));
    EXPECT_EQ(world.stops, 2);
    EXPECT_EQ(world.destroyed, 2);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(loader.logic(), nullptr);
    EXPECT_FALSE(fs::exists(dir / "GameLogic.hot-0002.so"));
    EXPECT_TRUE(fs::exists(lib));
}

TEST(GameLogicLoader, OlderLibrariesFallBackToTheSaveTable)
{
    struct Case {
        const char* env;
        bool injected;
        bool v1Seen;
    };
    const Case cases[] = {
        {"KE_TEST_GAMELOGIC_V1ONLY", true, true},
        {"KE_TEST_GAMELOGIC_NOSERVICES", false, false},
    };
    KeSaveServices save{};
    KeEngineServices services{};
    services.save = &save;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        ke::test::TempDir dir;
        const fs::path lib = stageFixture(dir, c.env);
        FixtureWorld world;
        CaptureSink log;
        KE::GameLogicLoader loader;
        ASSERT_TRUE(loader.loadAndStart(lib, asWorld(world), &services));
        EXPECT_EQ(world.starts, 1); // starts whether or not services arrived
        EXPECT_EQ(world.servicesV1, c.v1Seen ? &save : nullptr);
        EXPECT_EQ(world.servicesV2, nullptr);
        EXPECT_TRUE(log.has(Cat::GameLogic, LogLevel::Info, kNoV2));
        EXPECT_EQ(log.has(Cat::GameLogic, LogLevel::Info, kNoV1), !c.injected);
        EXPECT_EQ(log.has(Cat::GameLogic, LogLevel::Info, "GameLogicLoader: engine services injected"),
                  c.injected);
        EXPECT_EQ(loader.injectServices(&services), c.injected);
        loader.unload(asWorld(world));
        EXPECT_FALSE(loader.injectServices(&services)); // nothing loaded
    }
}

TEST(GameLogicLoader, MissingDestroyExportClosesTheLibrary)
{
    ke::test::TempDir dir;
    const fs::path lib = stageFixture(dir, "KE_TEST_GAMELOGIC_NODESTROY");
    FixtureWorld world;
    CaptureSink log;
    KE::GameLogicLoader loader;
    EXPECT_FALSE(loader.loadAndStart(lib, asWorld(world), nullptr));
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(world.starts, 0);
    const std::string copy = (dir / "GameLogic.hot-0001.so").string();
    EXPECT_TRUE(
        log.has(Cat::GameLogic, LogLevel::Error,
                "GameLogicLoader: missing KE_CreateGameLogic/KE_DestroyGameLogic exports in " + copy));
    EXPECT_FALSE(fs::exists(copy)) << "the copy of a failed load is deleted";

    // The library was closed, so another load is not refused.
    stageFixture(dir, "KE_TEST_GAMELOGIC_FULL");
    EXPECT_TRUE(loader.load(lib));
    EXPECT_TRUE(fs::exists(dir / "GameLogic.hot-0002.so"));
    loader.unload(asWorld(world));
}

TEST(GameLogicLoader, UnreadableLibraryLeavesNoCopy)
{
    ke::test::TempDir dir;
    const fs::path lib = dir / "GameLogic.so";
    ke::test::writeFile(lib, "not a shared library");
    FixtureWorld world;
    CaptureSink log;
    KE::GameLogicLoader loader;
    EXPECT_FALSE(loader.load(lib));
    const fs::path copy = dir / "GameLogic.hot-0001.so";
    EXPECT_TRUE(log.has(Cat::GameLogic, LogLevel::Error, "GameLogicLoader: failed to load " + copy.string()));
    EXPECT_FALSE(fs::exists(copy));
    loader.unload(asWorld(world));
    EXPECT_EQ(world.stops, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(GameLogicLoader, MissingFileFailsSilentlyWithoutUsingACopyNumber)
{
    ke::test::TempDir dir;
    FixtureWorld world;
    KE::GameLogicLoader loader;
    {
        CaptureSink log;
        EXPECT_FALSE(loader.loadAndStart(dir / "Nothing.so", asWorld(world), nullptr));
        EXPECT_TRUE(log.records.empty());
    }
    const fs::path lib = stageFixture(dir, "KE_TEST_GAMELOGIC_FULL");
    ASSERT_TRUE(loader.load(lib));
    EXPECT_TRUE(fs::exists(dir / "GameLogic.hot-0001.so"));
    loader.unload(asWorld(world));
}
