#include "ContentManager/ReferrerSearch.h"

#include "ContentManager/KAssetFormat.h"
#include "ContentManager/KAssetReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace KE::AssetRefs {

namespace {

constexpr size_t kBlock = 262144;
constexpr size_t kBackwardLimit = 16777216;
constexpr uint16_t kPrefabType = 10;

using Found = std::optional<RefKind>;

struct Query {
    std::vector<std::string> paths;
    std::vector<std::string> folders;
    std::vector<UUID> uuids;
    std::vector<std::string> needles;
    std::unordered_set<std::string> hiDigits;
    size_t maxLen = 0;

    bool searchesBytes() const { return !needles.empty() || !hiDigits.empty(); }
};

Query buildQuery(const ScanTargets& targets, const std::string& prefix)
{
    Query q;
    auto addWithPrefix = [&](const std::vector<std::string>& from, std::vector<std::string>& to) {
        for (const std::string& p : from) {
            if (p.empty())
                continue;
            to.push_back(p);
            if (!prefix.empty())
                to.push_back(prefix + "/" + p);
        }
    };
    addWithPrefix(targets.paths, q.paths);
    addWithPrefix(targets.folders, q.folders);
    for (const UUID& id : targets.uuids) {
        if (!id.isNull()) {
            q.uuids.push_back(id);
            q.hiDigits.insert(std::to_string(id.hi));
        }
    }
    for (const auto* list : {&q.paths, &q.folders}) {
        for (const std::string& n : *list) {
            if (std::find(q.needles.begin(), q.needles.end(), n) == q.needles.end())
                q.needles.push_back(n);
        }
    }
    for (const std::string& n : q.needles)
        q.maxLen = std::max(q.maxLen, n.size());
    for (const std::string& d : q.hiDigits)
        q.maxLen = std::max(q.maxLen, d.size());
    return q;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters that continue a path or a name, so a match may not touch them.
bool continuesName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' ||
           c == '/' || c == '\\' || c == '_';
}

std::string lowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

bool valueMatches(const Query& q, std::string_view value)
{
    for (const std::string& p : q.paths) {
        if (value == p)
            return true;
    }
    for (const std::string& f : q.folders) {
        if (value.size() >= f.size() + 2 && value.substr(0, f.size()) == f && value[f.size()] == '/')
            return true;
    }
    return false;
}

bool textHoldsRef(const Query& q, std::string_view text)
{
    for (const std::string& p : q.paths) {
        for (size_t at = text.find(p); at != std::string_view::npos; at = text.find(p, at + 1)) {
            const size_t end = at + p.size();
            const bool before = at == 0 || !continuesName(text[at - 1]);
            const bool after = end == text.size() || !continuesName(text[end]);
            if (before && after)
                return true;
        }
    }
    for (const std::string& f : q.folders) {
        for (size_t at = text.find(f); at != std::string_view::npos; at = text.find(f, at + 1)) {
            const size_t end = at + f.size();
            if ((at == 0 || !continuesName(text[at - 1])) && end < text.size() && text[end] == '/')
                return true;
        }
    }
    return false;
}

// The digit run at `pos` names a target's high half; `pos` moves past the run.
bool digitRunMatches(const Query& q, std::string_view text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos > start && q.hiDigits.count(std::string(text.substr(start, pos - start))) != 0;
}

bool windowHits(const Query& q, std::string_view window)
{
    for (const std::string& n : q.needles) {
        if (window.find(n) != std::string_view::npos)
            return true;
    }
    if (q.hiDigits.empty())
        return false;
    for (size_t i = 0; i < window.size();) {
        if (!isDigit(window[i])) {
            ++i;
        } else if (digitRunMatches(q, window, i)) {
            return true;
        }
    }
    return false;
}

// The earliest needle or matching digit run at or after `from`.
size_t nextHit(const Query& q, std::string_view bytes, size_t from)
{
    size_t best = std::string_view::npos;
    for (const std::string& n : q.needles) {
        const size_t at = bytes.find(n, from);
        if (at < best)
            best = at;
    }
    if (!q.hiDigits.empty()) {
        const size_t limit = std::min(best, bytes.size());
        for (size_t i = from; i < limit;) {
            if (!isDigit(bytes[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            if (digitRunMatches(q, bytes, i))
                return start;
        }
    }
    return best;
}

bool isUnsignedEqual(const json& value, uint64_t expected)
{
    return value.is_number_unsigned() && value.get<uint64_t>() == expected;
}

bool namesUuid(const Query& q, const json& hi, const json& lo)
{
    for (const UUID& id : q.uuids) {
        if (isUnsignedEqual(hi, id.hi) && isUnsignedEqual(lo, id.lo))
            return true;
    }
    return false;
}

// Depth-first in document order, without recursion (documents may nest deeply).
Found jsonHoldsRef(const Query& q, const json& root, bool pairsAllowed)
{
    std::vector<std::pair<const json*, bool>> stack{{&root, pairsAllowed}};
    while (!stack.empty()) {
        const auto [value, allowed] = stack.back();
        stack.pop_back();
        if (value->is_string()) {
            if (valueMatches(q, value->get_ref<const std::string&>()))
                return RefKind::Path;
        } else if (value->is_object()) {
            if (!q.uuids.empty()) {
                const auto hi = value->find("hi");
                const auto lo = value->find("lo");
                if (hi != value->end() && lo != value->end() && namesUuid(q, *hi, *lo))
                    return RefKind::Uuid;
            }
            const size_t base = stack.size();
            for (auto it = value->begin(); it != value->end(); ++it)
                stack.emplace_back(&it.value(), allowed || it.key() == "components");
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
        } else if (value->is_array()) {
            if (allowed && !q.uuids.empty() && value->size() == 2 && namesUuid(q, (*value)[0], (*value)[1]))
                return RefKind::Uuid;
            for (auto it = value->rbegin(); it != value->rend(); ++it)
                stack.emplace_back(&*it, allowed);
        }
    }
    return std::nullopt;
}

Found jsonTextHoldsRef(const Query& q, std::string_view text, bool& unparsable)
{
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        unparsable = true;
        return std::nullopt;
    }
    return jsonHoldsRef(q, doc, false);
}

uint32_t u32At(std::string_view bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// A binary payload: targets behind a u32 length, or inside a length-prefixed
// JSON block around the hit.
Found binaryHoldsRef(const Query& q, std::string_view p, bool& unreadable)
{
    const size_t size = p.size();
    for (size_t hit = nextHit(q, p, 0); hit != std::string_view::npos; hit = nextHit(q, p, hit + 1)) {
        if (hit >= 4) {
            const uint32_t n = u32At(p, hit - 4);
            if (n > 0 && n <= size - hit) {
                if (valueMatches(q, p.substr(hit, n)))
                    return RefKind::Path;
                continue;
            }
        }
        bool block = false;
        if (hit > 4) {
            const size_t lowest = std::max<size_t>(4, hit > kBackwardLimit ? hit - kBackwardLimit : 0);
            for (size_t b = hit - 1; b >= lowest; --b) {
                if (p[b] != '{')
                    continue;
                const uint32_t length = u32At(p, b - 4);
                if (length < 2 || length > size - b)
                    continue;
                const size_t end = b + length;
                if (end <= hit)
                    break;
                if (p[end - 1] != '}')
                    continue;
                bool unparsable = false;
                if (Found found = jsonTextHoldsRef(q, p.substr(b, length), unparsable))
                    return found;
                unreadable |= unparsable;
                hit = end - 1; // go on after the block
                block = true;
                break;
            }
        }
        if (!block && hit > kBackwardLimit + 4)
            unreadable = true;
    }
    return std::nullopt;
}

bool isJsonTextChunk(uint32_t tag)
{
    static constexpr std::array<uint32_t, 12> tags = {
        KAsset::fourcc("ENDF"), KAsset::fourcc("STDF"), KAsset::fourcc("MGRF"), KAsset::fourcc("ASMG"),
        KAsset::fourcc("UIWG"), KAsset::fourcc("IMAP"), KAsset::fourcc("SGTP"), KAsset::fourcc("KCGR"),
        KAsset::fourcc("PTGR"), KAsset::fourcc("IACT"), KAsset::fourcc("UIWT"), KAsset::fourcc("SEQU"),
    };
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

std::string_view viewOf(const KAsset::Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Found kassetHoldsRef(const Query& q, std::string_view bytes, bool& unreadable)
{
    KAsset::Reader reader;
    if (!reader.openData(KAsset::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        unreadable = true;
        return std::nullopt;
    }
    for (const KAsset::Reader::Chunk& chunk : reader.chunks) {
        const std::string_view payload = viewOf(chunk.data);
        Found found;
        if (chunk.tag == KAsset::kTagMeta) {
            continue;
        } else if (chunk.tag == KAsset::fourcc("SRC ") || chunk.tag == KAsset::fourcc("KCBC")) {
            if (textHoldsRef(q, payload))
                found = RefKind::Path;
        } else if (chunk.tag == KAsset::fourcc("PFAB")) {
            if (payload.empty())
                continue;
            const json doc = json::from_cbor(chunk.data, true, false);
            if (doc.is_discarded())
                unreadable = true;
            else
                found = jsonHoldsRef(q, doc, true);
        } else if (isJsonTextChunk(chunk.tag)) {
            found = jsonTextHoldsRef(q, payload, unreadable);
        } else if (q.searchesBytes()) {
            found = binaryHoldsRef(q, payload, unreadable);
        }
        if (found)
            return found;
    }
    return std::nullopt;
}

// A JSON document; text that does not parse (a binary scene, say) can still
// show plain-text paths.
Found jsonFileHoldsRef(const Query& q, std::string_view bytes, bool& unreadable)
{
    bool unparsable = false;
    Found found = jsonTextHoldsRef(q, bytes, unparsable);
    if (!unparsable)
        return found;
    unreadable = true;
    return textHoldsRef(q, bytes) ? Found(RefKind::Path) : std::nullopt;
}

Found sceneHoldsRef(const Query& q, std::string_view bytes, bool& unreadable)
{
    if (bytes.substr(0, 4) == "KAST")
        return kassetHoldsRef(q, bytes, unreadable);
    return jsonFileHoldsRef(q, bytes, unreadable);
}

enum class FileClass { None, Container, Scene, JsonFile, TextFile };

FileClass classify(const fs::path& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".kasset")
        return FileClass::Container;
    if (ext == ".kescene")
        return FileClass::Scene;
    if (ext == ".keproj" || ext == ".kcode")
        return FileClass::JsonFile;
    static constexpr std::array<const char*, 9> text = {".lua", ".py", ".h",   ".hh", ".hpp",
                                                        ".c",   ".cc", ".cpp", ".cxx"};
    for (const char* t : text) {
        if (ext == t)
            return FileClass::TextFile;
    }
    return FileClass::None;
}

class Scan {
public:
    Scan(const ScanRequest& request, const Query& query, ScanResult& result)
        : request_(request), q_(query), result_(result)
    {
    }

    bool stopped() const { return stopped_; }

    // Recursively; a folder that is not a directory is skipped without a mark.
    void walk(const fs::path& folder)
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            return;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        while (true) {
            if (ec) {
                result_.incomplete = true;
                return;
            }
            if (it == fs::recursive_directory_iterator())
                return;
            if (cancelled())
                return;
            std::error_code statusError;
            if (it->is_regular_file(statusError)) {
                check(it->path());
                if (stopped_)
                    return;
            }
            it.increment(ec);
        }
    }

    // The project's own files directly in its folder.
    void listProject(const fs::path& folder)
    {
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        while (true) {
            if (ec) {
                result_.incomplete = true;
                return;
            }
            if (it == fs::directory_iterator())
                return;
            if (cancelled())
                return;
            std::error_code statusError;
            const std::string ext = lowerExtension(it->path());
            if (it->is_regular_file(statusError) && (ext == ".keproj" || ext == ".kcode")) {
                check(it->path());
                if (stopped_)
                    return;
            }
            it.increment(ec);
        }
    }

private:
    bool cancelled()
    {
        if (request_.cancel && request_.cancel()) {
            result_.incomplete = true;
            stopped_ = true;
        }
        return stopped_;
    }

    bool skipped(const std::string& path) const
    {
        if (std::find(request_.skipPaths.begin(), request_.skipPaths.end(), path) != request_.skipPaths.end())
            return true;
        for (const std::string& folder : request_.skipFolders) {
            if (path == folder)
                return true;
            if (!folder.empty() && path.size() > folder.size() &&
                path.compare(0, folder.size(), folder) == 0 &&
                (path[folder.size()] == '/' || path[folder.size()] == '\\'))
                return true;
        }
        return false;
    }

    // Streams the file; true when it may refer to a target. `failed` on a read error.
    bool quickTest(const fs::path& path, bool& failed) const
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            failed = true;
            return false;
        }
        std::string window;
        std::string block(kBlock, '\0');
        bool first = true;
        while (true) {
            file.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto got = static_cast<size_t>(file.gcount());
            if (file.bad()) {
                failed = true;
                return false;
            }
            if (got == 0)
                return false;
            if (first && !q_.uuids.empty() && got >= 32 && block.compare(0, 4, "KAST") == 0 &&
                (static_cast<uint8_t>(block[6]) | static_cast<uint8_t>(block[7]) << 8) == kPrefabType)
                return true; // prefabs store ids as binary numbers: always examined in full
            first = false;
            window.append(block.data(), got);
            if (windowHits(q_, window))
                return true;
            if (window.size() > q_.maxLen)
                window.erase(0, window.size() - q_.maxLen);
            if (got < block.size())
                return false;
        }
    }

    void check(const fs::path& path)
    {
        const std::string spelled = path.string();
        if (skipped(spelled))
            return;
        const FileClass kind = classify(path);
        if (kind == FileClass::None)
            return;
        bool failed = false;
        const bool candidate = quickTest(path, failed);
        if (failed) {
            result_.incomplete = true;
            return;
        }
        ++result_.filesScanned;
        if (!candidate)
            return;

        std::ifstream file(path, std::ios::binary);
        std::string bytes;
        if (file)
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file || file.bad() || bytes.empty()) {
            result_.incomplete = true;
            return;
        }
        bool unreadable = false;
        Found found;
        switch (kind) {
        case FileClass::Container:
            found = kassetHoldsRef(q_, bytes, unreadable);
            break;
        case FileClass::Scene:
            found = sceneHoldsRef(q_, bytes, unreadable);
            break;
        case FileClass::JsonFile:
            found = jsonFileHoldsRef(q_, bytes, unreadable);
            break;
        case FileClass::TextFile:
            found = textHoldsRef(q_, bytes) ? Found(RefKind::Path) : std::nullopt;
            break;
        case FileClass::None:
            break;
        }
        result_.incomplete |= unreadable;
        if (!found)
            return;
        result_.referrers.push_back({spelled, displayPath(path), *found});
        if (result_.referrers.size() >= request_.maxResults) {
            result_.truncated = true;
            stopped_ = true;
        }
    }

    std::string displayPath(const fs::path& path) const
    {
        for (const std::string* base : {&request_.root, &request_.projectDir}) {
            if (base->empty())
                continue;
            const std::string rel = path.lexically_relative(*base).generic_string();
            if (!rel.empty() && rel[0] != '.')
                return rel;
        }
        return path.filename().string();
    }

    const ScanRequest& request_;
    const Query& q_;
    ScanResult& result_;
    bool stopped_ = false;
};

} // namespace

ScanResult findReferrers(const ScanTargets& targets, const ScanRequest& request)
{
    ScanResult result;
    if ((targets.paths.empty() && targets.folders.empty() && targets.uuids.empty()) || request.root.empty())
        return result;
    const Query query = buildQuery(targets, request.contentPrefix);
    if (query.needles.empty() && query.hiDigits.empty())
        return result;

    Scan scan(request, query, result);
    std::error_code ec;
    if (!fs::is_directory(request.root, ec))
        result.incomplete = true;
    scan.walk(request.root);
    if (!scan.stopped() && !request.projectDir.empty()) {
        scan.listProject(request.projectDir);
        if (!scan.stopped())
            scan.walk(fs::path(request.projectDir) / "Source");
    }
    return result;
}

UUID assetUuidOfFile(const std::string& path, bool* unreadable)
{
    bool dummy = false;
    bool& flag = unreadable ? *unreadable : dummy;
    flag = false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        flag = true;
        return {};
    }
    std::error_code ec;
    const auto fileSize = fs::file_size(path, ec);
    std::array<char, KAsset::kHeaderSize> head{};
    file.read(head.data(), 4);
    if (file.gcount() < 4 || std::memcmp(head.data(), "KAST", 4) != 0)
        return {};
    file.read(head.data() + 4, static_cast<std::streamsize>(head.size() - 4));
    if (ec || fileSize < KAsset::kHeaderSize || !file) {
        flag = true;
        return {};
    }
    const std::string_view header(head.data(), head.size());
    const uint16_t version =
        static_cast<uint16_t>(static_cast<uint8_t>(head[4]) | static_cast<uint8_t>(head[5]) << 8);
    const uint32_t chunkCount = u32At(header, 8);
    if (version < 2 || chunkCount == 0)
        return {};

    uint64_t offset = KAsset::kHeaderSize;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        std::array<char, KAsset::kChunkHeadSize> chunkHead{};
        if (offset + KAsset::kChunkHeadSize > fileSize || !file.seekg(static_cast<std::streamoff>(offset)) ||
            !file.read(chunkHead.data(), chunkHead.size())) {
            flag = true;
            return {};
        }
        const std::string_view h(chunkHead.data(), chunkHead.size());
        const uint32_t tag = u32At(h, 0);
        const uint64_t length = static_cast<uint64_t>(u32At(h, 4)) | static_cast<uint64_t>(u32At(h, 8)) << 32;
        offset += KAsset::kChunkHeadSize;
        if (length > fileSize - offset) {
            flag = true;
            return {};
        }
        if (tag == KAsset::kTagMeta) {
            std::array<char, 18> meta{};
            if (length < meta.size() || !file.read(meta.data(), meta.size())) {
                flag = true;
                return {};
            }
            const std::string_view m(meta.data(), meta.size());
            UUID id;
            id.hi = static_cast<uint64_t>(u32At(m, 2)) | static_cast<uint64_t>(u32At(m, 6)) << 32;
            id.lo = static_cast<uint64_t>(u32At(m, 10)) | static_cast<uint64_t>(u32At(m, 14)) << 32;
            return id;
        }
        offset += length;
    }
    return {};
}

} // namespace KE::AssetRefs
