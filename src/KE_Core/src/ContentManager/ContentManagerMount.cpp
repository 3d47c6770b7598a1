// Mounting content archives, overlays, and loading whole archives.

#include "ContentManager/ContentManager.h"

#include "ContentManager/DetachedPakEntryReader.h"
#include "ContentManager/SceneIdentity.h"
#include "Kpak/KpakReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// strtoull's reading of one half: leading blanks, an optional sign, then the
// digits up to the first other character. Nothing when there are no digits or
// the number does not fit in 64 bits.
std::optional<uint64_t> parseDecimalHalf(const std::string& text, size_t begin, size_t end)
{
    size_t i = begin;
    while (i < end && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    bool digits = false;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    return negative ? 0 - value : value;
}

// The "<hi>:<lo>" id text of an archive's index entries.
std::optional<KE::UUID> parseHiLoId(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto hi = parseDecimalHalf(text, 0, colon);
    const auto lo = parseDecimalHalf(text, colon + 1, text.size());
    if (!hi || !lo)
        return std::nullopt;
    return KE::UUID{*hi, *lo};
}

// One of the archive's JSON index entries, or a discarded value when it is
// missing or not JSON.
nlohmann::json readIndexEntry(const KpakReader& reader, const char* name, const uint8_t* key)
{
    const KE::UUID id = sceneUuidForPath(name);
    if (!reader.hasEntry(id))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    const std::vector<uint8_t> bytes = reader.readEntry(id, key);
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

} // namespace

bool ContentManager::mountPak(const std::string& path, const uint8_t* key)
{
    auto reader = std::make_unique<KpakReader>();
    if (!reader->open(path))
        return false;

    MountedPak pak;
    pak.path = path;
    if (key) {
        std::copy_n(key, pak.key.size(), pak.key.begin());
        pak.hasKey = true;
    }
    const size_t position = mountedPaks.size();
    for (const KE::UUID& id : reader->enumerate())
        pakIndexById[id] = position;

    const nlohmann::json index = readIndexEntry(*reader, "__asset_index__", key);
    if (index.is_object()) {
        for (const auto& [contentPath, value] : index.items()) {
            if (!value.is_string())
                continue;
            if (const auto id = parseHiLoId(value.get<std::string>())) {
                pakIdByPath[contentPath] = *id;
                pakPathById[*id] = contentPath;
            }
        }
    }
    const nlohmann::json types = readIndexEntry(*reader, "__asset_types__", key);
    if (types.is_object()) {
        for (const auto& [idText, value] : types.items()) {
            if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<int64_t>() >= 0))
                continue;
            const auto id = parseHiLoId(idText);
            const auto type = static_cast<uint32_t>(value.get<uint64_t>());
            if (id && type != 0)
                typeById[*id] = static_cast<KE::AssetType>(type);
        }
    }

    pak.reader = std::move(reader);
    mountedPaks.push_back(std::move(pak));
    return true;
}

uint64_t ContentManager::mountPakOverlays(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0;
    std::vector<fs::path> archives;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (it->is_regular_file(statusError) && !statusError && it->path().extension() == ".kpak")
            archives.push_back(it->path());
    }
    std::sort(archives.begin(), archives.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    uint64_t mounted = 0;
    for (const fs::path& archive : archives)
        if (mountPak(archive.string(), nullptr))
            ++mounted;
    return mounted;
}

std::vector<ContentManager::MountedPakId> ContentManager::mountedPakIds() const
{
    std::vector<MountedPakId> ids;
    ids.reserve(mountedPaks.size());
    for (const MountedPak& pak : mountedPaks)
        ids.push_back({pak.path, pak.reader ? pak.reader->tocHash() : 0});
    return ids;
}

bool ContentManager::loadPak(const std::string& path, const uint8_t* key)
{
    KpakReader reader;
    if (!reader.open(path))
        return false;
    for (const KE::UUID& id : reader.enumerate()) {
        if (handleById.count(id))
            continue;
        const std::vector<uint8_t> bytes = reader.readEntry(id, key);
        if (!bytes.empty())
            loadAssetFromMemory(bytes);
    }
    return true;
}

std::vector<uint8_t> ContentManager::readMountedEntry(KE::UUID id) const
{
    auto it = pakIndexById.find(id);
    if (it == pakIndexById.end() || it->second >= mountedPaks.size())
        return {};
    const MountedPak& pak = mountedPaks[it->second];
    if (!pak.reader)
        return {};
    return pak.reader->readEntry(id, pak.hasKey ? pak.key.data() : nullptr);
}

std::function<std::vector<uint8_t>()> makeDetachedPakEntryReader(const ContentManager::MountedPak& pak,
                                                                 KE::UUID id)
{
    if (!pak.reader)
        return {};
    return [id, path = pak.path, hasKey = pak.hasKey, key = pak.key, toc = pak.reader->toc()]() {
        KpakReader reader;
        if (!reader.openShared(path, toc) && !reader.open(path))
            return std::vector<uint8_t>{};
        return reader.readEntry(id, hasKey ? key.data() : nullptr);
    };
}
