#pragma once
// The scene document: building it from a world, the record helpers that the
// whole-scene, additive, payload and prefab code share, and the staged
// reading of entity records.
//
// Reading is done in two steps so that a damaged document never leaves a
// half-built world: stageRecords checks and decodes every record (keys,
// names, references, components) into a private staging registry, throwing
// nlohmann::json::exception on a value of the wrong type while the world is
// still untouched; the caller then creates its entities and moves each
// record's components over with commitComponents, which cannot fail.
//
// Large documents are staged on the job pool, in slices of records that each
// have a staging registry of their own; the component readers must therefore
// be pure functions of their JSON value. The outcome, failures included, is
// that of staging the records one after another; only the once-per-process
// warnings about unknown component keys may also come from a skipped repeat
// or from records behind a damaged one.

#include "Platform/UUID.h"

#include <nlohmann/json.hpp>

#include <entt/entt.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KestrixWorld;
struct ComponentCodec;

using SceneKeyMap = std::unordered_map<KE::UUID, entt::entity>;

// --- Record helpers ---

// The record key: "uuid" as [hi, lo] (another form gives zero), else {0, "id"}.
KE::UUID entityKeyOf(const nlohmann::json& record);
// An entity reference: an unsigned number other than 4294967295 gives {0, n},
// a non-zero [hi, lo] gives that id; anything else is no reference (false).
bool entityRefOf(const nlohmann::json& value, KE::UUID& out);
// The entity's id; an entity without one first gets a fresh stored id.
KE::UUID entityUuid(entt::registry& reg, entt::entity e);
// The record's "components" object, or a shared empty object.
const nlohmann::json& componentsOf(const nlohmann::json& record);
// The built-in Sun and Moon, generated terrain chunks and water surfaces.
bool isEngineGenerated(const entt::registry& reg, entt::entity e);
// Appends the entity and its descendants, depth first in child order, each
// once even when a damaged hierarchy loops (walkSubtree); engine-generated
// entities are skipped with their subtrees.
void collectSubtree(const entt::registry& reg, entt::entity e, std::vector<entt::entity>& out);
// The number of elements of the document's "entities" array (0 when none).
size_t sceneEntityCount(const nlohmann::json& document);

// --- Building ---

// The scene document of the world. Gives entities without an id a stored one.
nlohmann::json buildSceneJson(KestrixWorld& world);
// The subtree payload document of an entity: the entity first, then its
// descendants depth first, each record with its position as "id".
nlohmann::json buildSubtreeJson(KestrixWorld& world, entt::entity root);

// --- Staged reading ---

struct StagedRecord {
    KE::UUID key;                     // entityKeyOf
    bool hasUuid = false;             // the record has a "uuid" key
    bool hasParent = false;           // "parent" holds a reference
    bool locked = false;              // "locked" is true
    bool duplicate = false;           // an earlier record has the same key: not built
    bool hasChildren = false;         // "children" is an array
    std::string name = "Entity";      // "name"
    std::vector<KE::UUID> children;   // the references of "children", in order
    entt::entity staged = entt::null; // the record's components in its staging registry
    uint32_t slice = 0;               // that registry: 0 the scene's own, i its slices[i - 1]
};

// The staging registry of one slice of records staged on a pool worker.
struct StagingSlice {
    entt::registry registry;
    std::vector<const ComponentCodec*> present; // codecs with a storage here, in table order
};

struct StagedScene {
    entt::registry staging;                     // holds the decoded components
    std::vector<StagedRecord> records;          // one per element of "entities"
    std::vector<const ComponentCodec*> present; // codecs with a staging storage, in table order
    std::vector<std::unique_ptr<StagingSlice>> slices;
};

// What happens to a record whose key an earlier record already has.
enum class RepeatedKeys {
    Skip, // marked `duplicate`, its components not staged, and logged as the damaged-file ERROR
    Build // staged like any other record (additive loads build every record)
};

// Checks and decodes the elements of an "entities" array (a non-array gives
// no records). Throws nlohmann::json::exception for a record that is not an
// object or holds a value of the wrong type.
void stageRecords(const nlohmann::json& entities, StagedScene& out,
                  RepeatedKeys repeated = RepeatedKeys::Skip);
// Stages one components object on a new staging entity (throws like
// applyComponents) and returns that entity.
entt::entity stageComponents(StagedScene& scene, const nlohmann::json& components);
// Moves the staged components of one record onto an entity, in table order
// (construct or update signals as for a direct read).
void commitComponents(StagedScene& scene, const StagedRecord& record, entt::registry& reg, entt::entity e);
// Decodes a single-entity component payload (a CBOR object) aside into
// `scene`/`record`, keeping the parsed object in `object`; false when the
// payload is empty, not an object, or holds a wrongly typed value (logged).
bool stageComponentPayload(const std::vector<uint8_t>& payload, nlohmann::json& object, StagedScene& scene,
                           StagedRecord& record);

// Gives the staged records' entities their parents and child lists from the
// "children" lists, keeping the hierarchy a tree: a child already placed by
// an earlier list, an entry naming the root or the parent itself, and an
// entry that would close a cycle are skipped; entities that no list names,
// and the ones cut out of a cycle, go to the end of `fallbackParent`'s
// children. `built` gives each record's entity (null for a skipped record).
void rebuildHierarchy(KestrixWorld& world, const StagedScene& scene, const std::vector<entt::entity>& built,
                      const SceneKeyMap& keys, entt::entity fallbackParent);

// Builds a whole scene document into the world: the first record without a
// parent takes over the world root. Throws nlohmann::json::exception before
// changing anything when the document is damaged.
void applySceneJson(KestrixWorld& world, const nlohmann::json& document);
