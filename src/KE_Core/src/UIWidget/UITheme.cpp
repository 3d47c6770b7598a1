#include "UIWidget/UITheme.h"

#include <algorithm>

namespace KE {

namespace {

constexpr const char* kRoleNames[] = {"Background", "Surface",    "Border",  "Text",  "MutedText",
                                      "Accent",     "AccentText", "Warning", "Error", "Success"};
constexpr const char* kModeNames[] = {"Light", "Dark"};
constexpr const char* kSizeNames[] = {"Small", "Medium", "Large"};
constexpr const char* kTextLevelNames[] = {"Title", "Heading", "Body", "Small", "Mono"};
constexpr const char* kElevationNames[] = {"Raised", "Overlay"};

template <size_t N>
const char* nameAt(const char* const (&names)[N], size_t index)
{
    return index < N ? names[index] : "";
}

template <size_t N>
size_t indexOf(const char* const (&names)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i])
            return i;
    }
    return N;
}

glm::vec4 rgb(float r, float g, float b)
{
    return {r, g, b, 1.0f};
}

void setRole(UITheme& theme, UIThemeRole role, const glm::vec4& light, const glm::vec4& dark)
{
    theme.colors[size_t(role)] = {light, dark};
}

UITheme buildDefaultTheme()
{
    UITheme t;
    t.name = "Default";
    setRole(t, UIThemeRole::Background, rgb(0.96f, 0.96f, 0.97f), rgb(0.09f, 0.09f, 0.11f));
    setRole(t, UIThemeRole::Surface, rgb(1, 1, 1), rgb(0.15f, 0.15f, 0.18f));
    setRole(t, UIThemeRole::Border, rgb(0.8f, 0.8f, 0.83f), rgb(0.28f, 0.28f, 0.33f));
    setRole(t, UIThemeRole::Text, rgb(0.1f, 0.1f, 0.12f), rgb(0.93f, 0.93f, 0.95f));
    setRole(t, UIThemeRole::MutedText, rgb(0.43f, 0.43f, 0.48f), rgb(0.6f, 0.6f, 0.66f));
    setRole(t, UIThemeRole::Accent, rgb(0.16f, 0.44f, 0.85f), rgb(0.36f, 0.6f, 0.96f));
    setRole(t, UIThemeRole::AccentText, rgb(1, 1, 1), rgb(0.1f, 0.1f, 0.12f));
    setRole(t, UIThemeRole::Warning, rgb(0.85f, 0.6f, 0.1f), rgb(0.95f, 0.72f, 0.24f));
    setRole(t, UIThemeRole::Error, rgb(0.8f, 0.22f, 0.2f), rgb(0.93f, 0.4f, 0.36f));
    setRole(t, UIThemeRole::Success, rgb(0.16f, 0.6f, 0.32f), rgb(0.34f, 0.78f, 0.48f));
    t.radius = {4, 8, 16};
    t.spacing = {4, 8, 16};
    t.textSize = {32, 24, 16, 13, 15};
    t.shadows[0] = {{0, 0, 0, 0.18f}, 8, {0, 2}};
    t.shadows[1] = {{0, 0, 0, 0.32f}, 24, {0, 8}};
    return t;
}

UITheme buildAmberTheme()
{
    UITheme t = buildDefaultTheme();
    t.name = "Amber";
    setRole(t, UIThemeRole::Background, rgb(0.95f, 0.93f, 0.89f), rgb(0.08f, 0.07f, 0.06f));
    setRole(t, UIThemeRole::Surface, rgb(1, 0.99f, 0.96f), rgb(0.14f, 0.13f, 0.11f));
    setRole(t, UIThemeRole::Border, rgb(0.78f, 0.73f, 0.64f), rgb(0.3f, 0.27f, 0.22f));
    setRole(t, UIThemeRole::Text, rgb(0.12f, 0.11f, 0.09f), rgb(0.94f, 0.92f, 0.88f));
    setRole(t, UIThemeRole::MutedText, rgb(0.47f, 0.44f, 0.38f), rgb(0.62f, 0.59f, 0.52f));
    setRole(t, UIThemeRole::Accent, rgb(0.85f, 0.55f, 0.12f), rgb(1, 0.67f, 0.16f));
    setRole(t, UIThemeRole::AccentText, rgb(0.12f, 0.11f, 0.09f), rgb(0.1f, 0.09f, 0.07f));

    const auto pair = [](float lr, float lg, float lb, float dr, float dg, float db) {
        return UIThemeStyleValue::ofColors(rgb(lr, lg, lb), rgb(dr, dg, db));
    };
    const auto role = [&t](UIThemeRole r) {
        return UIThemeStyleValue::ofColors(t.colors[size_t(r)][0], t.colors[size_t(r)][1]);
    };
    const auto number = UIThemeStyleValue::ofNumber;
    const UIThemeStyleValue boxColor = pair(0.97f, 0.96f, 0.93f, 0.1f, 0.09f, 0.08f);
    const UIThemeStyleValue trackColor = pair(0.86f, 0.83f, 0.78f, 0.22f, 0.2f, 0.17f);
    const UIThemeStyleValue selection = pair(0.95f, 0.78f, 0.45f, 0.45f, 0.32f, 0.1f);
    const UIThemeStyleValue header = pair(0.85f, 0.82f, 0.77f, 0.18f, 0.17f, 0.14f);
    const UIThemeStyleValue strip = pair(0.9f, 0.87f, 0.82f, 0.11f, 0.1f, 0.09f);
    const UIThemeStyleValue rowHover = pair(0.93f, 0.9f, 0.85f, 0.2f, 0.19f, 0.16f);
    const UIThemeStyleValue rowSelected = pair(0.95f, 0.82f, 0.58f, 0.38f, 0.28f, 0.12f);
    using R = UIThemeRole;

    UIThemeStyle& button = t.styleMut("Button");
    button.set("Normal Color", pair(0.91f, 0.88f, 0.83f, 0.22f, 0.2f, 0.17f));
    button.set("Hovered Color", pair(0.96f, 0.91f, 0.83f, 0.31f, 0.27f, 0.21f));
    button.set("Pressed Color", pair(0.85f, 0.78f, 0.68f, 0.4f, 0.3f, 0.16f));
    button.set("Border Color", role(R::Border));
    button.set("Corner Radius", number(6));
    button.set("Border Width", number(1));
    UIThemeStyle& primary = t.styleMut(uiThemeSelector("Button", "primary"));
    primary.set("Normal Color", role(R::Accent));
    primary.set("Hovered Color", pair(0.93f, 0.63f, 0.18f, 1, 0.75f, 0.3f));
    primary.set("Pressed Color", pair(0.74f, 0.46f, 0.08f, 0.86f, 0.56f, 0.1f));
    UIThemeStyle& danger = t.styleMut(uiThemeSelector("Button", "danger"));
    danger.set("Normal Color", pair(0.82f, 0.25f, 0.22f, 0.72f, 0.24f, 0.22f));
    danger.set("Hovered Color", pair(0.9f, 0.33f, 0.29f, 0.84f, 0.31f, 0.28f));
    danger.set("Pressed Color", pair(0.68f, 0.18f, 0.16f, 0.58f, 0.17f, 0.15f));
    UIThemeStyle& panel = t.styleMut("Panel");
    panel.set("Color", role(R::Surface));
    panel.set("Corner Radius", number(8));
    UIThemeStyle& text = t.styleMut("Text");
    text.set("Color", role(R::Text));
    text.set("Selection Color", selection);
    t.styleMut(uiThemeSelector("Text", "muted")).set("Color", role(R::MutedText));
    for (const char* type : {"CheckBox", "RadioButton"}) {
        UIThemeStyle& box = t.styleMut(type);
        box.set("Box Color", boxColor);
        box.set("Check Color", role(R::Accent));
        box.set("Text Color", role(R::Text));
    }
    UIThemeStyle& slider = t.styleMut("Slider");
    slider.set("Track Color", trackColor);
    slider.set("Fill Color", role(R::Accent));
    slider.set("Handle Color", pair(0.99f, 0.98f, 0.95f, 0.86f, 0.83f, 0.78f));
    UIThemeStyle& progress = t.styleMut("ProgressBar");
    progress.set("Back Color", trackColor);
    progress.set("Fill Color", role(R::Accent));
    UIThemeStyle& input = t.styleMut("TextInput");
    input.set("Back Color", boxColor);
    input.set("Text Color", role(R::Text));
    input.set("Selection Color", selection);
    input.set("Border Color", role(R::Border));
    input.set("Corner Radius", number(4));
    input.set("Border Width", number(1));
    UIThemeStyle& combo = t.styleMut("ComboBox");
    combo.set("Back Color", boxColor);
    combo.set("Text Color", role(R::Text));
    combo.set("Highlight Color", role(R::Accent));
    UIThemeStyle& tabs = t.styleMut("TabBox");
    tabs.set("Strip Color", strip);
    tabs.set("Tab Color", header);
    tabs.set("Active Tab Color", role(R::Surface));
    tabs.set("Text Color", role(R::Text));
    tabs.set("Page Color", role(R::Surface));
    UIThemeStyle& accordion = t.styleMut("Accordion");
    accordion.set("Header Color", header);
    accordion.set("Open Header Color", role(R::Surface));
    accordion.set("Text Color", role(R::Text));
    accordion.set("Bar Color", role(R::Border));
    UIThemeStyle& list = t.styleMut("ListView");
    list.set("Back Color", role(R::Surface));
    list.set("Row Hover Color", rowHover);
    list.set("Row Selected Color", rowSelected);
    UIThemeStyle& tree = t.styleMut("TreeView");
    tree.set("Back Color", role(R::Surface));
    tree.set("Text Color", role(R::Text));
    tree.set("Arrow Color", role(R::MutedText));
    tree.set("Row Hover Color", rowHover);
    tree.set("Row Selected Color", rowSelected);
    tree.set("Bar Color", role(R::Border));
    t.styleMut("ScrollBox").set("Bar Color", role(R::Border));
    t.styleMut("Splitter").set("Divider Color", role(R::Border));
    UIThemeStyle& date = t.styleMut("DatePicker");
    date.set("Back Color", role(R::Surface));
    date.set("Header Color", strip);
    date.set("Text Color", role(R::Text));
    date.set("Muted Color", role(R::MutedText));
    date.set("Selected Color", role(R::Accent));
    date.set("Hover Color", rowHover);
    t.styleMut("ColorPicker").set("Back Color", role(R::Surface));
    return t;
}

} // namespace

UIThemeStyleValue UIThemeStyleValue::ofNumber(float value)
{
    UIThemeStyleValue v;
    v.kind = kNumber;
    v.number = value;
    return v;
}

UIThemeStyleValue UIThemeStyleValue::ofColors(const glm::vec4& light, const glm::vec4& dark)
{
    UIThemeStyleValue v;
    v.kind = kColorPair;
    v.light = light;
    v.dark = dark;
    return v;
}

void UIThemeStyle::set(const std::string& property, const UIThemeStyleValue& value)
{
    for (auto& [name, stored] : values) {
        if (name == property) {
            stored = value;
            return;
        }
    }
    values.emplace_back(property, value);
}

UIThemeStyle& UITheme::styleMut(const std::string& selector)
{
    for (auto& [name, style] : styles) {
        if (name == selector)
            return style;
    }
    return styles.emplace_back(selector, UIThemeStyle{}).second;
}

const char* uiThemeRoleName(UIThemeRole role)
{
    return nameAt(kRoleNames, size_t(role));
}

UIThemeRole uiThemeRoleFromName(std::string_view name)
{
    return UIThemeRole(indexOf(kRoleNames, name));
}

const char* uiThemeModeName(UIThemeMode mode)
{
    return nameAt(kModeNames, size_t(mode));
}

const char* uiThemePreferenceName(UIThemePreference preference)
{
    switch (preference) {
    case UIThemePreference::Light:
        return "Light";
    case UIThemePreference::Dark:
        return "Dark";
    default:
        return "System";
    }
}

UIThemePreference uiThemePreferenceFromName(std::string_view name)
{
    if (name == "Light")
        return UIThemePreference::Light;
    if (name == "Dark")
        return UIThemePreference::Dark;
    return UIThemePreference::System;
}

const char* uiThemeSizeName(UIThemeSize size)
{
    return nameAt(kSizeNames, size_t(size));
}

UIThemeSize uiThemeSizeFromName(std::string_view name)
{
    return UIThemeSize(indexOf(kSizeNames, name));
}

const char* uiThemeTextLevelName(UIThemeTextLevel level)
{
    return nameAt(kTextLevelNames, size_t(level));
}

UIThemeTextLevel uiThemeTextLevelFromName(std::string_view name)
{
    return UIThemeTextLevel(indexOf(kTextLevelNames, name));
}

const char* uiThemeElevationName(UIThemeElevation elevation)
{
    return nameAt(kElevationNames, size_t(elevation));
}

bool uiThemeScaleBindable(std::string_view property)
{
    return property == "FontSize" || property == "Padding" || property == "Spacing" ||
           property == "Corner Radius";
}

int uiThemeScaleFor(std::string_view property)
{
    if (property == "FontSize")
        return 2;
    if (property == "Padding" || property == "Spacing")
        return 1;
    return 0;
}

std::string uiThemeSelector(std::string_view type, std::string_view tag)
{
    std::string selector(type);
    if (!tag.empty()) {
        selector += '.';
        selector += tag;
    }
    return selector;
}

std::string uiThemeSelectorType(std::string_view selector)
{
    return std::string(selector.substr(0, selector.find('.')));
}

std::string uiThemeSelectorTag(std::string_view selector)
{
    const size_t dot = selector.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(selector.substr(dot + 1));
}

const UITheme& uiDefaultTheme()
{
    static const UITheme theme = buildDefaultTheme();
    return theme;
}

const UITheme& uiAmberTheme()
{
    static const UITheme theme = buildAmberTheme();
    return theme;
}

} // namespace KE
