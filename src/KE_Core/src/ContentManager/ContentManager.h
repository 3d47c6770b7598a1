#pragma once
// ContentManager — the registry of the assets an application holds in memory.
// Every record (loaded from a .kasset file, read from a mounted archive, built
// in as a default or built at run time) lives in the typed store of its record
// type and is addressed by its KE::UUID.
//
// No lock guards the stores and indexes: they change on the main thread only.
// Other threads may call the const getters while the main thread leaves the
// manager alone. Keep ids across frames, never record pointers: a pointer from
// a getter stays valid only until the next insert into, removal from or
// clearing of the same store.
//
// Other names for members: the disk index (diskIndex) is `diskPathById`, the
// packed ids (packedIds) `pakIndexById`, the packed path index
// (packedPathIndex) `pakIdByPath` and its reverse (packedIdPaths)
// `pakPathById`, the engine root (engineRoot) `engineContentRoot`, the content
// revision (contentRevision) `fileGeneration`, and a mounted archive's pakPath
// is its `path`.

#include "AnimationFormats/SequenceAsset.h"
#include "ContentManager/AnimationAssets.h"
#include "ContentManager/AssetTypes.h"
#include "ContentManager/AsyncLoadTypes.h"
#include "ContentManager/AudioAsset.h"
#include "ContentManager/DocumentAssets.h"
#include "ContentManager/FontAsset.h"
#include "ContentManager/KAssetFormat.h"
#include "ContentManager/MaterialAssets.h"
#include "ContentManager/MeshAssets.h"
#include "ContentManager/ParticleGraphAsset.h"
#include "ContentManager/SlotMap.h"
#include "ContentManager/TextureAsset.h"
#include "Platform/UUID.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class KpakReader;
namespace KAsset {
class Reader;
}

class ContentManager {
public:
    // One listed asset file (assetFiles, sceneFiles).
    struct AssetFileEntry {
        std::string name;  // the file's stem
        std::string path;  // its content path
        uint64_t size = 0; // bytes; 0 when unknown and in the scene list
    };
    using AssetFileList = std::vector<AssetFileEntry>;

    // A cache of file lists, valid for one file generation and root pair.
    struct FileIndex {
        uint64_t generation = 0;
        std::string contentRoot;
        std::string engineContentRoot;
        std::unordered_map<uint16_t, std::shared_ptr<const AssetFileList>> listsByType;
        std::shared_ptr<const AssetFileList> list;
    };

    // One mounted content archive. Destroying it closes its reader.
    struct MountedPak {
        std::unique_ptr<KpakReader> reader;
        std::string path; // as mountPak received it
        std::array<uint8_t, 32> key{};
        bool hasKey = false;

        MountedPak();
        MountedPak(MountedPak&&) noexcept;
        MountedPak& operator=(MountedPak&&) noexcept;
        ~MountedPak();
    };

    struct MountedPakId {
        std::string path;
        uint64_t tocHash = 0; // 0 for an entry without a reader
    };

    // Asynchronous loading shares these records with its jobs.
    using LoadInterest = KE::AsyncLoad::LoadInterest;
    using AsyncResult = KE::AsyncLoad::AsyncResult;
    using AsyncProgress = KE::AsyncLoad::AsyncProgress;
    using AsyncSink = KE::AsyncLoad::AsyncSink;
    using RemoteAssetEntry = KE::AsyncLoad::RemoteAssetEntry;
    using PendingRemoteReady = KE::AsyncLoad::PendingRemoteReady;
    using RemoteReadySink = KE::AsyncLoad::RemoteReadySink;

    // Both constructors end with the 18 built-in assets registered; neither
    // scans the content root.
    ContentManager();
    explicit ContentManager(std::string contentRoot);
    ~ContentManager();
    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

    // --- typed stores ---
    // get*: the loaded record of that type with this id, or null. Mutable
    // getters allow edits in place (the manager is not told). register* stores a
    // record built at run time (a null id gets a fresh one; `type` is set) and
    // returns its id. replace* swaps a loaded record's content under its id,
    // keeping its id, type, name and path.
    const StaticMeshAsset* getStaticMesh(KE::UUID id) const;
    StaticMeshAsset* getStaticMeshMutable(KE::UUID id);
    KE::UUID registerStaticMesh(StaticMeshAsset asset); // generates missing texture coordinates first
    bool replaceStaticMesh(KE::UUID id, StaticMeshAsset asset);

    const SkeletalMeshAsset* getSkeletalMesh(KE::UUID id) const;
    SkeletalMeshAsset* getSkeletalMeshMutable(KE::UUID id);
    KE::UUID registerSkeletalMesh(SkeletalMeshAsset asset);

    const TextureAsset* getTexture(KE::UUID id) const;
    KE::UUID registerTexture(TextureAsset asset);
    bool replaceTexture(KE::UUID id, TextureAsset asset);

    const MaterialAsset* getMaterial(KE::UUID id) const;
    MaterialAsset* getMaterialMutable(KE::UUID id);
    KE::UUID registerMaterial(MaterialAsset asset);
    bool replaceMaterial(KE::UUID id, MaterialAsset asset);

    const ScriptAsset* getScript(KE::UUID id) const;
    KE::UUID registerScript(ScriptAsset asset);

    const MaterialFunctionAsset* getMaterialFunction(KE::UUID id) const;
    MaterialFunctionAsset* getMaterialFunctionMutable(KE::UUID id);
    KE::UUID registerMaterialFunction(MaterialFunctionAsset asset);

    const UIWidgetAsset* getWidget(KE::UUID id) const;
    UIWidgetAsset* getWidgetMutable(KE::UUID id);
    KE::UUID registerWidget(UIWidgetAsset asset);

    const KestrixCodeClassAsset* getKestrixCodeClass(KE::UUID id) const;
    KestrixCodeClassAsset* getKestrixCodeClassMutable(KE::UUID id);
    KE::UUID registerKestrixCodeClass(KestrixCodeClassAsset asset);

    const InputActionAsset* getInputAction(KE::UUID id) const;
    InputActionAsset* getInputActionMutable(KE::UUID id);
    KE::UUID registerInputAction(InputActionAsset asset);

    const InputMappingContextAsset* getInputMappingContext(KE::UUID id) const;
    InputMappingContextAsset* getInputMappingContextMutable(KE::UUID id);
    KE::UUID registerInputMappingContext(InputMappingContextAsset asset);

    const ParticleGraphAsset* getParticleGraph(KE::UUID id) const;
    ParticleGraphAsset* getParticleGraphMutable(KE::UUID id);
    KE::UUID registerParticleGraph(ParticleGraphAsset asset);

    const AnimatorStateMachineAsset* getAnimatorStateMachine(KE::UUID id) const;
    AnimatorStateMachineAsset* getAnimatorStateMachineMutable(KE::UUID id);
    KE::UUID registerAnimatorStateMachine(AnimatorStateMachineAsset asset);

    const AudioAsset* getAudio(KE::UUID id) const;
    AudioAsset* getAudioMutable(KE::UUID id);
    KE::UUID registerAudio(AudioAsset asset);

    const FontAsset* getFont(KE::UUID id) const;
    const ShaderAsset* getShader(KE::UUID id) const;

    const PrefabAsset* getPrefab(KE::UUID id) const;
    KE::UUID registerPrefab(PrefabAsset asset);
    bool replacePrefab(KE::UUID id, PrefabAsset asset);

    const AnimationClipAsset* getAnimationClip(KE::UUID id) const;
    AnimationClipAsset* getAnimationClipMutable(KE::UUID id);
    KE::UUID registerAnimationClip(AnimationClipAsset asset);

    const PropertyAnimClipAsset* getPropertyAnimClip(KE::UUID id) const;
    PropertyAnimClipAsset* getPropertyAnimClipMutable(KE::UUID id);
    KE::UUID registerPropertyAnimClip(PropertyAnimClipAsset asset);

    const StructTypeAsset* getStructType(KE::UUID id) const;
    StructTypeAsset* getStructTypeMutable(KE::UUID id);
    KE::UUID registerStructType(StructTypeAsset asset);

    const EnumTypeAsset* getEnumType(KE::UUID id) const;
    EnumTypeAsset* getEnumTypeMutable(KE::UUID id);
    KE::UUID registerEnumType(EnumTypeAsset asset);

    const SaveGameTemplateAsset* getSaveGameTemplate(KE::UUID id) const;
    SaveGameTemplateAsset* getSaveGameTemplateMutable(KE::UUID id);
    KE::UUID registerSaveGameTemplate(SaveGameTemplateAsset asset);

    const ThemeAsset* getTheme(KE::UUID id) const;
    ThemeAsset* getThemeMutable(KE::UUID id);
    KE::UUID registerTheme(ThemeAsset asset);

    const BoneMaskAsset* getBoneMask(KE::UUID id) const;
    BoneMaskAsset* getBoneMaskMutable(KE::UUID id);
    KE::UUID registerBoneMask(BoneMaskAsset asset);

    const BlendSpaceAsset* getBlendSpace(KE::UUID id) const;
    BlendSpaceAsset* getBlendSpaceMutable(KE::UUID id);
    KE::UUID registerBlendSpace(BlendSpaceAsset asset);

    const SequenceAsset* getSequence(KE::UUID id) const;
    SequenceAsset* getSequenceMutable(KE::UUID id);
    KE::UUID registerSequence(SequenceAsset asset);

    // A material parameter by exact name: set writes min(count, 4) components
    // (growing paramValues with zeros to cover the parameter); get writes all 4
    // (0 past the end of paramValues). False for an unknown material or name.
    bool setMaterialParam(KE::UUID id, const std::string& name, const float* values, int32_t count);
    bool getMaterialParam(KE::UUID id, const std::string& name, float* out4) const;

    // --- pinning, unloading, enumeration ---
    // A pinned id cannot be unloaded. Pins count, and do not depend on loading.
    void pinAsset(KE::UUID id);
    void unpinAsset(KE::UUID id);
    bool isPinned(KE::UUID id) const;
    // Drops a loaded, unpinned asset from its store and indexes; an archive or
    // file that holds it can load it again. Deletes no file.
    bool unloadAsset(KE::UUID id);
    KE::UUID idForPath(const std::string& contentPath) const;     // the null id when none
    std::vector<KE::UUID> enumerateIds() const;                   // every loaded id
    std::vector<KE::UUID> enumerateIds(KE::AssetType type) const; // loaded or packed
    // Every asset of the type, known or found under the content root, each made
    // resident where possible; known ids first.
    std::vector<KE::UUID> discoverAssets(KE::AssetType type);

    // --- content roots, scanning and file lists ---
    // A different root replaces the old one, and forgets the old project's
    // content when there was one. Neither scans nor loads.
    void setContentRoot(std::string root);
    const std::string& getContentRoot() const { return contentRoot; }
    // Empties everything that belongs to a project and registers the built-in
    // assets again.
    void forgetProjectContent();
    // Rebuilds diskPathById from the project, engine and engine-cache folders
    // (later folders win); returns its size.
    uint64_t scanContentDirectory();
    void scanDirInto(const std::string& folder, const std::string& prefix);
    // The .kasset files of a type in the project and engine folders; cached
    // per file generation, shared and never changed once handed out.
    std::shared_ptr<const AssetFileList> assetFiles(KE::AssetType type) const;
    // The project's .kescene files, paths relative to the project folder, sorted.
    std::shared_ptr<const AssetFileList> sceneFiles() const;

    // --- archives ---
    // Mounting records which archive serves each id and reads the archive's
    // path and type indexes; the archive mounted last wins. `key` points to 32
    // bytes or is null.
    bool mountPak(const std::string& path, const uint8_t* key);
    // Mounts every "*.kpak" directly in the folder, by file name, without key.
    uint64_t mountPakOverlays(const std::filesystem::path& folder);
    std::vector<MountedPakId> mountedPakIds() const;
    // Loads every entry whose id is not loaded yet, without mounting.
    bool loadPak(const std::string& path, const uint8_t* key);
    // The decoded bytes of a mounted entry; empty when not packed or unreadable.
    std::vector<uint8_t> readMountedEntry(KE::UUID id) const;

    // --- content paths ---
    // Content paths are relative to the content root, "Engine/..." for engine
    // defaults (a project override copy below "<root>/Engine/" wins), or
    // "mem://", "pak://", "remote://" forms that name no file. A path that is
    // absolute or climbs out with ".." resolves to the empty string.
    std::string resolveAbsolutePath(const std::string& contentPath) const;
    // The content path of a file, "Engine/..." for engine files; empty outside
    // every root.
    std::string toContentRelativePath(const std::string& filePath) const;
    // Where a save of the content path goes: engine defaults into the project's
    // override folder unless engine content is editable.
    std::string resolveSavePath(const std::string& contentPath) const;
    bool isEngineDefaultPath(const std::string& filePath) const;
    bool isEngineOverridePath(const std::string& filePath) const;
    // KE_ENGINE_CONTENT_EDITABLE is a non-zero number.
    static bool isEngineContentDevMode();

    // --- loading ---
    // The id of the asset at the content path, loading it first; the null id
    // (with the reason in the log) on failure.
    KE::UUID loadAsset(const std::string& contentPath);
    // Parses and registers a container image held in memory; null on failure.
    KE::UUID loadAssetFromMemory(KAsset::ByteView bytes);
    // Builds the record of an opened container and registers it under
    // `contentPath`; `filePath` (empty for data without a file) feeds the file
    // time index. Null when nothing was registered.
    KE::UUID parseAndRegisterAsset(const std::string& contentPath, const std::string& filePath,
                                   const KAsset::Reader& reader);
    // The asset type in a file's header without loading the asset; None when
    // the file cannot be read as a container.
    KE::AssetType sniffAssetTypeFromFile(const std::filesystem::path& path) const;
    bool isLoaded(KE::UUID id) const;
    bool isLoaded(const std::string& contentPath) const;
    KE::AssetType assetType(KE::UUID id) const; // None when unknown
    // Forgets that a file holds the id (after it was deleted or moved).
    bool forgetDiskAsset(KE::UUID id);

    // --- hot reload and reference retargeting ---
    // One move handed to on-disk retargeting: content paths as references store them.
    struct MoveSpec {
        std::string from;
        std::string to;
        bool isFolder = false; // paths inside the folder move with it
    };

    // One pass over the files loaded assets came from: each file whose write
    // time changed is read and parsed first, and only a complete, readable
    // file replaces the loaded record (same id, new record). A file caught
    // while being written keeps the loaded copy and is looked at again on the
    // next pass; a whole file that does not parse, and a pinned asset, keep
    // the loaded copy until the file changes again. Returns the ids reloaded,
    // in order.
    std::vector<KE::UUID> pollHotReload();
    // Moves the manager's own bookkeeping (path indexes, disk paths, record
    // paths) from the old path to the new one; references inside loaded
    // records follow when the records are loaded again.
    void retargetAssetReferencesInMemory(const std::string& oldPath, const std::string& newPath,
                                         bool isFolder);
    // Rewrites the references in the .kasset files below the content root and
    // in the project file beside it, each file replaced atomically; returns
    // how many files were rewritten. Touches files only, so it may run on a
    // background thread while the content root stays put.
    uint64_t retargetAssetReferencesOnDisk(const std::vector<MoveSpec>& moves) const;
    uint64_t retargetAssetReferencesOnDisk(const std::string& oldPath, const std::string& newPath,
                                           bool isFolder) const;
    // Both of the above, in memory first; returns the on-disk count.
    uint64_t retargetAssetReferences(const std::string& oldPath, const std::string& newPath, bool isFolder);

    // --- saving ---
    // Writes a loaded asset to the file its content path maps to, atomically.
    // Refused while the project write gate is locked. A null id gets a fresh one.
    bool saveAsset(RuntimeAsset& asset);
    // Writes a copy to any file; no write gate, no registry change.
    bool writeAssetTo(RuntimeAsset& asset, const std::string& filePath);

    // --- asynchronous loading ---
    using LoadRequester = KE::AsyncLoad::LoadRequester;
    using LoadCallback = KE::AsyncLoad::LoadCallback;
    using RemoteFetch = std::function<void(std::function<void(bool)>)>;

    // Requests run on the main thread. The callback (may be empty) is called
    // exactly once, on the main thread, with the loaded id or with the null id
    // when the load failed or nobody wanted it any more: at once when the asset
    // is already loaded or unknown, otherwise inside pollAsyncResults. Requests
    // for an asset already in flight join that load and are answered with it.
    // Without options: priority Low, never withdrawn.
    void loadAssetAsync(const std::string& contentPath, LoadCallback onLoaded);
    void loadAssetAsync(const std::string& contentPath, LoadCallback onLoaded,
                        const KE::AsyncLoadOptions& options);
    void loadAssetAsync(KE::UUID id, LoadCallback onLoaded);
    void loadAssetAsync(KE::UUID id, LoadCallback onLoaded, const KE::AsyncLoadOptions& options);
    void loadPathAsync(const std::string& contentPath, LoadCallback onLoaded, const LoadRequester& requester);
    void loadUuidAsync(KE::UUID id, LoadCallback onLoaded, const LoadRequester& requester);

    // Applies, on the calling thread, the remote fetches that finished and at
    // most `maxCount` of the load results queued when the call began (SIZE_MAX:
    // no limit), stopping once `budgetMs` (0: no limit) has passed after at
    // least one was applied. Returns the ids registered by this call.
    std::vector<KE::UUID> pollAsyncResults(size_t maxCount, double budgetMs);
    std::vector<KE::UUID> pollAsyncResults(size_t maxCount) { return pollAsyncResults(maxCount, 0.0); }

    // Loads in flight, by load key (a content path, "pak://..." or "remote://...").
    bool isAsyncPending(const std::string& key) const;
    size_t asyncInFlightCount() const;
    std::vector<std::string> asyncInFlightPaths(size_t maxCount) const; // the smallest keys, sorted
    // Bytes read and total of a path load in flight; false when there is none.
    bool asyncProgress(const std::string& contentPath, uint64_t& done, uint64_t& total) const;

    // The pool the load jobs run on; null (the default) is globalPool().
    void setLoadJobPool(ThreadPool* pool) { loadJobPool = pool; }

    // Remote assets: known by id and path, fetched by `fetch` the first time
    // anything needs them. Ignored for an id that is loaded or has a file.
    void registerRemoteAsset(KE::UUID id, const std::string& contentPath, RemoteFetch fetch);
    // True when the path is a remote asset without a local file and its fetch
    // (or the load after it) was started.
    bool requestRemotePath(const std::string& contentPath);
    // Starts fetching the remote assets a freshly registered asset refers to.
    void prefetchRemoteReferences(KE::UUID id);

    // Residency: true when the asset is loaded on return. Archive entries and
    // known files load at once; a remote asset starts fetching (false).
    bool ensureResident(KE::UUID id);
    // By id (made resident first), or by content path when the id is null.
    const MaterialAsset* resolveMaterialRef(KE::UUID id, const std::string& contentPath);
    const TextureAsset* resolveTextureRef(KE::UUID id, const std::string& contentPath);
    // Starts loading every packed asset that is not loaded, not excluded and
    // not a reserved index entry; returns how many loads it started.
    size_t streamMountedAssets(const std::unordered_set<KE::UUID>& excluded);
    // A self-contained reader of one mounted entry for any thread; empty when
    // no mounted archive with an open reader holds the id.
    std::function<std::vector<uint8_t>()> detachedMountedEntryReader(KE::UUID id) const;

    // Material instances and graph materials.
    void syncMaterialInstance(KE::UUID id);
    void syncMaterialInstancesOf(const std::string& parentPath); // direct instances only
    void regenerateMaterialFromGraph(KE::UUID id);
    // False when the graph calls a remote material function that is missing
    // (its fetch has then been started).
    bool graphFunctionsReady(const std::string& graphJson);

    // Statistics of asynchronous loading; the counters only grow.
    uint64_t asyncLoaded = 0;
    uint64_t asyncFailed = 0;
    uint64_t asyncDropped = 0;
    uint64_t asyncRelaunched = 0;
    double lastPollMs = 0.0;        // duration of the last pollAsyncResults
    uint64_t lastPollProcessed = 0; // results it took
    uint64_t lastPollBacklog = 0;   // results it left of those queued when it began
    // --- end asynchronous loading ---

    // --- members ---
    // Called after saveAsset wrote a file: (content path, file path).
    std::function<void(const std::string&, const std::string&)> onAssetSaved;

private:
    // --- asynchronous loading ---
    ThreadPool& loadPool();
    // Joins the requester to the load of `key` when it is in flight; the
    // callback then waits for that load. False when the key is not in flight.
    bool joinInFlight(const std::string& key, const LoadRequester& requester, LoadCallback& onLoaded);
    void launchPathLoad(const std::string& contentPath, const std::string& filePath, LoadCallback onLoaded,
                        const std::shared_ptr<LoadInterest>& interest);
    bool launchPakLoad(KE::UUID id, const std::string& key, const LoadCallback& onLoaded,
                       const std::shared_ptr<LoadInterest>& interest);
    void startRemoteFetch(KE::UUID id, const RemoteAssetEntry& entry, LoadCallback onLoaded);
    void expandFrontier(KE::UUID id, const LoadRequester& requester);
    void applyRemoteReady();
    void applyCancelledResult(AsyncResult& result, const std::shared_ptr<LoadInterest>& interest);
    void applyFinishedResult(AsyncResult& result, const std::shared_ptr<LoadInterest>& interest,
                             std::vector<KE::UUID>& registered);
    // Ends a load key: calls the starter's callback, then those of the
    // requests that joined, each with `id`.
    void finishRequests(const std::string& key, LoadCallback first, KE::UUID id);

    mutable std::mutex asyncMutex; // guards inFlight and progress
    std::unordered_set<std::string> inFlight;
    std::unordered_map<std::string, std::shared_ptr<LoadInterest>> interests;
    std::unordered_map<std::string, std::shared_ptr<AsyncProgress>> progress;
    std::unordered_map<std::string, std::vector<LoadCallback>> joinedCallbacks; // by load key
    std::shared_ptr<AsyncSink> asyncSink = std::make_shared<AsyncSink>();
    std::unordered_map<KE::UUID, RemoteAssetEntry> remoteEntries;
    std::unordered_map<std::string, KE::UUID> remotePaths;
    std::unordered_set<std::string> fetchedRemotePaths;
    std::shared_ptr<RemoteReadySink> remoteReadySink = std::make_shared<RemoteReadySink>();
    ThreadPool* loadJobPool = nullptr;
    // --- end asynchronous loading ---

public:
    std::string contentRoot;       // the project's content folder
    std::string engineContentRoot; // the engine's own content; empty switches engine paths off

    // The 26 stores, in this order.
    SlotMap<StaticMeshAsset> staticMeshes;
    SlotMap<SkeletalMeshAsset> skeletalMeshes;
    SlotMap<TextureAsset> textures;
    SlotMap<MaterialAsset> materials;
    SlotMap<SceneAsset> scenes;
    SlotMap<ScriptAsset> scripts;
    SlotMap<MaterialFunctionAsset> materialFunctions;
    SlotMap<UIWidgetAsset> widgets;
    SlotMap<KestrixCodeClassAsset> kestrixCodeClasses;
    SlotMap<InputActionAsset> inputActions;
    SlotMap<InputMappingContextAsset> inputMappingContexts;
    SlotMap<ParticleGraphAsset> particleGraphs;
    SlotMap<AnimatorStateMachineAsset> animatorStateMachines;
    SlotMap<AudioAsset> audios;
    SlotMap<FontAsset> fonts;
    SlotMap<ShaderAsset> shaders;
    SlotMap<PrefabAsset> prefabs;
    SlotMap<AnimationClipAsset> animationClips;
    SlotMap<PropertyAnimClipAsset> propertyAnimClips;
    SlotMap<StructTypeAsset> structTypes;
    SlotMap<EnumTypeAsset> enumTypes;
    SlotMap<SaveGameTemplateAsset> saveGameTemplates;
    SlotMap<ThemeAsset> themes;
    SlotMap<BoneMaskAsset> boneMasks;
    SlotMap<BlendSpaceAsset> blendSpaces;
    SlotMap<SequenceAsset> sequences;

    std::vector<MountedPak> mountedPaks; // mount order; positions are pakIndexById values

    // Indexes. Path keys are exact, case-sensitive texts.
    std::unordered_map<KE::UUID, SlotHandle> handleById;  // exactly the loaded ids
    std::unordered_map<KE::UUID, KE::AssetType> typeById; // loaded, registered or packed
    std::unordered_map<std::string, KE::UUID> idByPath;
    std::unordered_map<std::string, std::filesystem::file_time_type> writeTimeByPath;
    std::unordered_map<KE::UUID, size_t> pakIndexById; // position in mountedPaks
    std::unordered_map<KE::UUID, std::string> diskPathById;
    std::unordered_map<KE::UUID, int32_t> pinCounts;
    std::unordered_map<std::string, KE::UUID> pakIdByPath; // mounted archives' asset index
    std::unordered_map<KE::UUID, std::string> pakPathById;

    // Advanced by every scan, every save, and by the editor after it refreshed
    // its folder trees; the file lists are cached per generation.
    uint64_t fileGeneration = 0;
    mutable FileIndex assetFileIndex;
    mutable FileIndex sceneFileIndex;

private:
    // Registers the 18 built-in assets; the stores hold none of them.
    void initDefaultAssets();

    // The record of this id in this store, or null: the handle must be live and
    // the record must carry the id (handleById is shared by all stores).
    template <class T>
    const T* findIn(const SlotMap<T>& store, KE::UUID id) const
    {
        auto it = handleById.find(id);
        if (it == handleById.end())
            return nullptr;
        const T* record = store.resolve(it->second);
        return record && record->uuid == id ? record : nullptr;
    }
    template <class T>
    T* findIn(SlotMap<T>& store, KE::UUID id)
    {
        return const_cast<T*>(std::as_const(*this).findIn(std::as_const(store), id));
    }

    // Removes the record `id` names from whichever store holds it, together
    // with its handle, and gives the record's path; nothing when no store
    // holds it. The path and type indexes are the caller's.
    std::optional<std::string> removeRecord(KE::UUID id);

    template <class T>
    KE::UUID registerRuntimeAsset(SlotMap<T>& store, T asset, KE::AssetType type)
    {
        if (asset.uuid.isNull())
            asset.uuid = KE::UUID::generate();
        asset.type = type;
        const KE::UUID id = asset.uuid;
        std::string path = asset.path;
        // The id's earlier record (of any type) goes, so that unloading the id
        // leaves nothing behind; so does a path that no longer names it.
        if (const std::optional<std::string> oldPath = removeRecord(id); oldPath && *oldPath != path) {
            const auto it = idByPath.find(*oldPath);
            if (it != idByPath.end() && it->second == id) {
                writeTimeByPath.erase(it->first);
                idByPath.erase(it);
            }
        }
        const SlotHandle handle = store.insert(std::move(asset));
        handleById[id] = handle;
        typeById[id] = type;
        if (!path.empty())
            idByPath[std::move(path)] = id;
        return id;
    }

    template <class T>
    bool replaceRuntimeAsset(SlotMap<T>& store, KE::UUID id, T asset)
    {
        T* stored = findIn(store, id);
        if (!stored)
            return false;
        asset.uuid = id;
        asset.type = stored->type;
        asset.name = stored->name;
        asset.path = stored->path;
        *stored = std::move(asset);
        return true;
    }

    // Calls fn(store) for each of the 26 stores in declaration order, stopping
    // early when fn returns true; returns whether it stopped.
    template <class Fn>
    bool forEachStore(Fn&& fn)
    {
        return fn(staticMeshes) || fn(skeletalMeshes) || fn(textures) || fn(materials) || fn(scenes) ||
               fn(scripts) || fn(materialFunctions) || fn(widgets) || fn(kestrixCodeClasses) ||
               fn(inputActions) || fn(inputMappingContexts) || fn(particleGraphs) ||
               fn(animatorStateMachines) || fn(audios) || fn(fonts) || fn(shaders) || fn(prefabs) ||
               fn(animationClips) || fn(propertyAnimClips) || fn(structTypes) || fn(enumTypes) ||
               fn(saveGameTemplates) || fn(themes) || fn(boneMasks) || fn(blendSpaces) || fn(sequences);
    }
};

// A pinned reference to one loaded record: while it holds a pin the asset
// cannot be unloaded. Its user fills it: ensureResident(id), resolve the record
// with the type's getter, then set `id`, `asset`, and `manager` and pin the id
// only when the record resolved. The record pointer follows the stores'
// address rule (a later insert into or removal from the same store may move
// it).
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(const AssetRef&) = delete;
    AssetRef& operator=(const AssetRef&) = delete;
    ~AssetRef()
    {
        if (manager)
            manager->unpinAsset(id);
        manager = nullptr;
        asset = nullptr;
    }

    ContentManager* manager = nullptr; // null while the reference holds nothing
    KE::UUID id;
    const T* asset = nullptr;
};

namespace KE {

// Saves the asset as <root>/<its content path>: refused while the project
// write gate is locked; a null id gets a fresh one. Touches no manager.
bool saveAssetFile(RuntimeAsset& asset, const std::string& root);

} // namespace KE
