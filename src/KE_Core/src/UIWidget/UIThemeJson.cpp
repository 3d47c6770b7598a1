// Theme JSON: written with every float as a double (so reading it back gives
// the same floats), read leniently over the default theme.

#include "UIWidget/UITheme.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace KE {

namespace {

using nlohmann::json;

constexpr const char* kScaleNames[] = {"Small", "Medium", "Large"};
constexpr const char* kTextLevels[] = {"Title", "Heading", "Body", "Small", "Mono"};
constexpr const char* kElevations[] = {"Raised", "Overlay"};

// A JSON number that a float can hold; numbers beyond the float range count as
// malformed (converting them would be undefined).
bool floatOf(const json& j, float& out)
{
    if (!j.is_number())
        return false;
    const double v = j.get<double>();
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
        return false;
    out = float(v);
    return true;
}

json colorJson(const glm::vec4& c)
{
    return json::array({double(c.r), double(c.g), double(c.b), double(c.a)});
}

// Reads an array of exactly four numbers into `out`; anything else leaves it.
void readColor(const json& j, glm::vec4& out)
{
    if (!j.is_array() || j.size() != 4)
        return;
    glm::vec4 c;
    for (int i = 0; i < 4; ++i) {
        if (!floatOf(j[size_t(i)], c[i]))
            return;
    }
    out = c;
}

const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <size_t N>
void readNumbers(const json& root, const char* key, const char* const (&names)[N], std::array<float, N>& out)
{
    const json* object = member(root, key);
    if (!object || !object->is_object())
        return;
    for (size_t i = 0; i < N; ++i) {
        if (const json* n = member(*object, names[i]))
            floatOf(*n, out[i]);
    }
}

void readStyles(const json& array, UITheme& theme)
{
    theme.styles.clear();
    for (const json& rule : array) {
        if (!rule.is_object())
            continue;
        const json* selector = member(rule, "for");
        if (!selector || !selector->is_string() || selector->get_ref<const std::string&>().empty())
            continue;
        UIThemeStyle& style = theme.styles.emplace_back(selector->get<std::string>(), UIThemeStyle{}).second;
        const json* values = member(rule, "values");
        if (!values || !values->is_array())
            continue;
        for (const json& entry : *values) {
            if (!entry.is_object())
                continue;
            const json* prop = member(entry, "prop");
            if (!prop || !prop->is_string() || prop->get_ref<const std::string&>().empty())
                continue;
            UIThemeStyleValue value;
            float number = 0.0f;
            if (const json* n = member(entry, "number"); n && n->is_number()) {
                if (!floatOf(*n, number))
                    continue;
                value = UIThemeStyleValue::ofNumber(number);
            } else {
                value = UIThemeStyleValue::ofColors({0, 0, 0, 0}, {0, 0, 0, 0});
                if (const json* light = member(entry, "Light"))
                    readColor(*light, value.light);
                if (const json* dark = member(entry, "Dark"))
                    readColor(*dark, value.dark);
            }
            style.set(prop->get<std::string>(), value);
        }
    }
}

} // namespace

std::string uiThemeToJson(const UITheme& theme)
{
    json root = json::object();
    root["name"] = theme.name;
    json colors = json::object();
    for (size_t role = 0; role < theme.colors.size(); ++role) {
        colors[uiThemeRoleName(UIThemeRole(role))] = {{"Light", colorJson(theme.colors[role][0])},
                                                      {"Dark", colorJson(theme.colors[role][1])}};
    }
    root["colors"] = std::move(colors);
    for (const auto& [key, steps] :
         {std::pair{"radius", &theme.radius}, std::pair{"spacing", &theme.spacing}}) {
        json object = json::object();
        for (size_t i = 0; i < 3; ++i)
            object[kScaleNames[i]] = double((*steps)[i]);
        root[key] = std::move(object);
    }
    json text = json::object();
    for (size_t i = 0; i < 5; ++i)
        text[kTextLevels[i]] = double(theme.textSize[i]);
    root["textSize"] = std::move(text);
    json shadows = json::object();
    for (size_t i = 0; i < 2; ++i) {
        const UIThemeShadow& s = theme.shadows[i];
        shadows[kElevations[i]] = {{"color", colorJson(s.color)},
                                   {"blur", double(s.blur)},
                                   {"offset", json::array({double(s.offset.x), double(s.offset.y)})}};
    }
    root["shadows"] = std::move(shadows);
    if (!theme.styles.empty()) {
        json styles = json::array();
        for (const auto& [selector, style] : theme.styles) {
            json values = json::array();
            for (const auto& [prop, value] : style.values) {
                json entry = {{"prop", prop}};
                if (value.kind == UIThemeStyleValue::kNumber) {
                    entry["number"] = double(value.number);
                } else {
                    entry["Light"] = colorJson(value.light);
                    entry["Dark"] = colorJson(value.dark);
                }
                values.push_back(std::move(entry));
            }
            styles.push_back({{"for", selector}, {"values", std::move(values)}});
        }
        root["styles"] = std::move(styles);
    }
    return root.dump(4);
}

bool uiThemeFromJson(std::string_view text, UITheme& out)
{
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    UITheme theme = uiDefaultTheme();
    if (const json* name = member(root, "name"); name && name->is_string())
        theme.name = name->get<std::string>();
    if (const json* colors = member(root, "colors"); colors && colors->is_object()) {
        for (size_t role = 0; role < theme.colors.size(); ++role) {
            const json* entry = member(*colors, uiThemeRoleName(UIThemeRole(role)));
            if (!entry || !entry->is_object())
                continue;
            if (const json* light = member(*entry, "Light"))
                readColor(*light, theme.colors[role][0]);
            if (const json* dark = member(*entry, "Dark"))
                readColor(*dark, theme.colors[role][1]);
        }
    }
    readNumbers(root, "radius", kScaleNames, theme.radius);
    readNumbers(root, "spacing", kScaleNames, theme.spacing);
    readNumbers(root, "textSize", kTextLevels, theme.textSize);
    if (const json* shadows = member(root, "shadows"); shadows && shadows->is_object()) {
        for (size_t i = 0; i < 2; ++i) {
            const json* shadow = member(*shadows, kElevations[i]);
            if (!shadow || !shadow->is_object())
                continue;
            UIThemeShadow& s = theme.shadows[i];
            if (const json* color = member(*shadow, "color"))
                readColor(*color, s.color);
            if (const json* blur = member(*shadow, "blur"))
                floatOf(*blur, s.blur);
            glm::vec2 offset;
            if (const json* o = member(*shadow, "offset"); o && o->is_array() && o->size() == 2 &&
                                                           floatOf((*o)[0], offset.x) &&
                                                           floatOf((*o)[1], offset.y))
                s.offset = offset;
        }
    }
    if (const json* styles = member(root, "styles"); styles && styles->is_array())
        readStyles(*styles, theme);
    out = std::move(theme);
    return true;
}

} // namespace KE
