#pragma once
// Pause reasons of the time family: the game is paused while any is set.

#include <cstdint>

namespace KE::api::time {

enum PauseReason : uint32_t { Menu = 1, Focus = 2, Host = 4, Script = 8 };

void pause(PauseReason reason);
void resume(PauseReason reason);
bool isPaused();

} // namespace KE::api::time
