#include "Application/GameLoop.h"

#include "Application/IGameLogic.h"
#include "Application/RateLimit.h"
#include "Diagnostics/Log.h"

namespace KE {

namespace {
std::atomic<int64_t> fallingBehindNextMs{0};
}

GameLoop::GameLoop(const GameLoopConfig& config)
    : fixedTimestep(config.fixedTimestep), maxFixedSteps(config.maxFixedSteps)
{
}

bool GameLoop::tick(KestrixWorld& world, IGameLogic* logic, float frameTime)
{
    if (!running)
        return false;
    if (!logic) {
        accumulator = 0.0f;
        return true;
    }
    accumulator += frameTime;
    uint32_t steps = 0;
    while (accumulator >= fixedTimestep) {
        if (steps >= maxFixedSteps) {
            // Catching up would only fall further behind: drop the backlog.
            if (rateLimitPass(fallingBehindNextMs, 2000))
                KE_LOG(Core, Warning,
                       "Fixed update is falling behind: %u step(s) ran (the cap) and %.1f ms of simulation "
                       "time was dropped to keep real time",
                       steps, accumulator * 1000.0);
            accumulator = 0.0f;
            break;
        }
        logic->onUpdate(world, fixedTimestep);
        accumulator -= fixedTimestep;
        ++steps;
    }
    return running;
}

void GameLoop::requestStop()
{
    running = false;
}

} // namespace KE
