#pragma once
// GameInstanceHost: owns the runtime in which the project's application-wide
// game instance lives. Hosts that play a game point the played world's
// `runtimeOverride` at `runtime`, so level scripts share it with the game
// instance, which survives level changes.

#include "KestrixCode/Runtime.h"

#include <string>

class GameInstanceHost {
public:
    // The game instance is `runtime.gameInstanceId`.
    KestrixCode::Runtime runtime;
    bool started = false;      // OnInit fired and OnShutdown not yet
    bool windowFocused = true; // the focus state last reported

    // Installs the game instance from its graph JSON; unreadable text gives
    // an empty game instance (logged).
    void setGraph(const std::string& json);
    // OnInit once per start, from the declared variable defaults.
    void fireInit();
    // OnShutdown once per start, then the variables go back to their defaults.
    void fireShutdown();
    // OnWindowFocusChanged when the state changes while started.
    void setWindowFocus(bool focused);
};
