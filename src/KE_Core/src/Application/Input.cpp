// Keyboard and mouse events, dead zones, merging and the readers of Input.

#include "Application/Input.h"

#include <SDL3/SDL_events.h>

#include <algorithm>
#include <cmath>

namespace {

// SDL's mouse button number (1..5) to our bit: left, middle, right, X1, X2 ->
// bits 0, 2, 1, 3, 4. Anything else: no bit.
int mouseButtonBit(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

} // namespace

void applyRadialDeadzone(float x, float y, float deadzone, float& outX, float& outY)
{
    outX = 0.0f;
    outY = 0.0f;
    if (deadzone >= 1.0f)
        return;
    const float magnitude = std::sqrt(std::fma(x, x, y * y));
    // A centred stick stays zero even with a negative dead zone (no 0/0).
    if (magnitude <= deadzone || !(magnitude > 0.0f))
        return;
    const float scale = (std::min(magnitude, 1.0f) - deadzone) / (1.0f - deadzone);
    outX = x / magnitude * scale;
    outY = y / magnitude * scale;
}

float applyTriggerDeadzone(float value, float deadzone)
{
    if (deadzone >= 1.0f || value <= deadzone)
        return 0.0f;
    return (std::min(value, 1.0f) - deadzone) / (1.0f - deadzone);
}

void mergeGamepadFrame(GamepadFrame& dst, const GamepadFrame& src)
{
    dst.connected = dst.connected || src.connected;
    for (int i = 0; i < kGamepadAxisCount; ++i) {
        if (std::fabs(src.axes[i]) > std::fabs(dst.axes[i]))
            dst.axes[i] = src.axes[i];
    }
    for (int i = 0; i < kGamepadButtonCount; ++i)
        dst.buttons[i] = dst.buttons[i] || src.buttons[i];
}

void Input::ProcessEvent(const SDL_Event& event)
{
    if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP)
        return;
    const auto scancode = static_cast<uint32_t>(event.key.scancode);
    if (scancode >= static_cast<uint32_t>(kKeyCount))
        return;
    keys[scancode] = event.type == SDL_EVENT_KEY_DOWN;
}

void Input::ProcessMouseEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
        mouse.dx += event.motion.xrel;
        mouse.dy += event.motion.yrel;
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        mouse.wheel += event.wheel.y;
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
        const int bit = mouseButtonBit(event.button.button);
        if (bit < 0)
            break;
        if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN)
            mouse.buttons |= 1u << bit;
        else
            mouse.buttons &= ~(1u << bit);
        break;
    }
    default:
        break;
    }
}

void Input::remerge()
{
    merged = kIdleGamepadFrame;
    for (const PadSlot& slot : slots) {
        if (slot.state == PadSlotState::Open)
            mergeGamepadFrame(merged, slot.frame);
    }
}

const GamepadFrame& Input::gamepad(int slot) const
{
    if (slot < 0)
        return merged;
    if (slot >= kPadSlotCount || slots[slot].state != PadSlotState::Open)
        return kIdleGamepadFrame;
    return slots[slot].frame;
}

bool Input::isGamepadButtonDown(SDL_GamepadButton button, int slot) const
{
    const int index = static_cast<int>(button);
    if (index < 0 || index >= kGamepadButtonCount)
        return false;
    return gamepad(slot).buttons[index];
}

PadSlotState Input::gamepadSlotState(int slot) const
{
    if (slot < 0 || slot >= kPadSlotCount)
        return PadSlotState::Free;
    return slots[slot].state;
}

bool Input::anyOpenPad() const
{
    return std::any_of(slots.begin(), slots.end(), [](const PadSlot& s) { return s.handle != nullptr; });
}

float Input::gamepadAxisFiltered(SDL_GamepadAxis axis) const
{
    return filteredAxis(merged, axis);
}

float Input::gamepadAxisFiltered(SDL_GamepadAxis axis, int slot) const
{
    return filteredAxis(gamepad(slot), axis);
}

float Input::filteredAxis(const GamepadFrame& frame, SDL_GamepadAxis axis) const
{
    const int index = static_cast<int>(axis);
    if (index < 0 || index >= kGamepadAxisCount)
        return 0.0f;
    if (index >= SDL_GAMEPAD_AXIS_LEFT_TRIGGER)
        return applyTriggerDeadzone(frame.axes[index], triggerDeadzone);
    // Sticks filter as a pair: 0/1 left, 2/3 right.
    const int first = index & ~1;
    float x = 0.0f, y = 0.0f;
    applyRadialDeadzone(frame.axes[first], frame.axes[first + 1], stickDeadzone, x, y);
    return index == first ? x : y;
}
