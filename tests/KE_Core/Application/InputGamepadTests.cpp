// Gamepad slots driven by SDL's virtual joysticks: connect, poll, unplug,
// return, slot exhaustion and rumble.

#include "Application/Input.h"
#include "LogCapture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a virtual pad's motors were asked for.
struct Motors {
    std::vector<std::pair<uint16_t, uint16_t>> body;
    std::vector<std::pair<uint16_t, uint16_t>> triggers;
};

bool SDLCALL recordRumble(void* user, Uint16 low, Uint16 high)
{
    static_cast<Motors*>(user)->body.emplace_back(low, high);
    return true;
}

bool SDLCALL recordTriggerRumble(void* user, Uint16 left, Uint16 right)
{
    static_cast<Motors*>(user)->triggers.emplace_back(left, right);
    return true;
}

class InputGamepads : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    // A virtual gamepad; the product id makes its GUID (and so its identity) distinct.
    // With `motors` it accepts rumble, without it SDL reports rumble as unsupported.
    SDL_JoystickID plug(uint16_t product, const char* name, Motors* motors = nullptr)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.vendor_id = 0x1209;
        desc.product_id = product;
        desc.naxes = kGamepadAxisCount;
        desc.nbuttons = kGamepadButtonCount;
        desc.name = name;
        if (motors) {
            desc.userdata = motors;
            desc.Rumble = recordRumble;
            desc.RumbleTriggers = recordTriggerRumble;
        }
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        deliver();
        return id;
    }

    void unplug(SDL_JoystickID id)
    {
        EXPECT_TRUE(SDL_DetachVirtualJoystick(id)) << SDL_GetError();
        deliver();
    }

    // Hands every queued event to the input, as the frame loop does.
    void deliver()
    {
        SDL_UpdateJoysticks();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            input.ProcessGamepadEvent(e);
    }

    std::string connectedLine(const char* name, SDL_JoystickID id, int slot, const char* suffix = "") const
    {
        return "Gamepad connected: " + std::string(name) + " (id " + std::to_string(id) + ") -> slot " +
               std::to_string(slot) + suffix;
    }

    bool logged(KE::LogLevel level, const std::string& message) const
    {
        return log.has(KE::Log::Cat::Input, level, message);
    }

    ke::test::CaptureSink log;
    Input input;
};

TEST_F(InputGamepads, ConnectedPadIsPolledIntoItsSlotAndMerged)
{
    const SDL_JoystickID id = plug(1, "Pad A");

    const PadSlot& slot = input.slots[0];
    ASSERT_EQ(slot.state, PadSlotState::Open);
    EXPECT_EQ(slot.instanceId, id);
    ASSERT_NE(slot.handle, nullptr);
    char guid[64];
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof(guid));
    EXPECT_EQ(slot.identity, std::string(guid) + "/"); // virtual pads have no serial
    EXPECT_EQ(SDL_GetGamepadPlayerIndex(slot.handle), 0);
    EXPECT_TRUE(input.anyOpenPad());
    EXPECT_TRUE(input.merged.connected);
    EXPECT_TRUE(logged(KE::LogLevel::Info, connectedLine("Pad A", id, 0)));
    // SDL announces a new pad more than once; the pad still takes one slot.
    EXPECT_EQ(input.gamepadSlotState(1), PadSlotState::Free);

    SDL_Joystick* stick = SDL_GetGamepadJoystick(slot.handle);
    SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTY, -32768);
    SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768); // trigger at rest
    SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_MISC6, true);
    SDL_UpdateJoysticks();
    input.PollGamepads();

    const GamepadFrame& frame = input.gamepad(0);
    EXPECT_TRUE(frame.connected);
    EXPECT_FLOAT_EQ(frame.axes[SDL_GAMEPAD_AXIS_LEFTX], 1.0f);
    EXPECT_FLOAT_EQ(frame.axes[SDL_GAMEPAD_AXIS_LEFTY], -32768.0f / 32767.0f); // slightly below -1
    EXPECT_FLOAT_EQ(frame.axes[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER], 1.0f);
    EXPECT_FLOAT_EQ(frame.axes[SDL_GAMEPAD_AXIS_LEFT_TRIGGER], 0.0f);
    EXPECT_TRUE(frame.buttons[SDL_GAMEPAD_BUTTON_SOUTH]);
    EXPECT_TRUE(frame.buttons[SDL_GAMEPAD_BUTTON_MISC6]);
    EXPECT_FALSE(frame.buttons[SDL_GAMEPAD_BUTTON_EAST]);
    EXPECT_TRUE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_MISC6, -1));
    EXPECT_FLOAT_EQ(input.merged.axes[SDL_GAMEPAD_AXIS_LEFTY], frame.axes[SDL_GAMEPAD_AXIS_LEFTY]);
    // The stick pair is filtered together: full deflection, direction kept.
    EXPECT_NEAR(input.gamepadAxisFiltered(SDL_GAMEPAD_AXIS_LEFTX),
                1.0f / std::hypot(1.0f, 32768.0f / 32767.0f), 1e-5f);

    // A frame set from outside on a slot with a pad is overwritten by the next poll.
    input.SetGamepadFrame(0, GamepadFrame{});
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
    input.PollGamepads();
    EXPECT_TRUE(input.gamepad(0).buttons[SDL_GAMEPAD_BUTTON_SOUTH]);

    unplug(id);
    EXPECT_EQ(slot.state, PadSlotState::Reserved);
    EXPECT_EQ(slot.handle, nullptr);
    EXPECT_EQ(slot.instanceId, 0u);
    EXPECT_EQ(slot.identity, std::string(guid) + "/");
    EXPECT_FALSE(slot.frame.connected);
    EXPECT_FALSE(slot.frame.buttons[SDL_GAMEPAD_BUTTON_SOUTH]);
    EXPECT_EQ(&input.gamepad(0), &kIdleGamepadFrame);
    EXPECT_FALSE(input.merged.connected);
    EXPECT_FALSE(input.isGamepadButtonDown(SDL_GAMEPAD_BUTTON_SOUTH, -1));
    EXPECT_FALSE(input.anyOpenPad());
    EXPECT_TRUE(logged(KE::LogLevel::Info,
                       "Gamepad disconnected: Pad A (id " + std::to_string(id) + "), slot 0 reserved"));
}

TEST_F(InputGamepads, ReturningPadGetsItsOldSlotBack)
{
    const SDL_JoystickID a1 = plug(1, "Pad A");
    unplug(a1);
    const SDL_JoystickID b = plug(2, "Pad B");
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Reserved);
    ASSERT_EQ(input.gamepadSlotState(1), PadSlotState::Open);
    EXPECT_EQ(input.slots[1].instanceId, b);
    EXPECT_TRUE(logged(KE::LogLevel::Info, connectedLine("Pad B", b, 1)));

    const SDL_JoystickID a2 = plug(1, "Pad A");
    ASSERT_NE(a2, a1);
    ASSERT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
    EXPECT_EQ(input.slots[0].instanceId, a2);
    EXPECT_EQ(SDL_GetGamepadPlayerIndex(input.slots[0].handle), 0);
    EXPECT_EQ(SDL_GetGamepadPlayerIndex(input.slots[1].handle), 1);
    EXPECT_TRUE(logged(KE::LogLevel::Info, connectedLine("Pad A", a2, 0, " (returned)")));

    // A removal for an id no slot holds changes nothing.
    SDL_Event removed{};
    removed.type = SDL_EVENT_GAMEPAD_REMOVED;
    removed.gdevice.which = a1;
    input.ProcessGamepadEvent(removed);
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
}

TEST_F(InputGamepads, NewPadTakesTheFirstReservedSlotWhenNoneIsFree)
{
    std::vector<SDL_JoystickID> ids;
    for (uint16_t i = 0; i < Input::kPadSlotCount; ++i)
        ids.push_back(plug(10 + i, "Pad"));
    for (SDL_JoystickID id : ids)
        unplug(id);
    for (int i = 0; i < Input::kPadSlotCount; ++i)
        ASSERT_EQ(input.gamepadSlotState(i), PadSlotState::Reserved) << i;
    const std::string oldIdentity = input.slots[0].identity;

    const SDL_JoystickID fresh = plug(99, "Fresh Pad");
    EXPECT_EQ(input.gamepadSlotState(0), PadSlotState::Open);
    EXPECT_EQ(input.slots[0].instanceId, fresh);
    EXPECT_NE(input.slots[0].identity, oldIdentity);
    for (int i = 1; i < Input::kPadSlotCount; ++i)
        EXPECT_EQ(input.gamepadSlotState(i), PadSlotState::Reserved) << i;
    EXPECT_TRUE(logged(KE::LogLevel::Info, connectedLine("Fresh Pad", fresh, 0)));
}

TEST_F(InputGamepads, NinthPadIsRefusedAndClosed)
{
    std::vector<SDL_JoystickID> ids;
    for (uint16_t i = 0; i < Input::kPadSlotCount; ++i)
        ids.push_back(plug(10 + i, "Pad"));
    const SDL_JoystickID ninth = plug(99, "Ninth Pad");

    EXPECT_TRUE(logged(KE::LogLevel::Warning,
                       "Gamepad " + std::to_string(ninth) + " ignored: all 8 pad slots are in use"));
    EXPECT_EQ(SDL_GetGamepadFromID(ninth), nullptr); // closed again
    for (int i = 0; i < Input::kPadSlotCount; ++i) {
        EXPECT_EQ(input.gamepadSlotState(i), PadSlotState::Open) << i;
        EXPECT_EQ(input.slots[i].instanceId, ids[i]) << i;
    }
}

TEST_F(InputGamepads, RumbleConvertsStrengthsAndReportsAnyAcceptingPad)
{
    Motors motors;
    plug(1, "Rumbler", &motors);
    plug(2, "Silent"); // rejects rumble

    EXPECT_TRUE(input.rumble(0.5f, 2.0f, 100));
    EXPECT_TRUE(input.rumble(-1.0f, 0.25f, 100));
    EXPECT_TRUE(input.rumble(std::nanf(""), 1.0f, 100));
    EXPECT_EQ(motors.body,
              (std::vector<std::pair<uint16_t, uint16_t>>{{32768, 65535}, {0, 16384}, {0, 65535}}));

    EXPECT_TRUE(input.rumbleTriggers(1.0f, 0.5f, 50));
    EXPECT_EQ(motors.triggers, (std::vector<std::pair<uint16_t, uint16_t>>{{65535, 32768}}));

    input.stopRumble();
    EXPECT_EQ(motors.body.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
    EXPECT_EQ(motors.triggers.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
}

TEST_F(InputGamepads, RumbleIsFalseWhenNoPadAcceptsIt)
{
    EXPECT_FALSE(input.rumble(0.5f, 0.5f, 100)); // no pad at all
    plug(2, "Silent");
    EXPECT_FALSE(input.rumble(0.5f, 0.5f, 100));
    EXPECT_FALSE(input.rumbleTriggers(0.5f, 0.5f, 100));
}

} // namespace
