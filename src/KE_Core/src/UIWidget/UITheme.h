#pragma once
// UI themes: ten colour roles in a light and a dark mode, three size scales
// (corner radius, spacing, text size), two drop-shadow elevations and style
// rules per widget type or tagged variant ("Button", "Button.primary").
// Themes are values, copied whole; theme assets hold their JSON. Two themes
// are built in (default and amber), each built once on first use and
// read-only afterwards; everything else works on caller-owned values.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KE {

enum class UIThemeRole : uint8_t {
    Background = 0,
    Surface = 1,
    Border = 2,
    Text = 3,
    MutedText = 4,
    Accent = 5,
    AccentText = 6,
    Warning = 7,
    Error = 8,
    Success = 9,
    None = 10,
};
enum class UIThemeMode : uint8_t { Light = 0, Dark = 1 };
enum class UIThemePreference : uint8_t { System = 0, Light = 1, Dark = 2 };
enum class UIThemeSize : uint8_t { Small = 0, Medium = 1, Large = 2, None = 3 };
enum class UIThemeTextLevel : uint8_t { Title = 0, Heading = 1, Body = 2, Small = 3, Mono = 4, None = 5 };
enum class UIThemeElevation : uint8_t { Raised = 0, Overlay = 1 };

// A style rule's value: a number, or a colour per mode.
struct UIThemeStyleValue {
    static constexpr uint8_t kNumber = 0;
    static constexpr uint8_t kColorPair = 1;

    uint8_t kind = kNumber;
    glm::vec4 light{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 dark{0.0f, 0.0f, 0.0f, 0.0f};
    float number = 0.0f;

    static UIThemeStyleValue ofNumber(float value);
    static UIThemeStyleValue ofColors(const glm::vec4& light, const glm::vec4& dark);
    bool operator==(const UIThemeStyleValue&) const = default;
};

// The values of one style rule, by property name, in insertion order.
struct UIThemeStyle {
    std::vector<std::pair<std::string, UIThemeStyleValue>> values;

    // Replaces the property's value when present, else appends it.
    void set(const std::string& property, const UIThemeStyleValue& value);
    bool operator==(const UIThemeStyle&) const = default;
};

struct UIThemeShadow {
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
    float blur = 0.0f;
    glm::vec2 offset{0.0f, 0.0f};
    bool operator==(const UIThemeShadow&) const = default;
};

struct UITheme {
    std::string name;
    std::array<std::array<glm::vec4, 2>, 10> colors{};        // [role][mode], light first
    std::array<float, 3> radius{};                            // Small, Medium, Large
    std::array<float, 3> spacing{};                           // Small, Medium, Large
    std::array<float, 5> textSize{};                          // Title, Heading, Body, Small, Mono
    std::array<UIThemeShadow, 2> shadows{};                   // Raised, Overlay
    std::vector<std::pair<std::string, UIThemeStyle>> styles; // by selector, in insertion order

    // The rule of exactly this selector, appended empty when there is none.
    UIThemeStyle& styleMut(const std::string& selector);
    bool operator==(const UITheme&) const = default;
};

// Names (exact, case-sensitive). A value out of range has the empty name; a
// name that is none of them gives the None value.
const char* uiThemeRoleName(UIThemeRole role);
UIThemeRole uiThemeRoleFromName(std::string_view name);
const char* uiThemeModeName(UIThemeMode mode);
const char* uiThemePreferenceName(UIThemePreference preference);    // anything but 1 and 2 is "System"
UIThemePreference uiThemePreferenceFromName(std::string_view name); // anything but Light and Dark is System
const char* uiThemeSizeName(UIThemeSize size);
UIThemeSize uiThemeSizeFromName(std::string_view name);
const char* uiThemeTextLevelName(UIThemeTextLevel level);
UIThemeTextLevel uiThemeTextLevelFromName(std::string_view name);
const char* uiThemeElevationName(UIThemeElevation elevation);

// Which numeric properties a scale step can be bound to, and which scale:
// 2 text size ("FontSize"), 1 spacing ("Padding", "Spacing"), 0 radius.
bool uiThemeScaleBindable(std::string_view property);
int uiThemeScaleFor(std::string_view property);

// "Type" or "Type.tag"; the parts before and after the first full stop.
std::string uiThemeSelector(std::string_view type, std::string_view tag);
std::string uiThemeSelectorType(std::string_view selector);
std::string uiThemeSelectorTag(std::string_view selector);

const UITheme& uiDefaultTheme();
const UITheme& uiAmberTheme();

// The theme JSON (keys in alphabetical order, indented by four spaces).
std::string uiThemeToJson(const UITheme& theme);
// Reads theme JSON over a copy of the default theme, ignoring members that
// are missing or malformed. False, with `out` unchanged, when the text is not
// JSON or not an object.
bool uiThemeFromJson(std::string_view json, UITheme& out);

} // namespace KE
