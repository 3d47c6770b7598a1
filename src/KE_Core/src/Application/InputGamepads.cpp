// Gamepad slots of Input: connecting, disconnecting, polling, frames supplied
// from outside, and rumble.

#include "Application/Input.h"

#include "Diagnostics/Log.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_guid.h>

namespace {

const char* padName(SDL_Gamepad* pad)
{
    const char* name = SDL_GetGamepadName(pad);
    return name ? name : "?";
}

std::string padIdentity(SDL_JoystickID id, SDL_Gamepad* pad)
{
    char guid[64] = {};
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), guid, sizeof(guid));
    const char* serial = SDL_GetGamepadSerial(pad);
    return std::string(guid) + "/" + (serial ? serial : "");
}

// A strength 0..1 as a 16-bit motor value; out-of-range and NaN strengths clamp.
uint16_t motorValue(float strength)
{
    if (!(strength > 0.0f))
        return 0;
    if (strength >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(strength * 65535.0f + 0.5f);
}

// SDL_RumbleGamepad or SDL_RumbleGamepadTriggers.
using MotorCall = bool(SDLCALL*)(SDL_Gamepad*, Uint16, Uint16, Uint32);

// Sends one pair of motor strengths to every open pad; true when any accepted.
bool rumbleEveryPad(std::array<PadSlot, Input::kPadSlotCount>& slots, MotorCall call, float first,
                    float second, uint32_t durationMs)
{
    const uint16_t a = motorValue(first);
    const uint16_t b = motorValue(second);
    bool accepted = false;
    for (PadSlot& slot : slots) {
        if (slot.handle)
            accepted = call(slot.handle, a, b, durationMs) || accepted;
    }
    return accepted;
}

} // namespace

void Input::ProcessGamepadEvent(const SDL_Event& event)
{
    if (event.type == SDL_EVENT_GAMEPAD_ADDED)
        padAdded(event.gdevice.which);
    else if (event.type == SDL_EVENT_GAMEPAD_REMOVED)
        padRemoved(event.gdevice.which);
}

int Input::chooseSlot(const std::string& identity, bool& returned) const
{
    returned = false;
    for (int i = 0; i < kPadSlotCount; ++i) {
        if (slots[i].state == PadSlotState::Reserved && slots[i].identity == identity) {
            returned = true;
            return i;
        }
    }
    for (int i = 0; i < kPadSlotCount; ++i) {
        if (slots[i].state == PadSlotState::Free)
            return i;
    }
    // No Free slot: the new pad takes over a slot kept for another pad.
    for (int i = 0; i < kPadSlotCount; ++i) {
        if (slots[i].state == PadSlotState::Reserved)
            return i;
    }
    return -1;
}

void Input::padAdded(uint32_t instanceId)
{
    // SDL may announce one pad more than once.
    for (const PadSlot& slot : slots) {
        if (slot.state == PadSlotState::Open && slot.handle && slot.instanceId == instanceId)
            return;
    }
    SDL_Gamepad* pad = SDL_OpenGamepad(instanceId);
    if (!pad) {
        KE_LOG(Input, Warning, "SDL_OpenGamepad(%d) failed: %s", static_cast<int>(instanceId),
               SDL_GetError());
        return;
    }
    std::string identity = padIdentity(instanceId, pad);
    bool returned = false;
    const int index = chooseSlot(identity, returned);
    if (index < 0) {
        KE_LOG(Input, Warning, "Gamepad %d ignored: all %d pad slots are in use",
               static_cast<int>(instanceId), kPadSlotCount);
        SDL_CloseGamepad(pad);
        return;
    }
    PadSlot& slot = slots[index];
    slot.state = PadSlotState::Open;
    slot.instanceId = instanceId;
    slot.handle = pad;
    slot.identity = std::move(identity);
    slot.frame = kIdleGamepadFrame;
    slot.frame.connected = true;
    SDL_SetGamepadPlayerIndex(pad, index);
    remerge();
    KE_LOG(Input, Info, "Gamepad connected: %s (id %d) -> slot %d%s", padName(pad),
           static_cast<int>(instanceId), index, returned ? " (returned)" : "");
}

void Input::padRemoved(uint32_t instanceId)
{
    for (int i = 0; i < kPadSlotCount; ++i) {
        PadSlot& slot = slots[i];
        if (slot.state != PadSlotState::Open || !slot.handle || slot.instanceId != instanceId)
            continue;
        KE_LOG(Input, Info, "Gamepad disconnected: %s (id %d), slot %d reserved", padName(slot.handle),
               static_cast<int>(instanceId), i);
        SDL_CloseGamepad(slot.handle);
        slot.handle = nullptr;
        slot.state = PadSlotState::Reserved;
        slot.instanceId = 0;
        slot.frame = kIdleGamepadFrame;
        remerge();
        return;
    }
}

void Input::PollGamepads()
{
    if (!anyOpenPad())
        return;
    for (PadSlot& slot : slots) {
        if (!slot.handle)
            continue;
        slot.frame.connected = true;
        for (int i = 0; i < kGamepadAxisCount; ++i)
            slot.frame.axes[i] = SDL_GetGamepadAxis(slot.handle, static_cast<SDL_GamepadAxis>(i)) / 32767.0f;
        for (int i = 0; i < kGamepadButtonCount; ++i)
            slot.frame.buttons[i] = SDL_GetGamepadButton(slot.handle, static_cast<SDL_GamepadButton>(i));
    }
    remerge();
}

void Input::SetGamepadFrame(int index, const GamepadFrame& frame)
{
    if (index < 0 || index >= kPadSlotCount)
        return;
    PadSlot& slot = slots[index];
    slot.frame = frame;
    if (!slot.handle) {
        if (frame.connected) {
            slot.state = PadSlotState::Open;
        } else {
            if (slot.state == PadSlotState::Open)
                slot.state = PadSlotState::Reserved;
            slot.frame = kIdleGamepadFrame;
        }
    }
    remerge();
}

bool Input::releaseGamepadSlot(int index)
{
    if (index < 0 || index >= kPadSlotCount || slots[index].state != PadSlotState::Reserved)
        return false;
    PadSlot& slot = slots[index];
    slot.state = PadSlotState::Free;
    slot.instanceId = 0;
    slot.handle = nullptr;
    slot.identity.clear();
    slot.frame = kIdleGamepadFrame;
    return true;
}

bool Input::rumble(float lowFrequency, float highFrequency, uint32_t durationMs)
{
    return rumbleEveryPad(slots, &SDL_RumbleGamepad, lowFrequency, highFrequency, durationMs);
}

bool Input::rumbleTriggers(float left, float right, uint32_t durationMs)
{
    return rumbleEveryPad(slots, &SDL_RumbleGamepadTriggers, left, right, durationMs);
}

void Input::stopRumble()
{
    for (PadSlot& slot : slots) {
        if (!slot.handle)
            continue;
        SDL_RumbleGamepad(slot.handle, 0, 0, 0);
        SDL_RumbleGamepadTriggers(slot.handle, 0, 0, 0);
    }
}
