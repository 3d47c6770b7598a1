// Additive scene loads: every record of a document becomes a new entity of a
// world that already holds entities, from a file, from CBOR in memory or from
// a parsed document. The document's level script and streaming data are not
// read. A damaged document is refused before the world is touched.

#include "KestrixScene/SceneSerializer.h"

#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <string>
#include <utility>

using json = nlohmann::json;

namespace {

constexpr size_t kSliceBytes = 1048576;

// The entity the load's top-level entities go under: a live entity with a
// place in the hierarchy other than the world root, else the world root.
entt::entity settledParent(const KestrixWorld& world, entt::entity parent)
{
    const entt::registry& reg = world.registry;
    if (parent == entt::null || parent == world.root || !reg.valid(parent) ||
        !reg.all_of<HierarchyComponent>(parent))
        return world.root;
    return parent;
}

void applyAdditiveJson(KestrixWorld& world, const json& document, std::vector<entt::entity>* created,
                       const SceneSerializer::AdditiveOptions& options)
{
    if (!document.is_object())
        return;
    const auto entities = document.find("entities");
    if (entities == document.end())
        return;
    StagedScene scene;
    stageRecords(*entities, scene, RepeatedKeys::Build); // an additive load builds every record

    // From here on nothing throws.
    SceneKeyMap keys;
    keys.reserve(scene.records.size());
    std::vector<entt::entity> built(scene.records.size(), entt::null);
    size_t clashes = 0;
    std::string firstClash;
    for (size_t i = 0; i < scene.records.size(); ++i) {
        const StagedRecord& record = scene.records[i];
        // A stored id that is still free goes straight into the index; a clash gets a fresh id.
        bool keepId = false;
        if (options.keepStoredIds && record.hasUuid && !record.key.isNull()) {
            keepId = world.findByEntityId(record.key) == entt::null;
            if (!keepId && clashes++ == 0)
                firstClash = record.name;
        }
        const entt::entity e =
            keepId ? world.createEntity(record.name, record.key) : world.createEntity(record.name);
        keys[record.key] = e; // references to a repeated key reach its last record
        built[i] = e;
        if (created)
            created->push_back(e);
        commitComponents(scene, record, world.registry, e);
        if (record.locked)
            world.registry.emplace_or_replace<EditorLockComponent>(e);
    }
    if (clashes > 0) {
        KE_LOG(Serialize, Warning,
               "Additive load: %zu of %zu entities (the first is '%s') already had their stored id in the "
               "world and "
               "got fresh ones — a second copy of the same scene or cell file. What refers to them by id "
               "will not "
               "find them.",
               clashes, entities->size(), firstClash.c_str());
        if (options.freshIdCount)
            *options.freshIdCount += clashes;
    }
    // Records that no list of this document names are the top-level entities.
    rebuildHierarchy(world, scene, built, keys, settledParent(world, options.parentEntity));

    ++world.hierarchyRevision;
    world.purgeOrphanedGeneratedEntities();
    world.ensureEnvironmentLights();
    world.hierarchyDirty = true;
}

// Builds with default options; false (logged) when the document is damaged.
bool buildParsed(KestrixWorld& world, json& document, std::vector<entt::entity>* created, const char* source)
{
    bool built = true;
    try {
        applyAdditiveJson(world, document, created, SceneSerializer::AdditiveOptions{});
    } catch (const json::exception& e) {
        KE_LOG(Serialize, Error, "Additive scene load: %s is damaged: %s — nothing was added to the world.",
               source, e.what());
        built = false;
    }
    releaseOnWorker(document);
    return built;
}

// Reads and parses the file; the discarded value (logged) when that fails.
// The file's bytes or text are freed before returning.
json readAdditiveDocument(const std::filesystem::path& file, bool binary)
{
    const std::string path = file.string();
    if (binary) {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(file, bytes)) {
            KE_LOG(Serialize, Error, "Additive scene load: cannot open '%s'", path.c_str());
            return json(json::value_t::discarded);
        }
        json document = KE::parseSceneCbor(bytes, kSliceBytes);
        if (document.is_discarded())
            KE_LOG(Serialize, Error, "Additive scene load: '%s' is not valid CBOR (%zu bytes)", path.c_str(),
                   bytes.size());
        return document;
    }
    std::string text;
    if (!readWholeFile(file, text)) {
        KE_LOG(Serialize, Error, "Additive scene load: cannot open '%s'", path.c_str());
        return json(json::value_t::discarded);
    }
    json document = KE::parseSceneText(text, kSliceBytes);
    if (document.is_discarded())
        KE_LOG(Serialize, Error, "Additive scene load: '%s' is not valid JSON", path.c_str());
    return document;
}

} // namespace

bool SceneSerializer::loadAdditive(KestrixWorld& world, const std::filesystem::path& file,
                                   KE::SerializeFormat format, std::vector<entt::entity>* created)
{
    KE::Log::ScopeTimer timer(KE::Log::Cat::Serialize, KE::LogLevel::Warning, 100.0, __FILE__, __LINE__,
                              __func__, "SceneSerializer::loadAdditive");
    const bool binary = format == KE::SerializeFormat::Binary;
    json document = readAdditiveDocument(file, binary);
    if (document.is_discarded())
        return false;
    const std::string path = file.string();
    KE_LOG(Serialize, Info,
           binary ? "Additive scene load (binary): '%s', %zu entity/-ies"
                  : "Additive scene load (JSON): '%s', %zu entity/-ies",
           path.c_str(), sceneEntityCount(document));
    return buildParsed(world, document, created, ("'" + path + "'").c_str());
}

bool SceneSerializer::loadAdditiveFromMemory(KestrixWorld& world, const std::vector<uint8_t>& bytes,
                                             std::vector<entt::entity>* created)
{
    json document = KE::parseSceneCbor(bytes, kSliceBytes);
    if (document.is_discarded()) {
        KE_LOG(Serialize, Error, "Additive scene load from memory: not valid CBOR (%zu bytes)", bytes.size());
        return false;
    }
    return buildParsed(world, document, created, "the scene in memory");
}

bool SceneSerializer::loadAdditiveFromJson(KestrixWorld& world, const json& document,
                                           std::vector<entt::entity>* created)
{
    return loadAdditiveFromJson(world, document, created, AdditiveOptions{});
}

bool SceneSerializer::loadAdditiveFromJson(KestrixWorld& world, const json& document,
                                           std::vector<entt::entity>* created, const AdditiveOptions& options)
{
    if (!document.is_object())
        return false;
    try {
        applyAdditiveJson(world, document, created, options);
    } catch (const json::exception& e) {
        KE_LOG(Serialize, Error,
               "Additive scene load: the document is damaged: %s — nothing was added to the world.",
               e.what());
        return false;
    }
    return true;
}
