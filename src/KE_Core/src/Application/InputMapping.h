#pragma once
// InputMapping — named game actions and axes evaluated from the raw input of
// one frame. An action is button-like (held, went down, went up); an axis is a
// value, one number (1D) or an X and Y pair (2D). Each keeps a list of
// bindings; tick evaluates all of them once per frame for one set of devices,
// and game code then queries by name. Main thread only.

#include "Application/Input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One way to press an action; a binding built by the engine uses one field.
struct ActionBinding {
    int32_t key = 0;            // SDL scancode; 0 = none
    int32_t gamepadButton = -1; // SDL gamepad button; -1 = none
    int32_t mouseButton = -1;   // MouseFrame bit (0 left .. 4 X2); -1 = none

    friend bool operator==(const ActionBinding&, const ActionBinding&) = default;
};

enum class AxisSource : uint32_t {
    Key = 0, // the two keys and the two pad buttons
    MouseX = 1,
    MouseY = 2,
    MouseWheel = 3,
    GamepadLeftX = 4, // 4..9 read SDL gamepad axes 0..5
    GamepadLeftY = 5,
    GamepadRightX = 6,
    GamepadRightY = 7,
    GamepadLeftTrigger = 8,
    GamepadRightTrigger = 9,
};

struct AxisBinding {
    int32_t positive = 0; // scancode toward +scale; 0 = none
    int32_t negative = 0; // scancode toward -scale
    float scale = 1.0f;
    AxisSource source = AxisSource::Key;
    int32_t positiveButton = -1; // SDL gamepad button toward +scale; -1 = none
    int32_t negativeButton = -1;

    friend bool operator==(const AxisBinding&, const AxisBinding&) = default;
};

// Which devices a mapping reads. pad -1 is the merged frame of all pads; keys
// and mouse are read only when keyboardMouse is set.
struct InputDevices {
    int32_t pad = -1;
    bool keyboardMouse = true;
};

class InputMapping {
public:
    struct ActionEntry {
        std::vector<ActionBinding> bindings;
        bool pressed = false;
        bool justPressed = false;
        bool justReleased = false;
    };
    struct AxisEntry {
        std::vector<AxisBinding> bindings;  // the X list of a 2D axis
        std::vector<AxisBinding> yBindings; // empty for a 1D axis
        bool is2D = false;
        float value = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct ActionState {
        bool pressed = false;
        bool justPressed = false;
        bool justReleased = false;
    };
    struct AxisState {
        float value = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };

    // Replace the bindings (creating the entry if absent); an action's flags stay.
    void mapAction(const std::string& name, std::vector<ActionBinding> bindings);
    void mapAxis(const std::string& name, std::vector<AxisBinding> bindings);
    void mapAxis2D(const std::string& name, std::vector<AxisBinding> xBindings,
                   std::vector<AxisBinding> yBindings);
    // Append the bindings not already present. addAxis on a 2D axis (and
    // addAxis2D on a 1D one) first discards the axis's lists.
    void addAction(const std::string& name, const std::vector<ActionBinding>& bindings);
    void addAxis(const std::string& name, const std::vector<AxisBinding>& bindings);
    void addAxis2D(const std::string& name, const std::vector<AxisBinding>& xBindings,
                   const std::vector<AxisBinding>& yBindings);
    void clear();

    void tick(const Input& input, const MouseFrame& mouse, InputDevices devices);

    std::optional<ActionState> getAction(const std::string& name) const;
    std::optional<AxisState> getAxis(const std::string& name) const;
    // False, 0 or (0, 0) for an unmapped name.
    bool isPressed(const std::string& name) const;
    bool justPressed(const std::string& name) const;
    bool justReleased(const std::string& name) const;
    float axisValue(const std::string& name) const;
    void axis2DValue(const std::string& name, float& x, float& y) const;
    // Null for an unmapped name.
    const std::vector<ActionBinding>* actionBindings(const std::string& name) const;
    const std::vector<AxisBinding>* axisBindings(const std::string& name) const;
    const std::vector<AxisBinding>* axisYBindings(const std::string& name) const;
    bool axisIs2D(const std::string& name) const;
    // Sorted ascending by byte order.
    std::vector<std::string> actionNames() const;
    std::vector<std::string> axisNames() const;

private:
    std::unordered_map<std::string, ActionEntry> actions;
    std::unordered_map<std::string, AxisEntry> axes;
};
