// Build-time tool: joins the Material Icons name-to-code-point list with the
// font it belongs to and writes the C++ source that embeds both into the core
// library. The table keeps only names whose code point lies in the Private Use
// Area and has a glyph in the font, sorted in byte order; the font file itself
// is embedded verbatim through .incbin.
//
// Usage: GenerateIconTable <code-point list> <font.ttf> <output.cpp>
// The list holds one entry a line, either as a Sass map entry ("name": e88a,)
// or as "name e88a"; other lines are ignored.

#include <stb_truetype.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string name;
    uint32_t codepoint;
};

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<Entry> parseLine(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::nullopt;
    const bool quoted = line[i] == '"';
    if (quoted)
        ++i;
    const size_t nameStart = i;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    Entry entry{line.substr(nameStart, i - nameStart), 0};
    if (entry.name.empty())
        return std::nullopt;
    if (quoted) {
        if (i >= line.size() || line[i] != '"')
            return std::nullopt;
        ++i;
        if (i >= line.size() || line[i] != ':')
            return std::nullopt;
        ++i;
    }
    const size_t hexStart = line.find_first_not_of(" \t", i);
    if (hexStart == std::string::npos || hexStart == i)
        return std::nullopt;
    size_t end = hexStart;
    while (end < line.size() && end - hexStart < 6 && std::isxdigit(static_cast<unsigned char>(line[end])))
        ++end;
    if (end == hexStart)
        return std::nullopt;
    const std::string rest = line.substr(end);
    if (rest.find_first_not_of(quoted ? ", \t\r" : " \t\r") != std::string::npos)
        return std::nullopt;
    entry.codepoint = static_cast<uint32_t>(std::stoul(line.substr(hexStart, end - hexStart), nullptr, 16));
    return entry;
}

bool readFile(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string asmString(const std::string& path)
{
    std::string quoted;
    for (char c : path) {
        if (c == '"' || c == '\\')
            quoted += "\\\\\\";
        quoted += c;
    }
    return quoted;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "GenerateIconTable: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: GenerateIconTable <code-point list> <font.ttf> <output.cpp>");
    const char* listPath = argv[1];
    const char* fontPath = argv[2];
    const std::string outPath = argv[3];

    std::string font;
    if (!readFile(fontPath, font))
        return fail(std::string("cannot read the font ") + fontPath);
    const auto* fontData = reinterpret_cast<const unsigned char*>(font.data());
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(fontData, 0);
    if (offset < 0 || !stbtt_InitFont(&info, fontData, offset))
        return fail(std::string("cannot open the font ") + fontPath);

    std::ifstream list(listPath);
    if (!list)
        return fail(std::string("cannot read the code-point list ") + listPath);
    std::vector<Entry> entries;
    size_t listed = 0;
    for (std::string line; std::getline(list, line);) {
        std::optional<Entry> entry = parseLine(line);
        if (!entry)
            continue;
        ++listed;
        if (entry->codepoint < 0xE000 || entry->codepoint > 0xF8FF ||
            stbtt_FindGlyphIndex(&info, static_cast<int>(entry->codepoint)) == 0)
            continue;
        entries.push_back(std::move(*entry));
    }
    if (entries.empty())
        return fail(std::string("no icon of ") + listPath + " has a glyph in " + fontPath);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].name == entries[i - 1].name)
            return fail("the icon name " + entries[i].name + " is listed twice");
    }

    std::ostringstream out;
    out << "// Generated at build time from " << listPath << " and " << fontPath << ".\n"
        << "// " << entries.size() << " of " << listed << " listed icons have a glyph in the font.\n\n"
        << "#include \"UIWidget/IconFontData.h\"\n\n"
        << "extern \"C\" {\n"
        << "__attribute__((visibility(\"hidden\"))) extern const unsigned char ke_icon_font_begin[];\n"
        << "__attribute__((visibility(\"hidden\"))) extern const unsigned char ke_icon_font_end[];\n"
        << "}\n\n"
        << "asm(\".pushsection .rodata.ke_icon_font, \\\"a\\\", @progbits\\n\"\n"
        << "    \".balign 16\\n\"\n"
        << "    \".globl ke_icon_font_begin\\n\"\n"
        << "    \".hidden ke_icon_font_begin\\n\"\n"
        << "    \"ke_icon_font_begin:\\n\"\n"
        << "    \".incbin \\\"" << asmString(fontPath) << "\\\"\\n\"\n"
        << "    \".globl ke_icon_font_end\\n\"\n"
        << "    \".hidden ke_icon_font_end\\n\"\n"
        << "    \"ke_icon_font_end:\\n\"\n"
        << "    \".popsection\\n\");\n\n"
        << "namespace KE::IconFontData {\n\n"
        << "const unsigned char* fontBegin()\n{\n    return ke_icon_font_begin;\n}\n\n"
        << "size_t fontSize()\n{\n    return static_cast<size_t>(ke_icon_font_end - "
           "ke_icon_font_begin);\n}\n\n"
        << "const IconEntry kIcons[] = {\n";
    for (const Entry& e : entries) {
        char cp[16];
        std::snprintf(cp, sizeof cp, "0x%04X", static_cast<unsigned>(e.codepoint));
        out << "    {\"" << e.name << "\", " << cp << "},\n";
    }
    out << "};\n\nconst size_t kIconCount = " << entries.size() << ";\n\n} // namespace KE::IconFontData\n";

    const std::string tmpPath = outPath + ".tmp";
    {
        std::ofstream file(tmpPath, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush())
            return fail("cannot write " + tmpPath);
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0)
        return fail("cannot replace " + outPath);
    return 0;
}
