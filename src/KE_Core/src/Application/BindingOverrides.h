#pragma once
// Player rebinding of button actions: per-action overrides of the keyboard-and-
// mouse and/or gamepad bindings laid over the project's mapping and saved as
// JSON text (the mapping-context format restricted to button arrays), the
// capture of the next pressed input for a "press a key" prompt, and helpers
// for a binding's device class, display name and conflicts. Axes keep their
// bindings. Main thread only.

#include "Application/InputMapping.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KE {

enum class BindingDevice : uint32_t {
    KeyboardMouse = 0, // keys and mouse buttons
    Gamepad = 1,       // pad buttons
};

// Lower-cased "keyboard", "mouse", "keyboardmouse" / "gamepad", "pad"; any other
// text returns false and leaves `out` alone.
bool bindingDeviceFromName(const std::string& name, BindingDevice& out);
bool bindingBelongsTo(const ActionBinding& binding, BindingDevice device);
bool sameBinding(const ActionBinding& a, const ActionBinding& b);
// Layout-aware key name ("W", "Left Shift"), pad or mouse display name; empty
// for a binding of nothing.
std::string bindingDisplayName(const ActionBinding& binding);
// Sorted, unique names of the other actions bound to `binding` and of the
// other axes whose Key bindings use its key or pad button.
std::vector<std::string> bindingConflicts(const InputMapping& mapping, const std::string& action,
                                          const ActionBinding& binding);

class BindingOverrides {
public:
    struct Entry {
        bool overridesKeyboardMouse = false;
        bool overridesGamepad = false;
        // A flag may be set with an empty list: that class then has no binding.
        std::vector<ActionBinding> keyboardMouseBindings;
        std::vector<ActionBinding> gamepadBindings;
    };

    // Keeps only the bindings of `device`; the other class's override stays.
    void set(const std::string& action, BindingDevice device, std::vector<ActionBinding> bindings);
    std::string toJson() const;
    // Replaces every entry. Empty or blank text: no overrides, true. Text that is
    // not JSON or has no "entries" array: a WARNING, no overrides, false.
    bool fromJson(const std::string& text);
    // Idempotent: applying the same overrides again gives the same mapping.
    void applyTo(InputMapping& mapping) const;

    std::map<std::string, Entry> entries; // by action name, byte order
};

class BindingCapture {
public:
    enum class CapturePhase : uint32_t { Idle = 0, Armed = 1, Listening = 2, Captured = 3 };
    static constexpr int32_t kNothingYet = 0;
    static constexpr int32_t kBound = 1;
    static constexpr int32_t kCancelled = 2;

    void arm(BindingDevice captureDevice);
    void cancel();
    // Once per frame: 0 while running, else the finished result (1 bound, 2
    // cancelled), reported once on the frame the captured input is released.
    int32_t update(const Input& input, const MouseFrame& mouse, InputDevices devices);
    void snapshot(const Input& input, const MouseFrame& mouse);
    bool heldNow(const Input& input, const MouseFrame& mouse) const;
    bool keyDown(const Input& input, int32_t scancode) const;
    bool padDown(const Input& input, int32_t button) const;

    InputDevices devices;
    CapturePhase phase = CapturePhase::Idle;
    BindingDevice device = BindingDevice::KeyboardMouse;
    ActionBinding captured;
    int32_t result = kNothingYet;
    std::array<bool, Input::kKeyCount> keysBefore{};
    std::array<bool, kGamepadButtonCount> padBefore{};
    uint32_t mouseBefore = 0;
};

} // namespace KE
