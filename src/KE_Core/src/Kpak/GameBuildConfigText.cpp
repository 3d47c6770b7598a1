#include "Kpak/GameBuildConfigText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace KE::GameBuildText {

std::string cppString(std::string_view bytes)
{
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (byte < 32 || byte > 126) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

std::string byteList(const uint8_t* bytes, size_t count)
{
    std::string out = "{ ";
    for (size_t i = 0; i < count; ++i) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "0x%02x", bytes[i]);
        out += hex;
        if (i + 1 == count)
            break;
        out += (i + 1) % 16 == 0 ? ",\n" + std::string(30, ' ') : std::string(", ");
    }
    out += " }";
    return out;
}

std::string cppRawString(std::string_view text)
{
    if (text.empty())
        return "\"\"";
    std::string delimiter = "kecfg";
    while (text.find(")" + delimiter + "\"") != std::string_view::npos)
        delimiter += '_';
    std::string out = "R\"" + delimiter + "(";
    out += text;
    out += ")" + delimiter + "\"";
    return out;
}

namespace {

// Optional white space, "0x", then hexadecimal digits of a value below 256.
bool parseHexByte(std::string_view piece, uint8_t& out)
{
    size_t i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i])))
        ++i;
    if (piece.substr(i, 2) != "0x")
        return false;
    i += 2;
    const size_t digitsStart = i;
    unsigned value = 0;
    while (i < piece.size() && std::isxdigit(static_cast<unsigned char>(piece[i]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(piece[i])));
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (value > 255)
            return false;
        ++i;
    }
    if (i == digitsStart)
        return false;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i])))
        ++i;
    if (i != piece.size())
        return false;
    out = static_cast<uint8_t>(value);
    return true;
}

} // namespace

bool parseByteList(std::string_view text, std::string_view name, uint8_t* out32)
{
    const std::string key = "." + std::string(name) + " ";
    const size_t at = text.find(key);
    if (at == std::string_view::npos)
        return false;
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos)
        return false;
    const size_t close = text.find('}', open);
    if (close == std::string_view::npos)
        return false;

    std::array<uint8_t, 32> values{};
    size_t count = 0;
    std::string_view rest = text.substr(open + 1, close - open - 1);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        uint8_t value = 0;
        if (count == values.size() || !parseHexByte(piece, value))
            return false;
        values[count++] = value;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (count != values.size())
        return false;
    std::copy(values.begin(), values.end(), out32);
    return true;
}

} // namespace KE::GameBuildText
