// Pins, unloading, path lookup, enumeration and discovery.

#include "ContentManager/ContentManager.h"

#include "ContentManager/KAssetReader.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

void ContentManager::pinAsset(KE::UUID id)
{
    pinCounts[id] += 1;
}

void ContentManager::unpinAsset(KE::UUID id)
{
    auto it = pinCounts.find(id);
    if (it == pinCounts.end())
        return;
    if (--it->second <= 0)
        pinCounts.erase(it);
}

bool ContentManager::isPinned(KE::UUID id) const
{
    auto it = pinCounts.find(id);
    return it != pinCounts.end() && it->second > 0;
}

std::optional<std::string> ContentManager::removeRecord(KE::UUID id)
{
    const auto handle = handleById.find(id);
    if (handle == handleById.end())
        return std::nullopt;
    std::optional<std::string> path;
    forEachStore([&](auto& store) {
        const auto* record = store.resolve(handle->second);
        if (!record || record->uuid != id)
            return false;
        path = record->path;
        store.remove(handle->second);
        return true;
    });
    if (path)
        handleById.erase(handle);
    return path;
}

bool ContentManager::unloadAsset(KE::UUID id)
{
    if (isPinned(id) || !removeRecord(id))
        return false;

    // Only the first path naming the id goes: a later record registered under
    // the same path keeps its entry.
    for (auto it = idByPath.begin(); it != idByPath.end(); ++it) {
        if (it->second == id) {
            writeTimeByPath.erase(it->first);
            idByPath.erase(it);
            break;
        }
    }
    // An archive that holds the id can serve it again, so its type stays known.
    if (!pakIndexById.count(id))
        typeById.erase(id);
    return true;
}

KE::UUID ContentManager::idForPath(const std::string& contentPath) const
{
    auto it = idByPath.find(contentPath);
    return it == idByPath.end() ? KE::UUID{} : it->second;
}

std::vector<KE::UUID> ContentManager::enumerateIds() const
{
    std::vector<KE::UUID> ids;
    ids.reserve(handleById.size());
    for (const auto& [id, handle] : handleById)
        ids.push_back(id);
    return ids;
}

std::vector<KE::UUID> ContentManager::enumerateIds(KE::AssetType type) const
{
    std::vector<KE::UUID> ids;
    for (const auto& [id, t] : typeById)
        if (t == type)
            ids.push_back(id);
    return ids;
}

std::vector<KE::UUID> ContentManager::discoverAssets(KE::AssetType type)
{
    std::vector<KE::UUID> result = enumerateIds(type);
    std::unordered_set<KE::UUID> seen(result.begin(), result.end());
    for (const KE::UUID& id : result)
        ensureResident(id);

    std::error_code ec;
    if (contentRoot.empty() || !fs::is_directory(contentRoot, ec))
        return result;

    const fs::path root(contentRoot);
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->path().extension() != ".kasset")
            continue;
        uint16_t stored = 0;
        if (!KAsset::readAssetTypeFromFile(it->path(), stored) || stored != static_cast<uint16_t>(type))
            continue;
        const fs::path relative = it->path().lexically_relative(root);
        if (relative.empty())
            continue;
        const KE::UUID id = loadAsset(relative.generic_string());
        if (!id.isNull() && seen.insert(id).second)
            result.push_back(id);
    }
    return result;
}
