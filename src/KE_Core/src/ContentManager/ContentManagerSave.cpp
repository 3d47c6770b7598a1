// Saving asset records as .kasset files.

#include "ContentManager/ContentManager.h"

#include "ContentManager/AssetEncode.h"
#include "ContentManager/ContentPaths.h"
#include "ContentManager/KAssetWriter.h"
#include "Diagnostics/Log.h"
#include "Platform/ProjectWriteGate.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Encodes the record and replaces the file atomically (the writer serialises
// writes to one target). A null id is replaced first, so the file and the
// caller's record carry the same new id.
bool writeAssetFile(RuntimeAsset& asset, const std::string& filePath)
{
    if (asset.uuid.isNull())
        asset.uuid = KE::UUID::generate();
    try {
        KAsset::Writer writer;
        if (!encodeAssetChunks(asset, writer))
            return false;
        std::error_code ec;
        fs::create_directories(fs::path(filePath).parent_path(), ec); // the write reports what matters
        return writer.write(filePath, static_cast<uint16_t>(asset.type));
    } catch (const std::exception&) {
        return false; // out of memory while encoding: nothing was written
    }
}

bool writeAssetFileLogged(RuntimeAsset& asset, const std::string& filePath)
{
    if (!writeAssetFile(asset, filePath)) {
        KE_LOG(Asset, Error, "Failed to write asset '%s' to '%s' — the change was NOT saved",
               asset.path.c_str(), filePath.c_str());
        return false;
    }
    KE_LOG(Asset, Info, "Saved asset '%s' (type %u) to '%s'", asset.path.c_str(),
           static_cast<unsigned>(asset.type), filePath.c_str());
    return true;
}

// The checks every save into the project makes first: the write gate, then a
// content path that stays inside the folder it is saved below.
bool saveRefused(const RuntimeAsset& asset)
{
    if (KE::ProjectWriteGate::refuse("save this asset")) {
        KE_LOG(Asset, Info, "ContentManager: not saving '%s' — an export is running", asset.path.c_str());
        return true;
    }
    if (!KE::isContainedContentPath(asset.path)) {
        KE_LOG(Asset, Error,
               "Refusing to save asset '%s': the path is absolute or leaves the content folder — the change "
               "was NOT saved",
               asset.path.c_str());
        return true;
    }
    return false;
}

} // namespace

bool ContentManager::saveAsset(RuntimeAsset& asset)
{
    if (saveRefused(asset))
        return false;
    const std::string file = resolveSavePath(asset.path);
    if (!engineContentRoot.empty() && asset.path.rfind("Engine/", 0) == 0 && !isEngineContentDevMode()) {
        const std::string note = "ContentManager: '" + asset.path +
                                 "' is an engine default — saved a project-local copy to " + file;
        KE_LOG(Asset, Info, "%s", note.c_str());
    }
    if (!writeAssetFileLogged(asset, file))
        return false;
    fileGeneration += 1;

    // The saved file is not a change for the hot-reload watcher to pick up.
    if (auto known = writeTimeByPath.find(asset.path); known != writeTimeByPath.end()) {
        std::error_code ec;
        const auto time = fs::last_write_time(resolveAbsolutePath(asset.path), ec);
        if (!ec)
            known->second = time;
    }
    if (onAssetSaved)
        onAssetSaved(asset.path, file);
    return true;
}

bool ContentManager::writeAssetTo(RuntimeAsset& asset, const std::string& filePath)
{
    if (filePath.empty())
        return false;
    if (!writeAssetFile(asset, filePath)) {
        KE_LOG(Asset, Warning, "Could not write a copy of asset '%s' to '%s'", asset.path.c_str(),
               filePath.c_str());
        return false;
    }
    KE_LOG(Asset, Debug, "Wrote a copy of asset '%s' to '%s'", asset.path.c_str(), filePath.c_str());
    return true;
}

namespace KE {

bool saveAssetFile(RuntimeAsset& asset, const std::string& root)
{
    if (saveRefused(asset))
        return false;
    return writeAssetFileLogged(asset, root + "/" + asset.path);
}

} // namespace KE
