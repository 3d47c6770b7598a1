// Keyboard, mouse, dead zones, merging and frames supplied from outside: no
// SDL subsystem needed.

#include "Application/Input.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

namespace {

SDL_Event keyEvent(SDL_EventType type, int scancode)
{
    SDL_Event e{};
    e.type = type;
    e.key.scancode = static_cast<SDL_Scancode>(scancode);
    return e;
}

SDL_Event buttonEvent(SDL_EventType type, uint8_t button)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
}

GamepadFrame frameWith(bool connected, float leftX, bool south = false)
{
    GamepadFrame f;
    f.connected = connected;
    f.axes[SDL_GAMEPAD_AXIS_LEFTX] = leftX;
    f.buttons[SDL_GAMEPAD_BUTTON_SOUTH] = south;
    return f;
}

TEST(InputKeyboard, KeysFollowDownAndUpAndIgnoreOutOfRangeScancodes)
{
    Input input;
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W));
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_DOWN, 511));
    EXPECT_TRUE(input.keys[SDL_SCANCODE_W]);
    EXPECT_TRUE(input.keys[511]);
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W)); // a repeat changes nothing
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_UP, SDL_SCANCODE_W));
    EXPECT_FALSE(input.keys[SDL_SCANCODE_W]);

    const auto before = input.keys;
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_DOWN, 600));
    input.ProcessEvent(keyEvent(SDL_EVENT_KEY_DOWN, 512));
    EXPECT_EQ(input.keys, before);

    // Mouse and gamepad events are not keyboard events.
    input.ProcessEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT));
    EXPECT_EQ(input.mouse.buttons, 0u);
}

TEST(InputMouse, AccumulatesMotionAndWheelAndMapsButtons)
{
    Input input;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = 3.5f;
    motion.motion.yrel = -2.0f;
    input.ProcessMouseEvent(motion);
    input.ProcessMouseEvent(motion);
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.x = 9.0f; // dropped
    wheel.wheel.y = 1.5f;
    input.ProcessMouseEvent(wheel);
    EXPECT_FLOAT_EQ(input.mouse.dx, 7.0f);
    EXPECT_FLOAT_EQ(input.mouse.dy, -4.0f);
    EXPECT_FLOAT_EQ(input.mouse.wheel, 1.5f);

    // SDL button -> bit: 1 -> 0, 2 -> 2, 3 -> 1, 4 -> 3, 5 -> 4.
    const std::pair<uint8_t, uint32_t> mapping[] = {
        {1, 1u << 0}, {2, 1u << 2}, {3, 1u << 1}, {4, 1u << 3}, {5, 1u << 4}};
    for (const auto& [sdlButton, bit] : mapping) {
        SCOPED_TRACE(int(sdlButton));
        input.ProcessMouseEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_DOWN, sdlButton));
        EXPECT_EQ(input.mouse.buttons, bit);
        input.ProcessMouseEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_UP, sdlButton));
        EXPECT_EQ(input.mouse.buttons, 0u);
    }
    input.ProcessMouseEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_DOWN, 1));
    input.ProcessMouseEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_DOWN, 6));
    input.ProcessMouseEvent(buttonEvent(SDL_EVENT_MOUSE_BUTTON_DOWN, 0));
    EXPECT_EQ(input.mouse.buttons, 1u);

    // Keyboard events are not mouse events.
    input.ProcessMouseEvent(keyEvent(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_A));
    EXPECT_FALSE(input.keys[SDL_SCANCODE_A]);
}

TEST(GamepadDeadzones, RadialDeadzoneKeepsDirectionAndReachesFullDeflection)
{
    struct Case {
        float x, y, deadzone, expectX, expectY;
    };
    const Case cases[] = {
        {0.1f, 0.1f, 0.15f, 0.0f, 0.0f},   // inside the dead zone
        {1.0f, 0.0f, 0.15f, 1.0f, 0.0f},   // full deflection stays full
        {0.575f, 0.0f, 0.15f, 0.5f, 0.0f}, // rescaled: (0.575 - 0.15) / 0.85
        {0.0f, -0.575f, 0.15f, 0.0f, -0.5f},
        {0.8f, 0.8f, 0.15f, 0.7071068f, 0.7071068f}, // magnitude above 1 is capped at 1
        {0.15f, 0.0f, 0.15f, 0.0f, 0.0f},            // on the edge: still dead
        {1.0f, 0.0f, 1.0f, 0.0f, 0.0f},              // a dead zone of 1 or more kills everything
        {0.0f, 0.0f, -0.2f, 0.0f, 0.0f},             // a centred stick never yields 0/0
        {0.5f, 0.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") dead zone " << c.deadzone);
        float x = -9.0f, y = -9.0f;
        applyRadialDeadzone(c.x, c.y, c.deadzone, x, y);
        EXPECT_NEAR(x, c.expectX, 1e-5f);
        EXPECT_NEAR(y, c.expectY, 1e-5f);
    }
}

TEST(GamepadDeadzones, TriggerDeadzoneTable)
{
    EXPECT_EQ(applyTriggerDeadzone(0.05f, 0.05f), 0.0f);
    EXPECT_EQ(applyTriggerDeadzone(0.0f, 0.05f), 0.0f);
    EXPECT_NEAR(applyTriggerDeadzone(1.0f, 0.05f), 1.0f, 1e-6f);
    EXPECT_NEAR(applyTriggerDeadzone(1.5f, 0.05f), 1.0f, 1e-6f);
    EXPECT_NEAR(applyTriggerDeadzone(0.525f, 0.05f), 0.5f, 1e-6f);
    EXPECT_EQ(applyTriggerDeadzone(1.0f, 1.0f), 0.0f);
    EXPECT_EQ(applyTriggerDeadzone(1.0f, 2.0f), 0.0f);
}

TEST(GamepadDeadzones, FilteredAxisPairsSticksAndUsesTheInputsSettings)
{
    Input input;
    GamepadFrame f;
    f.axes = {0.575f, 0.0f, 0.1f, 0.1f, 0.525f, 0.05f};
    EXPECT_NEAR(input.filteredAxis(f, SDL_GAMEPAD_AXIS_LEFTX), 0.5f, 1e-5f);
    EXPECT_NEAR(input.filteredAxis(f, SDL_GAMEPAD_AXIS_LEFTY), 0.0f, 1e-6f);
    EXPECT_EQ(input.filteredAxis(f, SDL_GAMEPAD_AXIS_RIGHTX), 0.0f);
    EXPECT_EQ(input.filteredAxis(f, SDL_GAMEPAD_AXIS_RIGHTY), 0.0f);
    EXPECT_NEAR(input.filteredAxis(f, SDL_GAMEPAD_AXIS_LEFT_TRIGGER), 0.5f, 1e-5f);
    EXPECT_EQ(input.filteredAxis(f, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 0.0f);
    EXPECT_EQ(input.filteredAxis(f, static_cast<SDL_GamepadAxis>(6)), 0.0f);
    EXPECT_EQ(input.filteredAxis(f, SDL_GAMEPAD_AXIS_INVALID), 0.0f);

    // The right stick pair is judged together: Y alone is inside, the pair is not.
    f.axes[SDL_GAMEPAD_AXIS_RIGHTX] = 0.6f;
    EXPECT_GT(input.filteredAxis(f, SDL_GAMEPAD_AXIS_RIGHTY), 0.0f);

    input.stickDeadzone = 1.0f;
    input.triggerDeadzone = 1.0f;
    for (int axis = 0; axis < kGamepadAxisCount; ++axis)
        EXPECT_EQ(input.filteredAxis(f, static_cast<SDL_GamepadAxis>(axis)), 0.0f) << axis;

    // Without a slot the merged frame is filtered.
    input.stickDeadzone = 0.15f;
    f.connected = true;
    input.SetGamepadFrame(2, f);
    EXPECT_NEAR(input.gamepadAxisFiltered(SDL_GAMEPAD_AXIS_LEFTX), 0.5f, 1e-5f);
    EXPECT_NEAR(input.gamepadAxisFiltered(SDL_GAMEPAD_AXIS_LEFTX, 2), 0.5f, 1e-5f);
    EXPECT_EQ(input.gamepadAxisFiltered(SDL_GAMEPAD_AXIS_LEFTX, 3), 0.0f);
}

TEST(GamepadMerge, LargerMagnitudeWinsAxisByAxisAndButtonsOr)
{
    GamepadFrame dst = frameWith(false, -0.5f, true);
    dst.axes[SDL_GAMEPAD_AXIS_LEFTY] = 0.2f;
    GamepadFrame src = frameWith(true, 0.7f);
    src.axes[SDL_GAMEPAD_AXIS_LEFTY] = -0.2f; // a tie keeps the destination's value
    src.buttons[SDL_GAMEPAD_BUTTON_MISC6] = true;
    mergeGamepadFrame(dst, src);
    EXPECT_TRUE(dst.connected);
    EXPECT_FLOAT_EQ(dst.axes[SDL_GAMEPAD_AXIS_LEFTX], 0.7f);
    EXPECT_FLOAT_EQ(dst.axes[SDL_GAMEPAD_AXIS_LEFTY], 0.2f);
    EXPECT_TRUE(dst.buttons[SDL_GAMEPAD_BUTTON_SOUTH]);
    EXPECT_TRUE(dst.buttons[SDL_GAMEPAD_BUTTON_MISC6]);
}

TEST(GamepadMerge, OnlyOpenSlotsMergeAndTheLowerSlotWinsTies)
{
    Input input;
    input.SetGamepadFrame(3, frameWith(true, 0.6f));
    input.SetGamepadFrame(1, frameWith(true, -0.6f, true));
    input.SetGamepadFrame(5, frameWith(true, 0.3f));
    EXPECT_TRUE(input.merged.connected);
    EXPECT_FLOAT_EQ(input.merged.axes[SDL_GAMEPAD_AXIS_LEFTX], -0.6f);
    EXPECT_TRUE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, -1));

    input.SetGamepadFrame(1, frameWith(false, 0.0f)); // slot 1 disconnects: Reserved, out of the merge
    EXPECT_EQ(input.gamepadSlotState(1), PadSlotState::Reserved);
    EXPECT_FLOAT_EQ(input.merged.axes[SDL_GAMEPAD_AXIS_LEFTX], 0.6f);
    EXPECT_FALSE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, -1));
    EXPECT_FALSE(input.gamepad(1).connected);
}

TEST(GamepadSlots, FramesFromOutsideFollowTheSlotStateTable)
{
    Input input;
    const GamepadFrame live = frameWith(true, 0.4f, true);
    const GamepadFrame gone = frameWith(false, 0.9f, true);

    // Out-of-range slots change nothing.
    input.SetGamepadFrame(8, live);
    input.SetGamepadFrame(-1, live);
    for (int i = 0; i < Input::kPadSlotCount; ++i)
        EXPECT_EQ(input.gamepadSlotState(i), PadSlotState::Free);
    EXPECT_FALSE(input.merged.connected);

    // Free + disconnected frame: stays Free.
    input.SetGamepadFrame(0, gone);
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Free);
    EXPECT_FALSE(input.slots[0].frame.connected);
    EXPECT_FALSE(input.slots[0].frame.buttons[SDL_GAMEPAD_BUTTON_SOUTH]);

    // Free -> Open -> Reserved (frame zeroed) -> Open.
    input.SetGamepadFrame(0, live);
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
    EXPECT_TRUE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, 0));
    EXPECT_FALSE(input.anyOpenPad());          // no SDL handle behind it
    EXPECT_FALSE(input.releaseGamepadSlot(0)); // an Open slot cannot be released
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
    input.SetGamepadFrame(0, gone);
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Reserved);
    EXPECT_FALSE(input.slots[0].frame.buttons[SDL_GAMEPAD_BUTTON_SOUTH]);
    EXPECT_FALSE(input.gamepad(0).connected);
    input.SetGamepadFrame(0, gone); // Reserved stays Reserved
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Reserved);
    input.SetGamepadFrame(0, live);
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);

    // Reserved -> Free through release; everything about the slot is cleared.
    input.SetGamepadFrame(0, gone);
    input.slots[0].identity = "guid/serial";
    EXPECT_TRUE(input.releaseGamepadSlot(0));
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Free);
    EXPECT_TRUE(input.slots[0].identity.empty());
    EXPECT_FALSE(input.releaseGamepadSlot(0)); // already Free
    EXPECT_FALSE(input.releaseGamepadSlot(8));
    EXPECT_FALSE(input.releaseGamepadSlot(-1));
    EXPECT_EQ(input.gamepadSlotState(9), PadSlotState::Free);
}

TEST(GamepadSlots, ReadersFallBackToTheIdleFrame)
{
    Input input;
    input.SetGamepadFrame(4, frameWith(true, 0.5f, true));
    EXPECT_TRUE(input.gamepad(4).connected);
    EXPECT_EQ(&input.gamepad(-3), &input.merged);
    EXPECT_EQ(&input.gamepad(8), &kIdleGamepadFrame);
    EXPECT_EQ(&input.gamepad(0), &kIdleGamepadFrame); // Free
    EXPECT_TRUE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, 4));
    EXPECT_FALSE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, 8));
    EXPECT_FALSE(input.isGamepadButtonDown(static_cast<SDL_GamepadButton>(26), 4));
    EXPECT_FALSE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_INVALID, 4));

    // Without an SDL pad, polling leaves frames supplied from outside alone.
    input.PollGamepads();
    EXPECT_TRUE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, 4));
    EXPECT_FLOAT_EQ(input.merged.axes[SDL_GAMEPAD_AXIS_LEFTX], 0.5f);
}

} // namespace
