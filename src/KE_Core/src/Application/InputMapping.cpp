#include "Application/InputMapping.h"

#include <algorithm>

namespace {

template <class T>
void appendNew(std::vector<T>& list, const std::vector<T>& extra)
{
    for (const T& binding : extra)
        if (std::find(list.begin(), list.end(), binding) == list.end())
            list.push_back(binding);
}

bool keyHeld(const Input& input, int32_t key, InputDevices devices)
{
    return devices.keyboardMouse && key >= 1 && key < Input::kKeyCount && input.keys[size_t(key)];
}

bool padHeld(const Input& input, int32_t button, InputDevices devices)
{
    return button != -1 && input.isGamepadButtonDown(SDL_GamepadButton(button), devices.pad);
}

bool actionSatisfied(const ActionBinding& b, const Input& input, const MouseFrame& mouse,
                     InputDevices devices)
{
    if (keyHeld(input, b.key, devices))
        return true;
    if (padHeld(input, b.gamepadButton, devices))
        return true;
    return b.mouseButton >= 0 && b.mouseButton <= 4 && (mouse.buttons & (1u << b.mouseButton)) != 0;
}

// Held states together never exceed magnitude 1; mouse motion is a per-frame
// displacement and is added unclamped.
float evaluate(const std::vector<AxisBinding>& list, const Input& input, const MouseFrame& mouse,
               InputDevices devices)
{
    float held = 0.0f;
    float moved = 0.0f;
    for (const AxisBinding& b : list) {
        switch (b.source) {
        case AxisSource::Key:
            if (keyHeld(input, b.positive, devices))
                held += b.scale;
            if (keyHeld(input, b.negative, devices))
                held -= b.scale;
            if (padHeld(input, b.positiveButton, devices))
                held += b.scale;
            if (padHeld(input, b.negativeButton, devices))
                held -= b.scale;
            break;
        case AxisSource::MouseX:
            moved += mouse.dx * b.scale;
            break;
        case AxisSource::MouseY:
            moved += mouse.dy * b.scale;
            break;
        case AxisSource::MouseWheel:
            moved += mouse.wheel * b.scale;
            break;
        case AxisSource::GamepadLeftX:
        case AxisSource::GamepadLeftY:
        case AxisSource::GamepadRightX:
        case AxisSource::GamepadRightY:
        case AxisSource::GamepadLeftTrigger:
        case AxisSource::GamepadRightTrigger: {
            const int axis = int(b.source) - int(AxisSource::GamepadLeftX);
            held += input.gamepadAxisFiltered(SDL_GamepadAxis(axis), devices.pad) * b.scale;
            break;
        }
        default:
            break;
        }
    }
    return moved + std::clamp(held, -1.0f, 1.0f);
}

template <class Map>
std::vector<std::string> sortedKeys(const Map& map)
{
    std::vector<std::string> names;
    names.reserve(map.size());
    for (const auto& [name, entry] : map)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void InputMapping::mapAction(const std::string& name, std::vector<ActionBinding> bindings)
{
    actions[name].bindings = std::move(bindings);
}

void InputMapping::mapAxis(const std::string& name, std::vector<AxisBinding> bindings)
{
    AxisEntry& axis = axes[name];
    axis.bindings = std::move(bindings);
    axis.yBindings.clear();
    axis.is2D = false;
}

void InputMapping::mapAxis2D(const std::string& name, std::vector<AxisBinding> xBindings,
                             std::vector<AxisBinding> yBindings)
{
    AxisEntry& axis = axes[name];
    axis.bindings = std::move(xBindings);
    axis.yBindings = std::move(yBindings);
    axis.is2D = true;
}

void InputMapping::addAction(const std::string& name, const std::vector<ActionBinding>& bindings)
{
    appendNew(actions[name].bindings, bindings);
}

void InputMapping::addAxis(const std::string& name, const std::vector<AxisBinding>& bindings)
{
    AxisEntry& axis = axes[name];
    if (axis.is2D) {
        axis.bindings.clear();
        axis.yBindings.clear();
        axis.is2D = false;
    }
    appendNew(axis.bindings, bindings);
}

void InputMapping::addAxis2D(const std::string& name, const std::vector<AxisBinding>& xBindings,
                             const std::vector<AxisBinding>& yBindings)
{
    AxisEntry& axis = axes[name];
    if (!axis.is2D) {
        axis.bindings.clear();
        axis.yBindings.clear();
        axis.is2D = true;
    }
    appendNew(axis.bindings, xBindings);
    appendNew(axis.yBindings, yBindings);
}

void InputMapping::clear()
{
    actions.clear();
    axes.clear();
}

void InputMapping::tick(const Input& input, const MouseFrame& mouseIn, InputDevices devices)
{
    const MouseFrame mouse = devices.keyboardMouse ? mouseIn : MouseFrame{};
    for (auto& [name, action] : actions) {
        bool now = false;
        for (const ActionBinding& binding : action.bindings) {
            if (actionSatisfied(binding, input, mouse, devices)) {
                now = true;
                break;
            }
        }
        action.justPressed = now && !action.pressed;
        action.justReleased = action.pressed && !now;
        action.pressed = now;
    }
    for (auto& [name, axis] : axes) {
        if (axis.is2D) {
            axis.x = evaluate(axis.bindings, input, mouse, devices);
            axis.y = evaluate(axis.yBindings, input, mouse, devices);
            axis.value = 0.0f;
        } else {
            axis.value = evaluate(axis.bindings, input, mouse, devices);
            axis.x = axis.y = 0.0f;
        }
    }
}

std::optional<InputMapping::ActionState> InputMapping::getAction(const std::string& name) const
{
    const auto it = actions.find(name);
    if (it == actions.end())
        return std::nullopt;
    return ActionState{it->second.pressed, it->second.justPressed, it->second.justReleased};
}

std::optional<InputMapping::AxisState> InputMapping::getAxis(const std::string& name) const
{
    const auto it = axes.find(name);
    if (it == axes.end())
        return std::nullopt;
    return AxisState{it->second.value, it->second.x, it->second.y};
}

bool InputMapping::isPressed(const std::string& name) const
{
    const auto state = getAction(name);
    return state && state->pressed;
}

bool InputMapping::justPressed(const std::string& name) const
{
    const auto state = getAction(name);
    return state && state->justPressed;
}

bool InputMapping::justReleased(const std::string& name) const
{
    const auto state = getAction(name);
    return state && state->justReleased;
}

float InputMapping::axisValue(const std::string& name) const
{
    const auto state = getAxis(name);
    return state ? state->value : 0.0f;
}

void InputMapping::axis2DValue(const std::string& name, float& x, float& y) const
{
    const auto state = getAxis(name);
    x = state ? state->x : 0.0f;
    y = state ? state->y : 0.0f;
}

const std::vector<ActionBinding>* InputMapping::actionBindings(const std::string& name) const
{
    const auto it = actions.find(name);
    return it == actions.end() ? nullptr : &it->second.bindings;
}

const std::vector<AxisBinding>* InputMapping::axisBindings(const std::string& name) const
{
    const auto it = axes.find(name);
    return it == axes.end() ? nullptr : &it->second.bindings;
}

const std::vector<AxisBinding>* InputMapping::axisYBindings(const std::string& name) const
{
    const auto it = axes.find(name);
    return it == axes.end() ? nullptr : &it->second.yBindings;
}

bool InputMapping::axisIs2D(const std::string& name) const
{
    const auto it = axes.find(name);
    return it != axes.end() && it->second.is2D;
}

std::vector<std::string> InputMapping::actionNames() const
{
    return sortedKeys(actions);
}

std::vector<std::string> InputMapping::axisNames() const
{
    return sortedKeys(axes);
}
