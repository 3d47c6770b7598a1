#include "Application/GameLoop.h"
#include "Application/IGameLogic.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using ke::test::CaptureSink;

namespace {

struct CountingLogic : IGameLogic {
    int updates = 0;
    float lastDt = 0.0f;
    void onStart(KestrixWorld&) override {}
    void onUpdate(KestrixWorld&, float dt) override
    {
        ++updates;
        lastDt = dt;
    }
    void onStop(KestrixWorld&) override {}
};

KestrixWorld& dummyWorld()
{
    static char storage[16];
    return *reinterpret_cast<KestrixWorld*>(storage);
}

const char* kBehind = "Fixed update is falling behind";

} // namespace

TEST(GameLoop, StepsFromSinglePrecisionFrameTimes)
{
    struct Case {
        float frameTime;
        int steps;
        float carryMin, carryMax;
        int warnings;
    };
    const float step = 1.0f / 60.0f;
    const Case cases[] = {
        {0.04f, 2, 0.0066f, 0.0068f, 0},
        {0.05f, 2, step - 0.0001f, step, 0}, // float rounding leaves just under a third step
        {0.25f, 5, 0.0f, 0.0f, 1},           // cap hit: ~166.7 ms dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTime);
        CaptureSink log;
        KE::GameLoop loop({step, 5});
        CountingLogic logic;
        EXPECT_TRUE(loop.tick(dummyWorld(), &logic, c.frameTime));
        EXPECT_EQ(logic.updates, c.steps);
        EXPECT_FLOAT_EQ(logic.lastDt, step);
        EXPECT_GE(loop.accumulator, c.carryMin);
        EXPECT_LE(loop.accumulator, c.carryMax);
        EXPECT_EQ(log.count(kBehind), c.warnings);
    }
}

TEST(GameLoop, FallingBehindWarningTextAndRateLimit)
{
    CaptureSink log;
    KE::GameLoop loop({1.0f / 60.0f, 5});
    CountingLogic logic;
    loop.tick(dummyWorld(), &logic, 0.25f);
    loop.tick(dummyWorld(), &logic, 0.25f); // within two seconds: silent
    EXPECT_EQ(logic.updates, 10);
    EXPECT_EQ(log.count(kBehind), 1);
    EXPECT_TRUE(log.has(KE::Log::Cat::Core, KE::LogLevel::Warning,
                        "Fixed update is falling behind: 5 step(s) ran (the cap) and 166.7 ms of simulation "
                        "time was dropped to keep real time"));
}

TEST(GameLoop, NoLogicDiscardsBacklogAndStopEndsTicking)
{
    KE::GameLoop loop({1.0f / 60.0f, 5});
    CountingLogic logic;
    loop.tick(dummyWorld(), &logic, 0.01f);
    ASSERT_GT(loop.accumulator, 0.0f);

    EXPECT_TRUE(loop.tick(dummyWorld(), nullptr, 0.1f));
    EXPECT_EQ(loop.accumulator, 0.0f);

    loop.tick(dummyWorld(), &logic, 0.01f);
    const float carried = loop.accumulator;
    loop.requestStop();
    EXPECT_FALSE(loop.tick(dummyWorld(), &logic, 1.0f));
    EXPECT_FALSE(loop.tick(dummyWorld(), nullptr, 1.0f));
    EXPECT_EQ(logic.updates, 0);
    EXPECT_EQ(loop.accumulator, carried);
}
