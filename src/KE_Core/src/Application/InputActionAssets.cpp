#include "Application/InputActionAssets.h"

#include "Diagnostics/Log.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <vector>

namespace KE {

namespace {

using json = nlohmann::json;

constexpr std::array<const char*, 10> kAxisSourceNames = {
    "Key",          "MouseX",        "MouseY",        "MouseWheel",         "GamepadLeftX",
    "GamepadLeftY", "GamepadRightX", "GamepadRightY", "GamepadLeftTrigger", "GamepadRightTrigger"};

constexpr std::array<const char*, 5> kMouseNames = {"left", "right", "middle", "x1", "x2"};

constexpr std::array<const char*, 5> kMouseDisplayNames = {
    "Left Mouse Button", "Right Mouse Button", "Middle Mouse Button", "Mouse 4 (Back)", "Mouse 5 (Forward)"};

constexpr std::array<const char*, 21> kPadDisplayNames = {"A (South)",
                                                          "B (East)",
                                                          "X (West)",
                                                          "Y (North)",
                                                          "Back / View",
                                                          "Guide / Home",
                                                          "Start / Menu",
                                                          "Left Stick Click",
                                                          "Right Stick Click",
                                                          "Left Shoulder (LB)",
                                                          "Right Shoulder (RB)",
                                                          "D-Pad Up",
                                                          "D-Pad Down",
                                                          "D-Pad Left",
                                                          "D-Pad Right",
                                                          "Misc 1 (Share/Capture)",
                                                          "Right Paddle 1",
                                                          "Left Paddle 1",
                                                          "Right Paddle 2",
                                                          "Left Paddle 2",
                                                          "Touchpad Click"};

// The parsed document, or a discarded value when the text is not JSON.
json parseDocument(const std::string& text)
{
    return json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

// A member of the required JSON type; a member of any other type reads as absent.
std::string textMember(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int32_t scancodeFromName(const std::string& name)
{
    return name.empty() ? 0 : int32_t(SDL_GetScancodeFromName(name.c_str()));
}

int32_t padButtonFromName(const std::string& name)
{
    return name.empty() ? -1 : int32_t(SDL_GetGamepadButtonFromString(name.c_str()));
}

const json* arrayMember(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

// Appends one binding per text element of `key` that `resolve` turns into a
// value other than `none`.
template <class Resolve, class Make>
void collectButtons(const json& entry, const char* key, int32_t none, Resolve resolve, Make make,
                    std::vector<ActionBinding>& out)
{
    const json* list = arrayMember(entry, key);
    if (!list)
        return;
    for (const json& element : *list) {
        if (!element.is_string())
            continue;
        const int32_t value = resolve(element.get<std::string>());
        if (value != none)
            out.push_back(make(value));
    }
}

std::vector<AxisBinding> parseAxisList(const json* list)
{
    std::vector<AxisBinding> out;
    if (!list)
        return out;
    for (const json& element : *list) {
        if (!element.is_object())
            continue;
        AxisBinding b;
        b.source = axisSourceFromName(textMember(element, "source"));
        b.positive = scancodeFromName(textMember(element, "positive"));
        b.negative = scancodeFromName(textMember(element, "negative"));
        const auto scale = element.find("scale");
        b.scale = scale != element.end() && scale->is_number() ? scale->get<float>() : 1.0f;
        b.positiveButton = padButtonFromName(textMember(element, "positiveButton"));
        b.negativeButton = padButtonFromName(textMember(element, "negativeButton"));
        const bool bindsSomething =
            b.positive != 0 || b.negative != 0 || b.positiveButton != -1 || b.negativeButton != -1;
        if (b.source != AxisSource::Key || bindsSomething)
            out.push_back(b);
    }
    return out;
}

} // namespace

bool inputActionIsAxis(const std::string& actionJson)
{
    const json doc = parseDocument(actionJson);
    return doc.is_object() && textMember(doc, "valueType") == "Axis";
}

bool inputActionIsAxis2D(const std::string& actionJson)
{
    const json doc = parseDocument(actionJson);
    return doc.is_object() && textMember(doc, "valueType") == "Axis2D";
}

bool inputActionRunsWhilePaused(const std::string& actionJson)
{
    const json doc = parseDocument(actionJson);
    if (!doc.is_object())
        return false;
    const auto it = doc.find("runWhilePaused");
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

std::string makeInputActionJson(const std::string& valueType, bool runWhilePaused)
{
    json doc = json::object();
    doc["runWhilePaused"] = runWhilePaused;
    doc["valueType"] = valueType.empty() ? std::string("Button") : valueType;
    return doc.dump();
}

std::string inputActionNameFromPath(const std::string& assetPath)
{
    return std::filesystem::path(assetPath).stem().string();
}

const char* axisSourceName(AxisSource source)
{
    const uint32_t index = uint32_t(source);
    return index < kAxisSourceNames.size() ? kAxisSourceNames[index] : kAxisSourceNames[0];
}

AxisSource axisSourceFromName(const std::string& name)
{
    for (size_t i = 0; i < kAxisSourceNames.size(); ++i)
        if (name == kAxisSourceNames[i])
            return AxisSource(i);
    return AxisSource::Key;
}

std::string mouseButtonName(int32_t bit)
{
    return bit >= 0 && bit < int32_t(kMouseNames.size()) ? kMouseNames[size_t(bit)] : "";
}

int32_t mouseButtonFromName(const std::string& name)
{
    for (size_t i = 0; i < kMouseNames.size(); ++i)
        if (name == kMouseNames[i])
            return int32_t(i);
    return -1;
}

std::string gamepadButtonDisplayName(int32_t button)
{
    if (button >= 0 && button < int32_t(kPadDisplayNames.size()))
        return kPadDisplayNames[size_t(button)];
    const char* sdlName = SDL_GetGamepadStringForButton(SDL_GamepadButton(button));
    return sdlName && *sdlName ? sdlName : "?";
}

std::string mouseButtonDisplayName(int32_t bit)
{
    return bit >= 0 && bit < int32_t(kMouseDisplayNames.size()) ? kMouseDisplayNames[size_t(bit)] : "?";
}

size_t applyInputMappingContext(InputMapping& mapping, const std::string& contextJson, MappingMerge merge)
{
    const json doc = parseDocument(contextJson);
    const json* entries = doc.is_object() ? arrayMember(doc, "entries") : nullptr;
    if (!entries) {
        KE_LOG(Input, Error, "Input mapping context is unusable: %s",
               doc.is_discarded() ? "the JSON is malformed" : "no 'entries' array");
        return 0;
    }

    const bool replace = merge == MappingMerge::Replace;
    size_t groups = 0;
    for (const json& entry : *entries) {
        if (!entry.is_object())
            continue;
        const std::string action = textMember(entry, "action");
        const std::string name = inputActionNameFromPath(action);
        // A path without a file name ("Input/") names no action either.
        if (action.empty() || name.empty())
            continue;

        if (arrayMember(entry, "keys") || arrayMember(entry, "gamepadButtons") ||
            arrayMember(entry, "mouseButtons")) {
            std::vector<ActionBinding> buttons;
            collectButtons(
                entry, "keys", 0, scancodeFromName,
                [](int32_t key) {
                    return ActionBinding{key, -1, -1};
                },
                buttons);
            collectButtons(
                entry, "gamepadButtons", -1, padButtonFromName,
                [](int32_t pad) {
                    return ActionBinding{0, pad, -1};
                },
                buttons);
            collectButtons(
                entry, "mouseButtons", -1, mouseButtonFromName,
                [](int32_t bit) {
                    return ActionBinding{0, -1, bit};
                },
                buttons);
            if (!buttons.empty()) {
                if (replace)
                    mapping.mapAction(name, std::move(buttons));
                else
                    mapping.addAction(name, buttons);
                ++groups;
            }
        }

        if (const json* axes = arrayMember(entry, "axes")) {
            std::vector<AxisBinding> list = parseAxisList(axes);
            if (!list.empty()) {
                if (replace)
                    mapping.mapAxis(name, std::move(list));
                else
                    mapping.addAxis(name, list);
                ++groups;
            }
        }

        const json* axesX = arrayMember(entry, "axesX");
        const json* axesY = arrayMember(entry, "axesY");
        if (axesX || axesY) {
            std::vector<AxisBinding> xs = parseAxisList(axesX);
            std::vector<AxisBinding> ys = parseAxisList(axesY);
            if (!xs.empty() || !ys.empty()) {
                if (replace)
                    mapping.mapAxis2D(name, std::move(xs), std::move(ys));
                else
                    mapping.addAxis2D(name, xs, ys);
                ++groups;
            }
        }
    }
    KE_LOG(Input, Info, "Applied input mapping context: %zu binding group(s) from %zu entry/-ies", groups,
           entries->size());
    return groups;
}

} // namespace KE
