// Pause reasons of the game clock.

#include "KestrixScene/EngineApi/TimeApi.h"

namespace KE::api::time {
namespace {

uint32_t& reasons()
{
    static uint32_t bits = 0;
    return bits;
}

} // namespace

void pause(PauseReason reason)
{
    reasons() |= reason;
}

void resume(PauseReason reason)
{
    reasons() &= ~static_cast<uint32_t>(reason);
}

bool isPaused()
{
    return reasons() != 0;
}

} // namespace KE::api::time
