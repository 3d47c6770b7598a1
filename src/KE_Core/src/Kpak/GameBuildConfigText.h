#pragma once
// The C++ text forms the build-configuration header generator writes, and
// the byte-list reader that takes a key back out of a generated header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KE::GameBuildText {

// A string literal: backslash and double quote escaped, bytes outside 32..126
// as a backslash and three octal digits, everything else as it is.
std::string cppString(std::string_view bytes);

// "{ 0x.., 0x.. }" with a line break and 30 spaces after every sixteenth byte
// that is not the last. `count` must be at least 1.
std::string byteList(const uint8_t* bytes, size_t count);

// A raw string literal whose delimiter ("kecfg", plus underscores as needed)
// cannot occur in the text; empty text gives "".
std::string cppRawString(std::string_view text);

// Reads the 32-value list written for member `name` (".name " then "{ ... }").
// False, with `out` untouched, unless exactly 32 values "0x.." below 256 are found.
bool parseByteList(std::string_view text, std::string_view name, uint8_t* out32);

} // namespace KE::GameBuildText
