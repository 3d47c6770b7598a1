#include "UIWidget/UIShortcut.h"

#include <cctype>
#include <utility>

namespace KE {

namespace {

constexpr std::pair<const char*, const char*> kKeyAliases[] = {
    {"return", "Return"},
    {"enter", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "Backspace"},
    {"bksp", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"tab", "Tab"},
    {"space", "Space"},
    {"spacebar", "Space"},
    {"left", "Left"},
    {"right", "Right"},
    {"up", "Up"},
    {"down", "Down"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pgup", "PageUp"},
    {"pagedown", "PageDown"},
    {"pgdn", "PageDown"},
};

// Lowered to ASCII lower case with every white-space character removed.
std::string squeezeLower(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    return out;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The canonical key of a lowered token, or "" when it names none.
std::string canonicalKey(const std::string& token)
{
    if (token.size() == 1) {
        const char c = token[0];
        if (c >= 'a' && c <= 'z')
            return std::string(1, char(c - 'a' + 'A'));
        if (isDigit(c))
            return token;
        return "";
    }
    if ((token.size() == 2 || token.size() == 3) && token[0] == 'f') {
        if (!isDigit(token[1]) || (token.size() == 3 && !isDigit(token[2])))
            return "";
        const int n = token.size() == 2 ? token[1] - '0' : (token[1] - '0') * 10 + (token[2] - '0');
        return n >= 1 && n <= 12 ? "F" + std::to_string(n) : "";
    }
    for (const auto& [alias, key] : kKeyAliases) {
        if (token == alias)
            return key;
    }
    return "";
}

} // namespace

bool uiParseShortcut(std::string_view text, UIShortcut& out)
{
    const std::string squeezed = squeezeLower(text);
    if (squeezed.empty())
        return false;
    UIShortcut parsed;
    size_t start = 0;
    while (true) {
        const size_t plus = squeezed.find('+', start);
        const std::string token =
            squeezed.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (token.empty())
            return false;
        if (token == "ctrl" || token == "control" || token == "cmd" || token == "command" ||
            token == "meta" || token == "super" || token == "win") {
            parsed.ctrl = true;
        } else if (token == "shift") {
            parsed.shift = true;
        } else if (token == "alt" || token == "option" || token == "opt") {
            parsed.alt = true;
        } else {
            std::string key = canonicalKey(token);
            if (key.empty() || !parsed.key.empty())
                return false;
            parsed.key = std::move(key);
        }
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (parsed.key.empty())
        return false;
    out = std::move(parsed);
    return true;
}

std::string uiFormatShortcut(const UIShortcut& shortcut)
{
    if (shortcut.key.empty())
        return "";
    std::string text;
    if (shortcut.ctrl)
        text += "Ctrl+";
    if (shortcut.alt)
        text += "Alt+";
    if (shortcut.shift)
        text += "Shift+";
    return text + shortcut.key;
}

bool uiShortcutMatches(const UIShortcut& shortcut, std::string_view pressedKey, bool ctrl, bool shift,
                       bool alt)
{
    if (shortcut.key.empty() || ctrl != shortcut.ctrl || shift != shortcut.shift || alt != shortcut.alt)
        return false;
    std::string pressed = squeezeLower(pressedKey);
    if (pressed == "keypadenter")
        pressed = "return";
    return pressed == squeezeLower(shortcut.key);
}

bool uiShortcutMatchesText(std::string_view text, std::string_view pressedKey, bool ctrl, bool shift,
                           bool alt)
{
    UIShortcut shortcut;
    return uiParseShortcut(text, shortcut) && uiShortcutMatches(shortcut, pressedKey, ctrl, shift, alt);
}

} // namespace KE
