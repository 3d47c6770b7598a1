#pragma once
// SceneSerializer: turns a KestrixWorld into a scene document and back, as
// .kescene files (JSON text or CBOR of the same tree), as CBOR snapshots in
// memory, as subtree payloads (prefab content, copied entities) and as
// single-entity component payloads.
//
// The class has no data members: create one wherever it is needed. Every
// operation runs on the thread that owns the world. Loads never clear the
// world first; callers that replace a scene call KestrixWorld::clear before.
// A load either builds the whole document or, when the document is damaged
// (a value of the wrong type, an unreadable record), logs one ERROR line,
// returns false and leaves the world as it was.

#include <nlohmann/json_fwd.hpp>

#include "KestrixScene/Components/PrefabComponents.h"
#include "KestrixScene/ScenePrefabs.h"

#include <entt/entity.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ContentManager;
class KestrixWorld;

namespace KE {

// The file format of a scene: JSON text or CBOR of the same document.
enum class SerializeFormat : int { JSON = 0, Binary = 1 };

// Parses a scene document like the JSON library would, large inputs (at least
// twice `sliceBytes`) with their "entities" array in slices on the job pool.
// Never throws for invalid input: the result is then the discarded value.
// `sliceCount`, when given, receives the number of slices parsed (1 when the
// input was parsed whole).
nlohmann::json parseSceneText(const std::string& text, size_t sliceBytes, size_t* sliceCount = nullptr);
nlohmann::json parseSceneCbor(const std::vector<uint8_t>& bytes, size_t sliceBytes,
                              size_t* sliceCount = nullptr);

} // namespace KE

class SceneSerializer {
public:
    // The figures of the last successful whole-scene load from a file.
    struct LoadTiming {
        size_t entities = 0;  // entity records in the loaded document
        double parseMs = 0.0; // reading the file and parsing it
        double buildMs = 0.0; // building the document into the world
        bool binary = false;  // loaded as CBOR
        std::string file;     // the loaded path; empty before the first load
    };

    // Options of an additive load of a parsed document.
    struct AdditiveOptions {
        bool keepStoredIds = false;       // keep each record's stored id unless the world already has it
        uint64_t* freshIdCount = nullptr; // when set, increased by the records that got a fresh id
        entt::entity parentEntity = entt::null; // parent of the top-level entities; null = world root
    };

    // --- Scene files ---

    // Writes the world to a scene file in the given format. The document is
    // written to "<file>.tmp" and renamed over the file, so a failed save
    // leaves the previous file intact. Gives entities without an id one.
    bool save(KestrixWorld& world, const std::filesystem::path& file, KE::SerializeFormat format);
    bool saveJSON(KestrixWorld& world, const std::filesystem::path& file);
    bool saveBinary(KestrixWorld& world, const std::filesystem::path& file);

    // Builds a scene file into the world (cleared by the caller first).
    bool load(KestrixWorld& world, const std::filesystem::path& file, KE::SerializeFormat format);
    bool loadJSON(KestrixWorld& world, const std::filesystem::path& file);
    bool loadBinary(KestrixWorld& world, const std::filesystem::path& file);

    // A copy of the figures of the last successful loadJSON or loadBinary.
    static LoadTiming lastLoadTiming();

    // --- Memory snapshots and payloads (CBOR) ---

    // The whole scene document of the world; always true.
    bool saveToMemory(KestrixWorld& world, std::vector<uint8_t>& out);
    // Builds a snapshot into the world (cleared by the caller first).
    bool loadFromMemory(KestrixWorld& world, const std::vector<uint8_t>& bytes);
    // The entity and its descendants as a subtree payload; empty for an invalid entity.
    std::vector<uint8_t> serializeSubtree(KestrixWorld& world, entt::entity entity);
    // The entity's components and "__name"; empty for an invalid entity.
    std::vector<uint8_t> serializeEntityComponents(KestrixWorld& world, entt::entity entity);
    // Adds or replaces the components the payload names; "__name" renames.
    bool applyEntityComponents(KestrixWorld& world, entt::entity entity, const std::vector<uint8_t>& payload);

    // --- Additive loads ---

    // Adds a scene file's entities as new entities (clashing ids get fresh ones).
    bool loadAdditive(KestrixWorld& world, const std::filesystem::path& file, KE::SerializeFormat format,
                      std::vector<entt::entity>* created = nullptr);
    bool loadAdditiveFromMemory(KestrixWorld& world, const std::vector<uint8_t>& bytes,
                                std::vector<entt::entity>* created = nullptr);
    bool loadAdditiveFromJson(KestrixWorld& world, const nlohmann::json& document,
                              std::vector<entt::entity>* created = nullptr);
    bool loadAdditiveFromJson(KestrixWorld& world, const nlohmann::json& document,
                              std::vector<entt::entity>* created, const AdditiveOptions& options);
    // Cuts a parsed cell document into slices of at most maxEntities records
    // for one additive load each; a document it cannot cut comes back whole.
    static std::vector<nlohmann::json> sliceForAdditiveLoad(nlohmann::json&& document, uint64_t maxEntities);

    // --- Component edits by scene key ---

    // Makes the entity's keyed components match a component payload: the
    // components it names are read from it, every other keyed component is
    // removed (a terrain entity keeps its mesh); "__name" renames. False,
    // with nothing changed, for a dead entity or a payload that is not a
    // CBOR map or holds a value of the wrong type.
    bool replaceEntityComponents(KestrixWorld& world, entt::entity entity,
                                 const std::vector<uint8_t>& payload);
    // Removes the component of a scene key; false when the entity is dead,
    // the key unknown or the component absent.
    static bool removeComponentByKey(KestrixWorld& world, entt::entity entity, const std::string& key);
    // Puts the component of a scene key back to its defaults in place;
    // false for "prefab" and "inactive", a dead entity, an unknown key or
    // an absent component.
    static bool resetComponentByKey(KestrixWorld& world, entt::entity entity, const std::string& key);

    // --- Component clipboard text ---

    // {"kestrixComponent": key, "values": the component as stored}, indented
    // by two spaces; empty when the component cannot be copied.
    static std::string exportComponentText(const KestrixWorld& world, entt::entity entity,
                                           const std::string& key);
    // The component key the clipboard text carries; empty when it is not
    // component clipboard text.
    static std::string componentKeyOfText(const std::string& text);
    // Reads the text's component onto the entity (fields it lacks take their
    // defaults); false, with nothing changed, when the text is refused.
    static bool importComponentText(KestrixWorld& world, entt::entity entity, const std::string& text);

    // --- Prefab instances ---

    // The instance roots whose first binding for the entity's id names a
    // prefab record, in the order of the instance storage; empty for an
    // invalid entity or one without an id.
    std::vector<entt::entity> prefabInstancesBinding(KestrixWorld& world, entt::entity entity);

    using PrefabSyncReport = KE::PrefabSyncReport;
    using PrefabRecordIndex = KE::PrefabRecordIndex;
    using PrefabStructure = KE::PrefabStructure;

    // Creates the entities of a subtree payload under `parent` (null = the
    // world root) and returns the new root; null, with nothing created, when
    // the payload is unreadable, damaged or has no parentless record. With
    // `keepIds` every entity takes its record's id. `outBindings`, when
    // given, receives one {record, entity} pair per record with a "uuid".
    entt::entity instantiatePrefab(KestrixWorld& world, const std::vector<uint8_t>& payload,
                                   entt::entity parent, bool keepIds,
                                   std::vector<PrefabInstanceComponent::Binding>* outBindings = nullptr);
    // Brings one instance in step with a prefab payload, keeping its
    // overrides, its root transform, nested instances and its own additions
    // and removals. False when the root is no instance or the payload is
    // not a readable subtree; the report is added to.
    bool syncPrefabInstance(KestrixWorld& world, entt::entity root, const std::vector<uint8_t>& payload,
                            PrefabSyncReport* report = nullptr);
    // Synchronises every instance of the world with its prefab asset, each
    // payload fetched and decoded once; returns the instances synchronised.
    size_t syncPrefabInstances(KestrixWorld& world, ContentManager& content,
                               PrefabSyncReport* report = nullptr);

    // Records every difference of an instance entity from its prefab record
    // as an override; returns the number of entries added.
    size_t recordPrefabOverrides(KestrixWorld& world, entt::entity root, entt::entity edited,
                                 const std::vector<uint8_t>& payload);
    // Removes one override entry and resynchronises the instance.
    bool revertPrefabOverride(KestrixWorld& world, entt::entity root, const std::vector<uint8_t>& payload,
                              const PrefabInstanceComponent::Override& entry);

    // The records of a prefab payload.
    PrefabRecordIndex indexPrefabRecords(const std::vector<uint8_t>& payload);
    // The records removed and the entities added on one placement.
    PrefabStructure prefabStructureOf(KestrixWorld& world, entt::entity root, const PrefabRecordIndex& index);
    // Bindings whose entity is gone (no payload needed).
    size_t prefabRemovedHereCount(KestrixWorld& world, entt::entity root);
    // Entities added here, tops of branches only (no payload needed).
    size_t prefabAddedHereCount(KestrixWorld& world, entt::entity root);
    // Brings a removed record back with its removed branch.
    bool revertPrefabRemoval(KestrixWorld& world, entt::entity root, const std::vector<uint8_t>& payload,
                             const KE::UUID& record);
    // Destroys an entity added on the placement, with its subtree.
    bool revertPrefabAddition(KestrixWorld& world, entt::entity root, entt::entity added);

    // Writes the placement as the new payload of its prefab and binds every
    // entity of it to that payload's records, with no override left.
    bool pushPrefabInstance(KestrixWorld& world, entt::entity root, const std::vector<uint8_t>& oldPayload,
                            std::vector<uint8_t>& out);
    // Makes a subtree just written as a new prefab an instance of it.
    bool linkPrefabSource(KestrixWorld& world, entt::entity root, const KE::UUID& prefab,
                          const std::vector<uint8_t>& payload);

    // --- Shared encodings ---

    // True for the 46 component scene keys and "__name".
    static bool isKnownComponentKey(const std::string& key);
    // Standard Base64 with padding, no line breaks.
    static std::string encodeBase64(const uint8_t* data, size_t size);
    // Lenient: skips characters outside the alphabet and stops at the first "=".
    static std::vector<uint8_t> decodeBase64(const std::string& text);
};
