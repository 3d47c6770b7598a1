// UI themes: names, scales and selectors, the built-in themes, and theme JSON
// with its lenient reading.

#include "UIWidget/UITheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UITheme, NamesAndLookupsAreExact)
{
    EXPECT_STREQ(KE::uiThemeRoleName(KE::UIThemeRole::MutedText), "MutedText");
    EXPECT_STREQ(KE::uiThemeRoleName(KE::UIThemeRole(10)), "");
    EXPECT_EQ(KE::uiThemeRoleFromName("AccentText"), KE::UIThemeRole::AccentText);
    EXPECT_EQ(KE::uiThemeRoleFromName("background"), KE::UIThemeRole::None);
    EXPECT_STREQ(KE::uiThemeModeName(KE::UIThemeMode::Dark), "Dark");
    EXPECT_STREQ(KE::uiThemeModeName(KE::UIThemeMode(2)), "");
    EXPECT_STREQ(KE::uiThemePreferenceName(KE::UIThemePreference(7)), "System");
    EXPECT_STREQ(KE::uiThemePreferenceName(KE::UIThemePreference::Dark), "Dark");
    EXPECT_EQ(KE::uiThemePreferenceFromName("system"), KE::UIThemePreference::System);
    EXPECT_EQ(KE::uiThemePreferenceFromName("System"), KE::UIThemePreference::System);
    EXPECT_EQ(KE::uiThemePreferenceFromName("Light"), KE::UIThemePreference::Light);
    EXPECT_STREQ(KE::uiThemeSizeName(KE::UIThemeSize::Large), "Large");
    EXPECT_STREQ(KE::uiThemeSizeName(KE::UIThemeSize(3)), "");
    EXPECT_EQ(KE::uiThemeSizeFromName("Huge"), KE::UIThemeSize::None);
    EXPECT_EQ(KE::uiThemeTextLevelFromName("Mono"), KE::UIThemeTextLevel::Mono);
    EXPECT_EQ(KE::uiThemeTextLevelFromName("mono"), KE::UIThemeTextLevel::None);
    EXPECT_STREQ(KE::uiThemeTextLevelName(KE::UIThemeTextLevel(5)), "");
    EXPECT_STREQ(KE::uiThemeElevationName(KE::UIThemeElevation::Overlay), "Overlay");
    EXPECT_STREQ(KE::uiThemeElevationName(KE::UIThemeElevation(2)), "");

    for (const char* p : {"FontSize", "Padding", "Spacing", "Corner Radius"})
        EXPECT_TRUE(KE::uiThemeScaleBindable(p)) << p;
    EXPECT_FALSE(KE::uiThemeScaleBindable("Border Width"));
    EXPECT_EQ(KE::uiThemeScaleFor("FontSize"), 2);
    EXPECT_EQ(KE::uiThemeScaleFor("Padding"), 1);
    EXPECT_EQ(KE::uiThemeScaleFor("Corner Radius"), 0);
    EXPECT_EQ(KE::uiThemeScaleFor("Anything"), 0);

    EXPECT_EQ(KE::uiThemeSelector("Button", ""), "Button");
    EXPECT_EQ(KE::uiThemeSelector("Button", "primary"), "Button.primary");
    EXPECT_EQ(KE::uiThemeSelectorType("Button.primary.big"), "Button");
    EXPECT_EQ(KE::uiThemeSelectorTag("Button.primary.big"), "primary.big");
    EXPECT_EQ(KE::uiThemeSelectorTag("Button"), "");
}

TEST(UITheme, BuiltInThemes)
{
    const KE::UITheme& d = KE::uiDefaultTheme();
    EXPECT_EQ(&d, &KE::uiDefaultTheme());
    EXPECT_EQ(d.name, "Default");
    EXPECT_EQ(d.colors[size_t(KE::UIThemeRole::Accent)][0], glm::vec4(0.16f, 0.44f, 0.85f, 1));
    EXPECT_EQ(d.colors[size_t(KE::UIThemeRole::Background)][1], glm::vec4(0.09f, 0.09f, 0.11f, 1));
    EXPECT_EQ(d.textSize, (std::array<float, 5>{32, 24, 16, 13, 15}));
    EXPECT_EQ(d.shadows[1], (KE::UIThemeShadow{{0, 0, 0, 0.32f}, 24, {0, 8}}));
    EXPECT_TRUE(d.styles.empty());

    const KE::UITheme& a = KE::uiAmberTheme();
    EXPECT_EQ(a.name, "Amber");
    EXPECT_EQ(a.colors[size_t(KE::UIThemeRole::Warning)], d.colors[size_t(KE::UIThemeRole::Warning)]);
    EXPECT_EQ(a.colors[size_t(KE::UIThemeRole::Accent)][1], glm::vec4(1, 0.67f, 0.16f, 1));
    ASSERT_EQ(a.styles.size(), 20u);
    const char* selectors[] = {"Button",     "Button.primary", "Button.danger", "Panel",      "Text",
                               "Text.muted", "CheckBox",       "RadioButton",   "Slider",     "ProgressBar",
                               "TextInput",  "ComboBox",       "TabBox",        "Accordion",  "ListView",
                               "TreeView",   "ScrollBox",      "Splitter",      "DatePicker", "ColorPicker"};
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(a.styles[i].first, selectors[i]);
    const KE::UIThemeStyle& button = a.styles[0].second;
    ASSERT_EQ(button.values.size(), 6u);
    EXPECT_EQ(button.values[3].first, "Border Color");
    EXPECT_EQ(button.values[3].second, KE::UIThemeStyleValue::ofColors(a.colors[2][0], a.colors[2][1]));
    EXPECT_EQ(button.values[4].second, KE::UIThemeStyleValue::ofNumber(6));
    EXPECT_EQ(a.styles[15].second.values.size(), 6u) << "TreeView";
}

TEST(UITheme, StyleRulesReplaceByNameAndKeepInsertionOrder)
{
    KE::UITheme t;
    t.styleMut("Button").set("A", KE::UIThemeStyleValue::ofNumber(1));
    t.styleMut("Panel").set("B", KE::UIThemeStyleValue::ofNumber(2));
    t.styleMut("Button").set("C", KE::UIThemeStyleValue::ofNumber(3));
    t.styleMut("Button").set("A", KE::UIThemeStyleValue::ofNumber(4));
    ASSERT_EQ(t.styles.size(), 2u);
    const KE::UIThemeStyle& b = t.styles[0].second;
    ASSERT_EQ(b.values.size(), 2u);
    EXPECT_EQ(b.values[0].first, "A");
    EXPECT_EQ(b.values[0].second.number, 4.0f);
    EXPECT_EQ(b.values[1].first, "C");
}

TEST(UITheme, JsonRoundTripsExactly)
{
    KE::UITheme odd = KE::uiAmberTheme();
    odd.name = "Odd \"quoted\" name";
    odd.colors[3][1] = {0.1f, 1.0f / 3.0f, 2e-7f, 1.5f};
    odd.radius[1] = 7.123456f;
    odd.shadows[0].offset = {-1.25f, 3.0e10f};
    for (const KE::UITheme* theme :
         {&KE::uiDefaultTheme(), &KE::uiAmberTheme(), static_cast<const KE::UITheme*>(&odd)}) {
        SCOPED_TRACE(theme->name);
        const std::string json = KE::uiThemeToJson(*theme);
        KE::UITheme back;
        ASSERT_TRUE(KE::uiThemeFromJson(json, back));
        EXPECT_EQ(back, *theme);
        EXPECT_EQ(KE::uiThemeToJson(back), json);
    }
    const std::string text = KE::uiThemeToJson(KE::uiDefaultTheme());
    EXPECT_EQ(text.find("\"styles\""), std::string::npos) << "written only when there are rules";
    EXPECT_LT(text.find("\"colors\""), text.find("\"name\"")) << "keys in alphabetical order";
    EXPECT_NE(text.find("\n    \"colors\""), std::string::npos) << "indented by four spaces";
}

TEST(UITheme, ReadingKeepsDefaultsForWhatIsMissingOrMalformed)
{
    KE::UITheme out = KE::uiAmberTheme();
    ASSERT_TRUE(KE::uiThemeFromJson("{}", out));
    EXPECT_EQ(out, KE::uiDefaultTheme());

    for (const char* bad : {"[]", "{", "", "42", "\"theme\"", "null"}) {
        KE::UITheme kept = KE::uiAmberTheme();
        EXPECT_FALSE(KE::uiThemeFromJson(bad, kept)) << bad;
        EXPECT_EQ(kept, KE::uiAmberTheme());
    }

    const char* json = R"({
        "name": 5,
        "colors": {
            "Text": {"Light": [1, 0, 0], "Dark": [0, 1, 0, 1]},
            "Accent": {"Light": [1, "x", 0, 1], "Dark": [0, 0, 1, 1]},
            "Surface": [1, 1, 1, 1],
            "Nothing": {"Light": [1, 1, 1, 1]}
        },
        "radius": {"Small": 1, "Medium": "big", "Large": 1e300},
        "textSize": {"Body": 17.5},
        "shadows": {"Raised": {"blur": 3, "offset": [1, 2, 3]}, "Overlay": {"offset": [4, 5], "color": [1, 1, 1, 1]}},
        "styles": [
            {"for": "Button", "values": [
                {"prop": "Corner Radius", "number": 3, "Light": [1, 1, 1, 1]},
                {"prop": "Normal Color", "Light": [1, 0, 0, 1]},
                {"prop": "", "number": 9},
                {"number": 9},
                {"prop": "Corner Radius", "number": 5}
            ]},
            {"values": []},
            {"for": "", "values": []},
            {"for": "Panel"},
            {"for": "Button"},
            7
        ]
    })";
    KE::UITheme t;
    ASSERT_TRUE(KE::uiThemeFromJson(json, t));
    const KE::UITheme& d = KE::uiDefaultTheme();
    EXPECT_EQ(t.name, "Default");
    EXPECT_EQ(t.colors[3][0], d.colors[3][0]) << "three numbers";
    EXPECT_EQ(t.colors[3][1], glm::vec4(0, 1, 0, 1)) << "integers are numbers";
    EXPECT_EQ(t.colors[5][0], d.colors[5][0]) << "a string among four";
    EXPECT_EQ(t.colors[5][1], glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(t.colors[1], d.colors[1]);
    EXPECT_EQ(t.radius, (std::array<float, 3>{1, 8, 16})) << "a number beyond the float range is malformed";
    EXPECT_EQ(t.textSize[2], 17.5f);
    EXPECT_EQ(t.shadows[0].blur, 3.0f);
    EXPECT_EQ(t.shadows[0].offset, d.shadows[0].offset);
    EXPECT_EQ(t.shadows[1].offset, glm::vec2(4, 5));
    EXPECT_EQ(t.shadows[1].color, glm::vec4(1, 1, 1, 1));

    ASSERT_EQ(t.styles.size(), 3u);
    EXPECT_EQ(t.styles[0].first, "Button");
    const KE::UIThemeStyle& button = t.styles[0].second;
    ASSERT_EQ(button.values.size(), 2u);
    EXPECT_EQ(button.values[0].second, KE::UIThemeStyleValue::ofNumber(5))
        << "number wins; the later value replaces";
    EXPECT_EQ(button.values[1].second, KE::UIThemeStyleValue::ofColors({1, 0, 0, 1}, {0, 0, 0, 0}));
    EXPECT_EQ(t.styles[1].first, "Panel");
    EXPECT_TRUE(t.styles[1].second.values.empty());
    EXPECT_EQ(t.styles[2].first, "Button") << "a second rule of the same selector";
}

} // namespace
