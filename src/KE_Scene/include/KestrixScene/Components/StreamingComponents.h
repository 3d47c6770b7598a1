#pragma once
// Per-entity switches for save games and for splitting a scene into streamed
// cells. The inactive tag lives with the core components.

#include <cstdint>

// What a save-state capture of the entity takes; only enabled entities take part.
struct SaveStateComponent {
    bool enabled = true;
    bool saveTransform = true;
    bool saveVisibility = true;
    bool saveScriptVars = true;
};

enum class StreamingMode : uint8_t {
    Auto = 0,     // the cell splitter places the entity
    Resident = 1, // the entity's whole top-level subtree stays in the base scene
};

// Read when the scene is split into cells again.
struct StreamingComponent {
    StreamingMode mode = StreamingMode::Resident;
};
