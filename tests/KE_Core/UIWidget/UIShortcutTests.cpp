// Keyboard shortcut texts: parsing, display and matching, with Ctrl standing
// for the command key.

#include "UIWidget/UIShortcut.h"

#include <gtest/gtest.h>

namespace {

TEST(UIShortcut, ParsesKeysAndModifiersInAnyOrder)
{
    const struct {
        const char* text;
        const char* key;
        bool ctrl, shift, alt;
        const char* display;
    } cases[] = {
        {"ctrl + shift + s", "S", true, true, false, "Ctrl+Shift+S"},
        {"Cmd+Option+Delete", "Delete", true, false, true, "Ctrl+Alt+Delete"},
        {"A+Ctrl", "A", true, false, false, "Ctrl+A"},
        {"Shift+Alt+Super+F4", "F4", true, true, true, "Ctrl+Alt+Shift+F4"},
        {"ctrl+control+z", "Z", true, false, false, "Ctrl+Z"},
        {"pgdn", "PageDown", false, false, false, "PageDown"},
        {"Page Up", "PageUp", false, false, false, "PageUp"},
        {"F12", "F12", false, false, false, "F12"},
        {"f01", "F1", false, false, false, "F1"},
        {"7", "7", false, false, false, "7"},
        {"esc", "Escape", false, false, false, "Escape"},
        {"Meta+Enter", "Return", true, false, false, "Ctrl+Return"},
        {"win+spacebar", "Space", true, false, false, "Ctrl+Space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KE::UIShortcut s;
        ASSERT_TRUE(KE::uiParseShortcut(c.text, s));
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.ctrl, c.ctrl);
        EXPECT_EQ(s.shift, c.shift);
        EXPECT_EQ(s.alt, c.alt);
        EXPECT_EQ(KE::uiFormatShortcut(s), c.display);
    }
}

TEST(UIShortcut, RefusesTextsWithoutExactlyOneNamedKey)
{
    for (const char* text : {"", "  ", "Ctrl+", "+A", "Ctrl++", "+", "Ctrl+Shift", "A+B", "F13", "F0", "Fx",
                             "F1a", "Ctrl+,", "Keypad5", "Ctrl+Hyper+A", "ä"}) {
        KE::UIShortcut s{"Q", true, true, true};
        EXPECT_FALSE(KE::uiParseShortcut(text, s)) << text;
        EXPECT_EQ(s.key, "Q") << "untouched on failure";
        EXPECT_TRUE(s.ctrl && s.shift && s.alt);
    }
    EXPECT_EQ(KE::uiFormatShortcut(KE::UIShortcut{"", true, false, false}), "");
}

TEST(UIShortcut, MatchesPressesWithExactlyTheSameModifiers)
{
    EXPECT_TRUE(KE::uiShortcutMatchesText("Return", "Keypad Enter", false, false, false));
    EXPECT_TRUE(KE::uiShortcutMatchesText("Return", "Return", false, false, false));
    EXPECT_TRUE(KE::uiShortcutMatchesText("Page Up", "Page Up", false, false, false));
    EXPECT_TRUE(KE::uiShortcutMatchesText("Cmd+S", "S", true, false, false));
    EXPECT_TRUE(KE::uiShortcutMatchesText("ctrl+s", "s", true, false, false));
    EXPECT_FALSE(KE::uiShortcutMatchesText("Ctrl+S", "S", true, true, false)) << "an extra modifier";
    EXPECT_FALSE(KE::uiShortcutMatchesText("Ctrl+S", "S", false, false, false));
    EXPECT_FALSE(KE::uiShortcutMatchesText("Ctrl+S", "D", true, false, false));
    EXPECT_FALSE(KE::uiShortcutMatchesText("Ctrl+", "", true, false, false));
    EXPECT_FALSE(KE::uiShortcutMatches(KE::UIShortcut{}, "", false, false, false));
}

} // namespace
