#pragma once
// Keyboard shortcuts written as short texts ("Ctrl+Shift+S"): parsing into a
// key and modifiers, display text and matching against a key press. The
// primary modifier is Ctrl: "Cmd", "Command", "Meta", "Super" and "Win" all
// mean it, and the display always says Ctrl, Alt and Shift.

#include <string>
#include <string_view>

namespace KE {

struct UIShortcut {
    std::string key; // canonical key name; empty = no shortcut
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// True with `out` filled for a valid shortcut text (white space ignored, "+"
// between parts, modifiers before or after exactly one key); false with `out`
// untouched otherwise. Keys: A-Z, 0-9, F1-F12, Return, Escape, Backspace,
// Delete, Tab, Space, Left, Right, Up, Down, Home, End, PageUp, PageDown and
// their aliases (enter, esc, bksp, del, spacebar, pgup, pgdn).
bool uiParseShortcut(std::string_view text, UIShortcut& out);

// "Ctrl+", "Alt+", "Shift+" as set, then the key; "" without a key.
std::string uiFormatShortcut(const UIShortcut& shortcut);

// The held modifiers equal the shortcut's exactly and the pressed key's name
// (as the platform names it, e.g. "Page Up"; "Keypad Enter" counts as Return)
// equals its key, compared without case and white space.
bool uiShortcutMatches(const UIShortcut& shortcut, std::string_view pressedKey, bool ctrl, bool shift,
                       bool alt);
// Parses and matches; a text that does not parse never matches.
bool uiShortcutMatchesText(std::string_view text, std::string_view pressedKey, bool ctrl, bool shift,
                           bool alt);

} // namespace KE
