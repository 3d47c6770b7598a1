// Synchronous loading by content path and from memory, and the registry queries.

#include "ContentManager/ContentManager.h"

#include "ContentManager/ContentPaths.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"

KE::UUID ContentManager::loadAsset(const std::string& contentPath)
{
    ProfileScope profile("ContentManager::load");
    if (auto known = idByPath.find(contentPath); known != idByPath.end())
        return known->second;

    if (auto packed = pakIdByPath.find(contentPath); packed != pakIdByPath.end()) {
        const KE::UUID id = packed->second;
        if (handleById.count(id)) {
            idByPath[contentPath] = id; // loaded before under another name
            return id;
        }
        const std::vector<uint8_t> bytes = readMountedEntry(id);
        if (!bytes.empty()) {
            const KE::UUID loaded = loadAssetFromMemory(bytes);
            if (!loaded.isNull()) {
                idByPath[contentPath] = loaded;
                return loaded;
            }
        }
    }

    // Past this point the path names a file: never one outside the content roots.
    if (!KE::isContainedContentPath(contentPath)) {
        KE_LOG(Asset, Error,
               "Refusing to load asset '%s': the path is absolute or leaves the content folder — use a path "
               "relative to the content folder",
               contentPath.c_str());
        return {};
    }
    if (requestRemotePath(contentPath))
        return {};

    const std::string filePath = resolveAbsolutePath(contentPath);
    KAsset::Reader reader;
    if (!reader.open(filePath)) {
        KE_LOG(Asset, Error, "Cannot load asset '%s': no readable .kasset at '%s'", contentPath.c_str(),
               filePath.c_str());
        return {};
    }
    const KE::UUID id = parseAndRegisterAsset(contentPath, filePath, reader);
    if (id.isNull()) {
        KE_LOG(Asset, Error, "Asset '%s' opened but could not be parsed or registered", contentPath.c_str());
        return {};
    }
    KE_LOG(Asset, Debug, "Loaded asset '%s'", contentPath.c_str());
    return id;
}

KE::UUID ContentManager::loadAssetFromMemory(KAsset::ByteView bytes)
{
    KAsset::Reader reader;
    if (!reader.openData(bytes))
        return {};

    // The stored path is the fallback name; the archive's index names a
    // packed asset. A META too short for its fields leaves what it lacks empty.
    KE::UUID id;
    std::string storedPath;
    if (const KAsset::Reader::Chunk* meta = reader.find(KAsset::kTagMeta)) {
        const KAsset::ByteView payload = meta->data;
        uint64_t offset = 2;
        const bool idRead = reader.header.version < 2 || KAsset::Reader::readUUID(payload, offset, id);
        std::string name;
        if (idRead && KAsset::Reader::readString(payload, offset, name))
            KAsset::Reader::readString(payload, offset, storedPath);
    }
    if (!id.isNull()) {
        if (auto indexed = pakPathById.find(id); indexed != pakPathById.end())
            storedPath = indexed->second;
    }
    return parseAndRegisterAsset(storedPath, std::string(), reader);
}

bool ContentManager::isLoaded(KE::UUID id) const
{
    return handleById.count(id) != 0;
}

bool ContentManager::isLoaded(const std::string& contentPath) const
{
    return idByPath.count(contentPath) != 0;
}

KE::AssetType ContentManager::assetType(KE::UUID id) const
{
    auto it = typeById.find(id);
    return it == typeById.end() ? KE::AssetType::None : it->second;
}

bool ContentManager::forgetDiskAsset(KE::UUID id)
{
    return diskPathById.erase(id) != 0;
}
