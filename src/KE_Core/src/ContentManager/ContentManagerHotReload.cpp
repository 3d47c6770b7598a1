// Hot reload: replacing loaded records whose files changed on disk.

#include "ContentManager/ContentManager.h"

#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/MediaFamilyDecode.h"
#include "Diagnostics/Log.h"

#include <system_error>

namespace {

// Whether the container holds a whole record that parsing would accept. Run
// before the loaded copy is dropped, so a file that is still being written
// (or damaged) never costs the asset its loaded record.
bool holdsCompleteRecord(const KAsset::Reader& reader)
{
    if (reader.chunks.empty() || reader.chunks.size() != reader.header.chunkCount)
        return false; // cut short at a chunk boundary
    const auto type = static_cast<KE::AssetType>(reader.header.assetType);
    if (!KE::isValidAssetType(type))
        return false;
    const KAsset::Reader::Chunk* meta = reader.find(KAsset::kTagMeta);
    KAsset::MetaInfo info;
    if (!meta || !KAsset::decodeMeta(meta->data, reader.header.version, info))
        return false;
    if (type == KE::AssetType::Sequence) {
        SequenceAsset probe;
        return KE::AssetChunks::decodeSequence(reader, probe);
    }
    return true;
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
        if (!reader.open(filePath) || !holdsCompleteRecord(reader)) {
            KE_LOG(Asset, Debug, "Hot reload: '%s' is not a complete asset yet — kept the loaded copy",
                   contentPath.c_str());
            continue;
        }
        if (!unloadAsset(id)) {
            KE_LOG(Asset, Info, "Hot reload: '%s' changed on disk but is in use — kept the loaded copy",
                   contentPath.c_str());
            writeTimeByPath[contentPath] = time;
            continue;
        }
        const KE::UUID fresh = parseAndRegisterAsset(contentPath, filePath, reader);
        if (fresh.isNull())
            continue;
        // The time seen before reading: a write after it shows up next pass.
        writeTimeByPath[contentPath] = time;
        reloaded.push_back(fresh);
    }
    return reloaded;
}
