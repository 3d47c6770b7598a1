#pragma once
// KE::GameLoop — advances the game logic in fixed steps from the variable
// frame time: the frame time accumulates and whole steps are taken from it,
// at most `maxFixedSteps` per call; a smaller remainder carries over.

#include <cstdint>

class IGameLogic;
class KestrixWorld;

namespace KE {

struct GameLoopConfig {
    float fixedTimestep = 1.0f / 60.0f; // seconds per step
    uint32_t maxFixedSteps = 5;         // most steps per tick
};

class GameLoop {
public:
    explicit GameLoop(const GameLoopConfig& config = {});

    // Runs the due steps of `logic` (may be null: the backlog is discarded).
    // Returns whether the loop still runs; after requestStop nothing happens.
    bool tick(KestrixWorld& world, IGameLogic* logic, float frameTime);
    void requestStop();

    float fixedTimestep;
    uint32_t maxFixedSteps;
    bool running = true;
    float accumulator = 0.0f;
};

} // namespace KE
