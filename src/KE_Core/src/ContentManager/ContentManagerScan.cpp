// Content root scanning (which file holds which id) and the cached file lists.

#include "ContentManager/ContentManager.h"

#include "ContentManager/ContentFileWalk.h"
#include "ContentManager/KAssetBytes.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "Diagnostics/GlobalState.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The META payload of a container file, read without loading anything else:
// the other chunks are skipped with a relative seek. Every length is checked
// against the bytes the file still holds before it is used, so a damaged
// header cannot make the scan allocate or seek past the end.
bool readMetaOfFile(const fs::path& file, uint16_t& version, KAsset::Bytes& meta)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    if (fileSize < static_cast<std::streamoff>(KAsset::kHeaderSize))
        return false;

    uint8_t header[KAsset::kHeaderSize];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (KAsset::detail::loadLE<uint32_t>(header) != KAsset::kMagic)
        return false;
    version = KAsset::detail::loadLE<uint16_t>(header + 4);
    const uint32_t chunkCount = KAsset::detail::loadLE<uint32_t>(header + 8);

    for (uint32_t i = 0; i < chunkCount && in; ++i) {
        uint8_t head[KAsset::kChunkHeadSize];
        if (!in.read(reinterpret_cast<char*>(head), sizeof head))
            return false;
        const uint32_t tag = KAsset::detail::loadLE<uint32_t>(head);
        const uint64_t length = KAsset::detail::loadLE<uint64_t>(head + 4);
        const uint64_t remaining = static_cast<uint64_t>(fileSize - in.tellg());
        if (length > remaining)
            return false;
        if (tag != KAsset::kTagMeta) {
            in.seekg(static_cast<std::streamoff>(length), std::ios::cur);
            continue;
        }
        meta.resize(length);
        return length == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(meta.data()),
                                                        static_cast<std::streamsize>(length)));
    }
    return false;
}

const std::shared_ptr<const ContentManager::AssetFileList>& emptyFileList()
{
    static const std::shared_ptr<const ContentManager::AssetFileList> empty =
        std::make_shared<const ContentManager::AssetFileList>();
    return empty;
}

} // namespace

uint64_t ContentManager::scanContentDirectory()
{
    diskPathById.clear();
    scanDirInto(contentRoot, "");
    scanDirInto(engineContentRoot, "Engine/");
    scanDirInto(GlobalState::engineContentCacheDir(), "Engine/");
    fileGeneration += 1;
    return diskPathById.size();
}

void ContentManager::scanDirInto(const std::string& folder, const std::string& prefix)
{
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return;
    const fs::path root = KE::contentFolder(folder);
    KE::walkContentFiles(root, ".kasset", fs::directory_options::none, [&](const fs::directory_entry& entry) {
        uint16_t version = 0;
        KAsset::Bytes payload;
        KAsset::MetaInfo meta;
        if (!readMetaOfFile(entry.path(), version, payload) || !KAsset::decodeMeta(payload, version, meta))
            return;
        if (meta.uuid.isNull())
            return;
        const fs::path relative = entry.path().lexically_relative(root);
        if (!relative.empty())
            diskPathById[meta.uuid] = prefix + relative.generic_string();
    });
}

std::shared_ptr<const ContentManager::AssetFileList> ContentManager::assetFiles(KE::AssetType type) const
{
    FileIndex& cache = assetFileIndex;
    const bool valid = cache.generation == fileGeneration && cache.contentRoot == contentRoot &&
                       cache.engineContentRoot == engineContentRoot;
    if (!valid) {
        std::unordered_map<uint16_t, AssetFileList> lists;
        const auto walk = [&](const std::string& folder, const std::string& prefix) {
            if (folder.empty())
                return;
            const fs::path root = KE::contentFolder(folder);
            KE::walkContentFiles(
                root, ".kasset", fs::directory_options::none, [&](const fs::directory_entry& entry) {
                    uint16_t fileType = 0;
                    if (!KAsset::readAssetTypeFromFile(entry.path(), fileType) || fileType == 0)
                        return;
                    std::error_code sizeError;
                    const uintmax_t size = entry.file_size(sizeError);
                    lists[fileType].push_back(
                        {entry.path().stem().string(),
                         prefix + entry.path().lexically_relative(root).generic_string(),
                         sizeError ? 0 : static_cast<uint64_t>(size)});
                });
        };
        walk(contentRoot, "");
        walk(engineContentRoot, "Engine/");

        cache.listsByType.clear();
        for (auto& [fileType, list] : lists)
            cache.listsByType[fileType] = std::make_shared<const AssetFileList>(std::move(list));
        cache.generation = fileGeneration;
        cache.contentRoot = contentRoot;
        cache.engineContentRoot = engineContentRoot;
    }
    auto it = cache.listsByType.find(static_cast<uint16_t>(type));
    return it == cache.listsByType.end() ? emptyFileList() : it->second;
}

std::shared_ptr<const ContentManager::AssetFileList> ContentManager::sceneFiles() const
{
    FileIndex& cache = sceneFileIndex;
    if (cache.list && cache.generation == fileGeneration && cache.contentRoot == contentRoot)
        return cache.list;

    AssetFileList list;
    if (!contentRoot.empty()) {
        const fs::path project = KE::contentFolder(contentRoot).parent_path();
        KE::walkContentFiles(project, ".kescene", fs::directory_options::skip_permission_denied,
                             [&](const fs::directory_entry& entry) {
                                 list.push_back({entry.path().stem().string(),
                                                 entry.path().lexically_relative(project).generic_string(),
                                                 0});
                             });
        std::sort(list.begin(), list.end(),
                  [](const AssetFileEntry& a, const AssetFileEntry& b) { return a.path < b.path; });
    }
    cache.list = std::make_shared<const AssetFileList>(std::move(list));
    cache.generation = fileGeneration;
    cache.contentRoot = contentRoot;
    return cache.list;
}
