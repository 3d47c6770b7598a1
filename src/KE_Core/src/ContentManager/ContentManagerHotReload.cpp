// Hot reload: replacing loaded records whose files changed on disk.

#include "ContentManager/ContentManager.h"

#include "ContentManager/KAssetReader.h"
#include "Diagnostics/Log.h"

#include <system_error>

namespace {

// A file still being written is short of the chunks its header counts.
bool isComplete(const KAsset::Reader& reader)
{
    return !reader.chunks.empty() && reader.chunks.size() == reader.header.chunkCount;
}

} // namespace

std::vector<KE::UUID> ContentManager::pollHotReload()
{
    std::vector<std::string> paths;
    paths.reserve(writeTimeByPath.size());
    for (const auto& entry : writeTimeByPath)
        paths.push_back(entry.first);

    std::vector<KE::UUID> reloaded;
    for (const std::string& contentPath : paths) {
        const std::string filePath = resolveAbsolutePath(contentPath);
        if (filePath.empty())
            continue;
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(filePath, ec);
        if (ec)
            continue;
        auto recorded = writeTimeByPath.find(contentPath);
        if (recorded == writeTimeByPath.end() || recorded->second == time)
            continue;
        uint16_t type = 0;
        if (!KAsset::readAssetTypeFromFile(filePath, type) || type == 0)
            continue; // the recorded time stays, so the next pass looks again
        auto known = idByPath.find(contentPath);
        if (known == idByPath.end())
            continue;
        const KE::UUID id = known->second;

        KAsset::Reader reader;
        if (!reader.open(filePath) || !isComplete(reader)) {
            KE_LOG(Asset, Debug, "Hot reload: '%s' is not a complete asset yet — kept the loaded copy",
                   contentPath.c_str());
            continue; // probably caught mid-write: looked at again next pass
        }
        auto loaded = handleById.find(id);
        if (isPinned(id) || loaded == handleById.end()) {
            KE_LOG(Asset, Info, "Hot reload: '%s' changed on disk but is in use — kept the loaded copy",
                   contentPath.c_str());
            writeTimeByPath[contentPath] = time;
            continue;
        }

        // The new record is built and registered while the old one is still
        // in its store, so a file that does not parse costs nothing.
        const SlotHandle oldHandle = loaded->second;
        const KE::AssetType oldType = assetType(id);
        const KE::UUID fresh = parseAndRegisterAsset(contentPath, filePath, reader);
        if (fresh.isNull()) {
            KE_LOG(
                Asset, Warning,
                "Hot reload: '%s' changed on disk but could not be read as an asset — kept the loaded copy "
                "until the file changes again",
                contentPath.c_str());
            writeTimeByPath[contentPath] = time;
            continue;
        }
        if (fresh == id) {
            // Handles of different stores may coincide: the type tells the
            // old record from a new one of another type.
            forEachStore([&](auto& store) {
                const auto* old = store.resolve(oldHandle);
                if (!old || old->uuid != id || old->type != oldType)
                    return false;
                store.remove(oldHandle);
                return true;
            });
        } else {
            unloadAsset(id); // the file now holds another asset
        }
        // The time seen before reading: a write after it shows up next pass.
        writeTimeByPath[contentPath] = time;
        reloaded.push_back(fresh);
    }
    return reloaded;
}
