#pragma once
// Input — the raw keyboard, mouse and gamepad state of the current frame.
//
// The application feeds it every SDL event, polls the gamepads once per frame
// and clears the per-frame mouse motion after each frame. Up to eight gamepads
// live in fixed slots; a slot survives a disconnect (it becomes Reserved and
// remembers the pad), so a pad that comes back gets its old slot, and thus its
// player, again. Main thread only.

#include <SDL3/SDL_gamepad.h>

#include <array>
#include <cstdint>
#include <string>

union SDL_Event;

// Motion and wheel accumulated since the last clear, and the held buttons.
struct MouseFrame {
    float dx = 0.0f;
    float dy = 0.0f; // positive downward, as SDL reports it
    float wheel = 0.0f;
    // Bit 0 left, 1 right, 2 middle, 3 X1 (back), 4 X2 (forward).
    uint32_t buttons = 0;
};

inline constexpr int kGamepadAxisCount = 6;
inline constexpr int kGamepadButtonCount = 26;
static_assert(kGamepadAxisCount == SDL_GAMEPAD_AXIS_COUNT);
static_assert(kGamepadButtonCount == SDL_GAMEPAD_BUTTON_COUNT);

// One pad's state, in SDL's axis and button order. Sticks read -1..1 (Y positive
// downward), triggers 0..1.
struct GamepadFrame {
    bool connected = false;
    std::array<float, kGamepadAxisCount> axes{};
    std::array<bool, kGamepadButtonCount> buttons{};
};

// Not connected, every axis 0, no button held.
inline constexpr GamepadFrame kIdleGamepadFrame{};

enum class PadSlotState : uint32_t {
    Free = 0,
    Open = 1,
    Reserved = 2, // the pad is gone; the slot waits for it to come back
};

struct PadSlot {
    PadSlotState state = PadSlotState::Free;
    uint32_t instanceId = 0; // SDL joystick instance id while Open
    // The opened SDL pad; null when Free or Reserved and for a pad supplied from outside.
    SDL_Gamepad* handle = nullptr;
    // "<GUID>/<serial>"; kept while Reserved to recognise the pad.
    std::string identity;
    GamepadFrame frame;
};

// Radial dead zone on a stick: zero inside it, rescaled so full deflection still
// reaches magnitude 1, direction kept.
void applyRadialDeadzone(float x, float y, float deadzone, float& outX, float& outY);
// Trigger dead zone: zero up to it, rescaled to reach 1 at full travel.
float applyTriggerDeadzone(float value, float deadzone);
// Connected and buttons are ORed; each axis takes the source value only when its
// magnitude is strictly larger.
void mergeGamepadFrame(GamepadFrame& dst, const GamepadFrame& src);

class Input {
public:
    static constexpr int kKeyCount = 512;
    static constexpr int kPadSlotCount = 8;

    // Keyboard: key down and up set and clear `keys`.
    void ProcessEvent(const SDL_Event& event);
    // Mouse motion, wheel, button down and up.
    void ProcessMouseEvent(const SDL_Event& event);
    // Gamepad added and removed; pad state itself comes from PollGamepads.
    void ProcessGamepadEvent(const SDL_Event& event);
    // Reads every open SDL pad into its slot's frame, then remerges.
    void PollGamepads();
    // Rebuilds `merged` from the Open slots.
    void remerge();
    // Stores a frame supplied by other code (a remote or scripted pad) into a slot.
    void SetGamepadFrame(int slot, const GamepadFrame& frame);

    // slot < 0: the merged frame; an Open slot: its frame; anything else: idle.
    const GamepadFrame& gamepad(int slot) const;
    bool isGamepadButtonDown(SDL_GamepadButton button, int slot) const;
    PadSlotState gamepadSlotState(int slot) const;
    // Frees a Reserved slot so it no longer waits for its pad.
    bool releaseGamepadSlot(int slot);
    // Some slot holds an opened SDL pad.
    bool anyOpenPad() const;

    // Axis values with the dead zones applied: of `merged`, of a slot's frame, of a given frame.
    float gamepadAxisFiltered(SDL_GamepadAxis axis) const;
    float gamepadAxisFiltered(SDL_GamepadAxis axis, int slot) const;
    float filteredAxis(const GamepadFrame& frame, SDL_GamepadAxis axis) const;

    // Strengths 0..1. True when at least one open pad accepted the request.
    bool rumble(float lowFrequency, float highFrequency, uint32_t durationMs);
    bool rumbleTriggers(float left, float right, uint32_t durationMs);
    void stopRumble();

    float stickDeadzone = 0.15f;
    float triggerDeadzone = 0.05f;
    std::array<bool, kKeyCount> keys{};
    MouseFrame mouse;
    GamepadFrame merged;
    std::array<PadSlot, kPadSlotCount> slots;

private:
    void padAdded(uint32_t instanceId);
    void padRemoved(uint32_t instanceId);
    int chooseSlot(const std::string& identity, bool& returned) const;
};
