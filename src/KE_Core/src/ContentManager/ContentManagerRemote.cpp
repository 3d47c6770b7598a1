// Remote assets (registered by id and path, fetched on first need) and the
// residency helpers that turn an id into a loaded asset.

#include "ContentManager/AsyncLoadJobs.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/DetachedPakEntryReader.h"
#include "ContentManager/SceneIdentity.h"
#include "Diagnostics/Log.h"
#include "Kpak/KpakReader.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include <array>
#include <atomic>
#include <exception>
#include <filesystem>

using KE::AsyncLoad::LoadRequester;

namespace {

// Last seen layer counts of the auto-landscape albedo, normal and mask arrays,
// process-wide: their layers must line up across the three maps.
constexpr std::array<const char*, 3> kLandscapeArrayPaths = {
    "Engine/Textures/Landscape/T_Landscape_Albedo_Array.kasset",
    "Engine/Textures/Landscape/T_Landscape_Normal_Array.kasset",
    "Engine/Textures/Landscape/T_Landscape_Mask_Array.kasset",
};
std::array<std::atomic<uint32_t>, 3> gLandscapeDepths{};
std::atomic<bool> gLandscapeDepthWarned{false};

void recordLandscapeDepth(const std::string& contentPath, uint32_t layers)
{
    for (size_t i = 0; i < kLandscapeArrayPaths.size(); ++i)
        if (contentPath == kLandscapeArrayPaths[i])
            gLandscapeDepths[i].store(layers);
    const uint32_t albedo = gLandscapeDepths[0].load();
    const uint32_t normal = gLandscapeDepths[1].load();
    const uint32_t mask = gLandscapeDepths[2].load();
    if (albedo == 0 || normal == 0 || mask == 0 || (albedo == normal && normal == mask))
        return;
    if (!gLandscapeDepthWarned.exchange(true))
        KE_LOG(
            Asset, Warning,
            "Auto landscape arrays differ in depth (Albedo %u, Normal %u, Mask %u slices): the variants of a "
            "layer will not line up across the maps",
            albedo, normal, mask);
}

constexpr KE::MatNodeType kFunctionNode = KE::MatNodeType::FunctionCall;

} // namespace

void ContentManager::registerRemoteAsset(KE::UUID id, const std::string& contentPath, RemoteFetch fetch)
{
    if (isLoaded(id) || diskPathById.contains(id))
        return;
    remotePaths[contentPath] = id;
    remoteEntries[id] = RemoteAssetEntry{contentPath, std::move(fetch)};
}

bool ContentManager::requestRemotePath(const std::string& contentPath)
{
    if (remotePaths.empty())
        return false;
    auto it = remotePaths.find(contentPath);
    if (it == remotePaths.end() || !remoteEntries.contains(it->second))
        return false;
    const std::string filePath = resolveAbsolutePath(contentPath);
    std::error_code ec;
    if (!filePath.empty() && std::filesystem::exists(filePath, ec))
        return false; // the local copy serves
    loadAssetAsync(it->second, nullptr);
    return true;
}

void ContentManager::startRemoteFetch(KE::UUID id, const RemoteAssetEntry& entry, LoadCallback onLoaded)
{
    const std::string key = KE::AsyncLoad::uuidCoalesceKey(KE::AsyncLoad::kRemoteKeyPrefix, id);
    if (joinInFlight(key, LoadRequester::from(KE::AsyncLoadOptions{}), onLoaded))
        return;
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        inFlight.insert(key);
    }
    // Copied first: the fetch may change the registry before it returns.
    const RemoteFetch fetch = entry.fetch;
    const std::string path = entry.path;
    std::function<void(bool)> completion =
        KE::AsyncLoad::makeRemoteCompletion(remoteReadySink, id, path, key, std::move(onLoaded));
    if (!fetch) {
        completion(false);
        return;
    }
    try {
        fetch(std::move(completion));
    } catch (const std::exception& e) {
        KE_LOG(Asset, Error, "Fetching remote asset '%s' threw: %s — the load failed", path.c_str(),
               e.what());
    } catch (...) {
        KE_LOG(Asset, Error, "Fetching remote asset '%s' threw a non-std exception — the load failed",
               path.c_str());
    }
}

void ContentManager::prefetchRemoteReferences(KE::UUID id)
{
    if (remoteEntries.empty())
        return;
    std::vector<std::string> paths;
    std::vector<KE::UUID> ids;
    auto addMesh = [&](const std::string& materialPath, KE::UUID materialId,
                       const std::vector<KE::MeshSection>& sections) {
        paths.push_back(materialPath);
        for (const KE::MeshSection& s : sections)
            paths.push_back(s.materialPath);
        ids.push_back(materialId);
        for (const KE::MeshSection& s : sections)
            ids.push_back(s.materialId);
    };
    switch (assetType(id)) {
    case KE::AssetType::StaticMesh:
        if (const StaticMeshAsset* mesh = getStaticMesh(id))
            addMesh(mesh->materialPath, mesh->materialUuid, mesh->sections);
        break;
    case KE::AssetType::SkeletalMesh:
        if (const SkeletalMeshAsset* mesh = getSkeletalMesh(id))
            addMesh(mesh->materialPath, mesh->materialUuid, mesh->sections);
        break;
    case KE::AssetType::Material:
        if (const MaterialAsset* m = getMaterial(id)) {
            paths.push_back(m->linkedPath);
            paths.push_back(m->parentPath);
            paths.insert(paths.end(), m->texturePaths.begin(), m->texturePaths.end());
            paths.insert(paths.end(), m->textureSlotPaths.begin(), m->textureSlotPaths.end());
            KE::MaterialGraph graph;
            if (!m->graphJson.empty() && KE::materialGraphFromJson(m->graphJson, graph))
                for (const KE::MatGraphNode& node : graph.nodes)
                    if (node.type == kFunctionNode)
                        paths.push_back(node.payload);
            ids.push_back(m->linkedUuid);
            ids.insert(ids.end(), m->textureUuids.begin(), m->textureUuids.end());
            ids.insert(ids.end(), m->textureSlotUuids.begin(), m->textureSlotUuids.end());
        }
        break;
    default:
        break;
    }
    // The record may move while requests run: everything was copied above.
    for (const std::string& path : paths)
        if (!path.empty())
            requestRemotePath(path);
    for (const KE::UUID& ref : ids)
        if (!ref.isNull() && remoteEntries.contains(ref) && !isLoaded(ref))
            loadAssetAsync(ref, nullptr);
}

bool ContentManager::ensureResident(KE::UUID id)
{
    if (isLoaded(id))
        return true;
    if (auto packed = pakIndexById.find(id); packed != pakIndexById.end()) {
        if (packed->second >= mountedPaks.size())
            return false;
        const MountedPak& pak = mountedPaks[packed->second];
        if (!pak.reader)
            return false;
        const std::vector<uint8_t> bytes = pak.reader->readEntry(id, pak.hasKey ? pak.key.data() : nullptr);
        return !bytes.empty() && !loadAssetFromMemory(bytes).isNull();
    }
    if (auto disk = diskPathById.find(id); disk != diskPathById.end()) {
        const std::string path = disk->second;
        loadAsset(path);
        return isLoaded(id);
    }
    if (remoteEntries.contains(id))
        loadAssetAsync(id, nullptr);
    return false;
}

const MaterialAsset* ContentManager::resolveMaterialRef(KE::UUID id, const std::string& contentPath)
{
    if (!id.isNull()) {
        ensureResident(id);
        return getMaterial(id);
    }
    if (contentPath.empty())
        return nullptr;
    return getMaterial(loadAsset(contentPath));
}

const TextureAsset* ContentManager::resolveTextureRef(KE::UUID id, const std::string& contentPath)
{
    if (!id.isNull()) {
        ensureResident(id);
        return getTexture(id);
    }
    if (contentPath.empty())
        return nullptr;
    const TextureAsset* texture = getTexture(loadAsset(contentPath));
    if (texture && texture->layerCount != 0)
        recordLandscapeDepth(contentPath, texture->layerCount);
    return texture;
}

size_t ContentManager::streamMountedAssets(const std::unordered_set<KE::UUID>& excluded)
{
    const std::array<KE::UUID, 5> reserved = {
        sceneUuidForPath("__asset_index__"),   sceneUuidForPath("__asset_types__"),
        sceneUuidForPath("__scene_index__"),   sceneUuidForPath("__type_index__"),
        sceneUuidForPath("__game_instance__"),
    };
    std::vector<KE::UUID> ids;
    ids.reserve(pakIndexById.size());
    for (const auto& [id, position] : pakIndexById)
        if (!isLoaded(id) && !excluded.contains(id) &&
            std::find(reserved.begin(), reserved.end(), id) == reserved.end())
            ids.push_back(id);
    // Requested after the walk: a request may change the maps.
    for (const KE::UUID& id : ids)
        loadAssetAsync(id, nullptr);
    return ids.size();
}

std::function<std::vector<uint8_t>()> ContentManager::detachedMountedEntryReader(KE::UUID id) const
{
    auto packed = pakIndexById.find(id);
    if (packed == pakIndexById.end() || packed->second >= mountedPaks.size())
        return {};
    return makeDetachedPakEntryReader(mountedPaks[packed->second], id);
}
