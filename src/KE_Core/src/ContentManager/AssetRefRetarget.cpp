#include "ContentManager/AssetRefRetarget.h"

#include "ContentManager/AtomicFileReplace.h"
#include "ContentManager/ContentFileWalk.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

namespace KE::AssetRefs {

namespace {

constexpr std::array<uint32_t, 9> kJsonChunks = {
    KAsset::fourcc("UIWG"), KAsset::fourcc("IMAP"), KAsset::fourcc("MGRF"),
    KAsset::fourcc("ASMG"), KAsset::fourcc("KCGR"), KAsset::fourcc("PTGR"),
    KAsset::fourcc("IACT"), KAsset::fourcc("SEQU"), KAsset::fourcc("UIWT"),
};

constexpr size_t kQuickBlock = 262144;

uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void appendU32(KAsset::Bytes& out, size_t value)
{
    KAsset::Writer::appendU32(out, static_cast<uint32_t>(value));
}

// The earliest offset at or after `from` where any rule's old path occurs.
size_t nextOccurrence(KAsset::ByteView data, size_t from, const std::vector<Rule>& rules)
{
    size_t best = data.size();
    for (const Rule& r : rules) {
        if (r.from.empty() || from >= data.size())
            continue;
        const auto end =
            data.begin() + static_cast<std::ptrdiff_t>(std::min(best + r.from.size(), data.size()));
        const auto it =
            std::search(data.begin() + static_cast<std::ptrdiff_t>(from), end, r.from.begin(), r.from.end());
        if (it != end)
            best = std::min(best, static_cast<size_t>(it - data.begin()));
    }
    return best;
}

// A binary payload: paths stand behind a u32 length, or inside a JSON text
// that stands behind one. Output is built from unchanged stretches.
bool retargetBinary(KAsset::ByteView data, const std::vector<Rule>& rules, KAsset::Bytes& out)
{
    const size_t size = data.size();
    size_t pos = 0;
    size_t copied = 0; // everything before this offset is in `out` or replaced
    bool changed = false;
    auto emitUpTo = [&](size_t end) { out.insert(out.end(), data.begin() + copied, data.begin() + end); };

    while (true) {
        const size_t hit = nextOccurrence(data, pos, rules);
        if (hit >= size)
            break;

        if (hit >= 4) {
            const uint32_t n = readU32(&data[hit - 4]);
            if (n > 0 && n <= size - hit) {
                std::string value(reinterpret_cast<const char*>(&data[hit]), n);
                if (retargetValue(value, rules)) {
                    emitUpTo(hit - 4);
                    appendU32(out, value.size());
                    out.insert(out.end(), value.begin(), value.end());
                    pos = copied = hit + n;
                    changed = true;
                    continue;
                }
            }
        }

        bool rewritten = false;
        if (hit > 4) {
            for (size_t b = hit - 1; b >= 4; --b) {
                if (data[b] != '{')
                    continue;
                const uint32_t length = readU32(&data[b - 4]);
                if (length < 2 || length > size - b)
                    continue;
                const size_t end = b + length;
                if (end <= hit)
                    break; // the nearest block ends before the path: it is not inside one
                if (data[end - 1] != '}')
                    continue;
                if (b < copied + 4)
                    break; // its length field was already emitted
                std::string text(reinterpret_cast<const char*>(&data[b]), length);
                if (retargetJsonText(text, rules)) {
                    emitUpTo(b - 4);
                    appendU32(out, text.size());
                    out.insert(out.end(), text.begin(), text.end());
                    pos = copied = end;
                    changed = rewritten = true;
                }
                break;
            }
        }
        if (!rewritten)
            pos = hit + 1;
    }
    if (changed)
        emitUpTo(size);
    return changed;
}

bool isJsonChunk(uint32_t tag)
{
    return std::find(kJsonChunks.begin(), kJsonChunks.end(), tag) != kJsonChunks.end();
}

size_t longestFrom(const std::vector<Rule>& rules)
{
    size_t longest = 0;
    for (const Rule& r : rules)
        longest = std::max(longest, r.from.size());
    return longest;
}

// Streams the file in 256 KiB blocks, keeping the last longest-1 bytes in
// front of each block so a path across a block boundary is still seen.
bool fileMentions(const fs::path& path, const std::vector<Rule>& rules, size_t longest)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string window;
    std::string block(kQuickBlock, '\0');
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(file.gcount());
        if (got == 0)
            break;
        window.append(block.data(), got);
        for (const Rule& r : rules) {
            if (!r.from.empty() && window.find(r.from) != std::string::npos)
                return true;
        }
        if (window.size() > longest - 1)
            window.erase(0, window.size() - (longest - 1));
    }
    return false;
}

bool readWhole(const fs::path& path, KAsset::Bytes& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

std::vector<Rule> moveRules(const std::string& oldPath, const std::string& newPath, bool folder,
                            const std::string& prefix)
{
    if (oldPath.empty() || newPath.empty() || oldPath == newPath)
        return {};
    std::vector<Rule> rules{{oldPath, newPath, folder}};
    if (!prefix.empty())
        rules.push_back({prefix + "/" + oldPath, prefix + "/" + newPath, folder});
    return rules;
}

bool retargetValue(std::string& value, const std::vector<Rule>& rules)
{
    for (const Rule& r : rules) {
        if (r.from.empty())
            continue;
        if (value == r.from) {
            value = r.to;
            return true;
        }
        if (r.folder && value.size() > r.from.size() && value.compare(0, r.from.size(), r.from) == 0 &&
            value[r.from.size()] == '/') {
            value = r.to + value.substr(r.from.size());
            return true;
        }
    }
    return false;
}

bool retargetJsonText(std::string& text, const std::vector<Rule>& rules)
{
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && text[j] != '"')
            j += text[j] == '\\' ? 2 : 1;
        if (j >= text.size()) {
            out.append(text, i, std::string::npos); // unterminated: the tail stays as it is
            break;
        }
        std::string literal = text.substr(i + 1, j - i - 1);
        changed |= retargetValue(literal, rules);
        out += '"';
        out += literal;
        out += '"';
        i = j + 1;
    }
    if (changed)
        text = std::move(out);
    return changed;
}

bool retargetBlob(KAsset::Bytes& bytes, const std::vector<Rule>& rules)
{
    KAsset::Reader reader;
    if (!reader.openData(bytes) || reader.chunks.empty())
        return false;
    bool changed = false;
    KAsset::Writer writer;
    for (KAsset::Reader::Chunk& chunk : reader.chunks) {
        if (isJsonChunk(chunk.tag)) {
            std::string text(chunk.data.begin(), chunk.data.end());
            if (retargetJsonText(text, rules)) {
                chunk.data.assign(text.begin(), text.end());
                changed = true;
            }
        } else {
            KAsset::Bytes rewritten;
            if (retargetBinary(chunk.data, rules, rewritten)) {
                chunk.data = std::move(rewritten);
                changed = true;
            }
        }
        writer.addChunk(chunk.tag, std::move(chunk.data));
    }
    if (!changed)
        return false;
    bytes = writer.toBytes(reader.header.assetType);
    return true;
}

uint64_t retargetTree(const std::string& folder, const std::vector<Rule>& rules)
{
    std::error_code ec;
    if (folder.empty() || rules.empty() || !fs::is_directory(folder, ec))
        return 0;
    const size_t longest = longestFrom(rules);
    if (longest == 0)
        return 0;

    uint64_t count = 0;
    walkContentFiles(contentFolder(folder), ".kasset", fs::directory_options::skip_permission_denied,
                     [&](const fs::directory_entry& entry) {
                         const fs::path& path = entry.path();
                         if (!fileMentions(path, rules, longest))
                             return;
                         KAsset::Bytes bytes;
                         if (!readWhole(path, bytes) || bytes.empty() || !retargetBlob(bytes, rules))
                             return;
                         if (!replaceFileAtomically(path, bytes.data(), bytes.size()))
                             return;
                         ++count;
                         KE_LOG(Asset, Info, "AssetRefs: retargeted references in %s", path.c_str());
                     });
    return count;
}

} // namespace KE::AssetRefs
