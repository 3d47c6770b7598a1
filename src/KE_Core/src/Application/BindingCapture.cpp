// The "press a key" capture: whatever is held when listening starts never
// counts, the baseline is renewed every listening frame, and a capture ends on
// the frame the chosen input is released so the press does not also reach the
// game. Escape and Start cancel for either device class.

#include "Application/BindingOverrides.h"

namespace KE {

namespace {

constexpr int32_t kEscapeScancode = 41;
constexpr int32_t kStartButton = 6;

} // namespace

void BindingCapture::arm(BindingDevice captureDevice)
{
    phase = CapturePhase::Armed;
    device = captureDevice;
    captured = ActionBinding{};
    result = kNothingYet;
}

void BindingCapture::cancel()
{
    phase = CapturePhase::Idle;
    result = kNothingYet;
}

bool BindingCapture::keyDown(const Input& input, int32_t scancode) const
{
    return scancode >= 1 && scancode < Input::kKeyCount && devices.keyboardMouse &&
           input.keys[size_t(scancode)];
}

bool BindingCapture::padDown(const Input& input, int32_t button) const
{
    return input.isGamepadButtonDown(SDL_GamepadButton(button), devices.pad);
}

void BindingCapture::snapshot(const Input& input, const MouseFrame& mouse)
{
    if (devices.keyboardMouse)
        keysBefore = input.keys;
    else
        keysBefore.fill(false);
    for (int i = 0; i < kGamepadButtonCount; ++i)
        padBefore[size_t(i)] = padDown(input, i);
    mouseBefore = mouse.buttons;
}

bool BindingCapture::heldNow(const Input& input, const MouseFrame& mouse) const
{
    if (captured.key != 0)
        return keyDown(input, captured.key);
    if (captured.gamepadButton != -1)
        return padDown(input, captured.gamepadButton);
    if (captured.mouseButton >= 0 && captured.mouseButton < 32)
        return (mouse.buttons & (1u << captured.mouseButton)) != 0;
    return false;
}

int32_t BindingCapture::update(const Input& input, const MouseFrame& mouseIn, InputDevices newDevices)
{
    devices = newDevices;
    const MouseFrame mouse = devices.keyboardMouse ? mouseIn : MouseFrame{};

    switch (phase) {
    case CapturePhase::Captured: {
        if (heldNow(input, mouse))
            return 0;
        const int32_t finished = result;
        result = kNothingYet;
        phase = CapturePhase::Idle;
        return finished;
    }
    case CapturePhase::Armed:
        snapshot(input, mouse);
        phase = CapturePhase::Listening;
        return 0;
    case CapturePhase::Listening:
        break;
    case CapturePhase::Idle:
    default:
        return 0;
    }

    auto finish = [this](ActionBinding binding, int32_t outcome) {
        captured = binding;
        result = outcome;
        phase = CapturePhase::Captured;
    };
    if (keyDown(input, kEscapeScancode) && !keysBefore[kEscapeScancode]) {
        snapshot(input, mouse);
        finish(ActionBinding{kEscapeScancode, -1, -1}, kCancelled);
        return 0;
    }
    if (padDown(input, kStartButton) && !padBefore[kStartButton]) {
        snapshot(input, mouse);
        finish(ActionBinding{0, kStartButton, -1}, kCancelled);
        return 0;
    }

    ActionBinding found;
    bool any = false;
    if (device == BindingDevice::Gamepad) {
        for (int32_t b = 0; b < kGamepadButtonCount && !any; ++b) {
            if (b != kStartButton && padDown(input, b) && !padBefore[size_t(b)]) {
                found = ActionBinding{0, b, -1};
                any = true;
            }
        }
    } else {
        for (int32_t key = 1; key < Input::kKeyCount && !any; ++key) {
            if (key != kEscapeScancode && keyDown(input, key) && !keysBefore[size_t(key)]) {
                found = ActionBinding{key, -1, -1};
                any = true;
            }
        }
        for (int32_t bit = 0; bit <= 4 && !any; ++bit) {
            const uint32_t mask = 1u << bit;
            if ((mouse.buttons & mask) && !(mouseBefore & mask)) {
                found = ActionBinding{0, -1, bit};
                any = true;
            }
        }
    }
    snapshot(input, mouse);
    if (any)
        finish(found, kBound);
    return 0;
}

} // namespace KE
