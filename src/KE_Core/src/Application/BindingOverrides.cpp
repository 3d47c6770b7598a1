#include "Application/BindingOverrides.h"

#include "Application/InputActionAssets.h"
#include "Diagnostics/Log.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace KE {

namespace {

using json = nlohmann::json;

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

bool axisUses(const std::vector<AxisBinding>& list, const ActionBinding& binding)
{
    for (const AxisBinding& axis : list) {
        if (axis.source != AxisSource::Key)
            continue;
        if (binding.key != 0 && (binding.key == axis.positive || binding.key == axis.negative))
            return true;
        if (binding.gamepadButton != -1 &&
            (binding.gamepadButton == axis.positiveButton || binding.gamepadButton == axis.negativeButton))
            return true;
    }
    return false;
}

} // namespace

bool bindingDeviceFromName(const std::string& name, BindingDevice& out)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "keyboard" || lower == "mouse" || lower == "keyboardmouse") {
        out = BindingDevice::KeyboardMouse;
        return true;
    }
    if (lower == "gamepad" || lower == "pad") {
        out = BindingDevice::Gamepad;
        return true;
    }
    return false;
}

bool bindingBelongsTo(const ActionBinding& binding, BindingDevice device)
{
    if (device == BindingDevice::Gamepad)
        return binding.gamepadButton != -1;
    return binding.key != 0 || binding.mouseButton >= 0;
}

bool sameBinding(const ActionBinding& a, const ActionBinding& b)
{
    return a == b;
}

std::string bindingDisplayName(const ActionBinding& binding)
{
    if (binding.key != 0) {
        const SDL_Scancode scancode = SDL_Scancode(binding.key);
        const SDL_Keycode key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
        const char* keyName = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : nullptr;
        if (keyName && *keyName)
            return keyName;
        const char* scanName = SDL_GetScancodeName(scancode);
        return scanName && *scanName ? scanName : "?";
    }
    if (binding.gamepadButton != -1)
        return gamepadButtonDisplayName(binding.gamepadButton);
    if (binding.mouseButton != -1)
        return mouseButtonDisplayName(binding.mouseButton);
    return std::string();
}

std::vector<std::string> bindingConflicts(const InputMapping& mapping, const std::string& action,
                                          const ActionBinding& binding)
{
    std::vector<std::string> names;
    for (const std::string& name : mapping.actionNames()) {
        if (name == action)
            continue;
        const std::vector<ActionBinding>* list = mapping.actionBindings(name);
        if (list && std::find(list->begin(), list->end(), binding) != list->end())
            names.push_back(name);
    }
    for (const std::string& name : mapping.axisNames()) {
        if (name == action)
            continue;
        const auto* xs = mapping.axisBindings(name);
        const auto* ys = mapping.axisYBindings(name);
        if ((xs && axisUses(*xs, binding)) || (ys && axisUses(*ys, binding)))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void BindingOverrides::set(const std::string& action, BindingDevice device,
                           std::vector<ActionBinding> bindings)
{
    Entry& entry = entries[action];
    std::erase_if(bindings, [device](const ActionBinding& b) { return !bindingBelongsTo(b, device); });
    if (device == BindingDevice::Gamepad) {
        entry.gamepadBindings = std::move(bindings);
        entry.overridesGamepad = true;
    } else {
        entry.keyboardMouseBindings = std::move(bindings);
        entry.overridesKeyboardMouse = true;
    }
}

std::string BindingOverrides::toJson() const
{
    json list = json::array();
    for (const auto& [action, entry] : entries) {
        json object = json::object();
        object["action"] = action;
        if (entry.overridesGamepad) {
            json pads = json::array();
            for (const ActionBinding& b : entry.gamepadBindings) {
                const char* name = SDL_GetGamepadStringForButton(SDL_GamepadButton(b.gamepadButton));
                if (b.gamepadButton != -1 && name && *name)
                    pads.push_back(name);
            }
            object["gamepadButtons"] = std::move(pads);
        }
        if (entry.overridesKeyboardMouse) {
            json keys = json::array();
            json mice = json::array();
            for (const ActionBinding& b : entry.keyboardMouseBindings) {
                if (b.key != 0) {
                    const char* name = SDL_GetScancodeName(SDL_Scancode(b.key));
                    if (name && *name)
                        keys.push_back(name);
                }
                const std::string mouse = mouseButtonName(b.mouseButton);
                if (b.mouseButton >= 0 && !mouse.empty())
                    mice.push_back(mouse);
            }
            object["keys"] = std::move(keys);
            object["mouseButtons"] = std::move(mice);
        }
        list.push_back(std::move(object));
    }
    json doc = json::object();
    doc["entries"] = std::move(list);
    return doc.dump();
}

bool BindingOverrides::fromJson(const std::string& text)
{
    entries.clear();
    if (isBlank(text))
        return true;
    const json doc = json::parse(text, nullptr, false, false);
    const auto list = doc.is_object() ? doc.find("entries") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        KE_LOG(Input, Warning, "Saved input bindings are unreadable - using the project's defaults");
        return false;
    }
    InputMapping parsed;
    applyInputMappingContext(parsed, text, MappingMerge::Replace);
    for (const std::string& action : parsed.actionNames()) {
        std::vector<ActionBinding> pads, keysAndMouse;
        for (const ActionBinding& b : *parsed.actionBindings(action))
            (b.gamepadButton != -1 ? pads : keysAndMouse).push_back(b);
        if (!keysAndMouse.empty())
            set(action, BindingDevice::KeyboardMouse, std::move(keysAndMouse));
        if (!pads.empty())
            set(action, BindingDevice::Gamepad, std::move(pads));
    }
    return true;
}

void BindingOverrides::applyTo(InputMapping& mapping) const
{
    for (const auto& [action, entry] : entries) {
        const std::vector<ActionBinding>* current = mapping.actionBindings(action);
        std::vector<ActionBinding> bindings = current ? *current : std::vector<ActionBinding>();
        std::erase_if(bindings, [&entry](const ActionBinding& b) {
            return (entry.overridesKeyboardMouse && bindingBelongsTo(b, BindingDevice::KeyboardMouse)) ||
                   (entry.overridesGamepad && bindingBelongsTo(b, BindingDevice::Gamepad));
        });
        if (entry.overridesKeyboardMouse)
            bindings.insert(bindings.end(), entry.keyboardMouseBindings.begin(),
                            entry.keyboardMouseBindings.end());
        if (entry.overridesGamepad)
            bindings.insert(bindings.end(), entry.gamepadBindings.begin(), entry.gamepadBindings.end());
        mapping.mapAction(action, std::move(bindings));
    }
}

} // namespace KE
