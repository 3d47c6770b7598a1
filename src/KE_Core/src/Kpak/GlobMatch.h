#pragma once

#include <string_view>

namespace Kpak {

// Whole-text match: '*' is any run of characters (including '/' and none),
// '?' exactly one character, anything else itself (case-sensitive). A literal
// match is tried before a '*' in the pattern is taken as a wildcard.
bool globMatch(std::string_view pattern, std::string_view text);

} // namespace Kpak
