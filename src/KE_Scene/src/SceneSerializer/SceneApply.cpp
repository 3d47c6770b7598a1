// Reading a scene document into a world: staging and checking the records,
// creating the entities, and rebuilding a hierarchy that stays a tree.

#include "SceneSerializer/SceneDocument.h"

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include "JobSystem/ThreadPool.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_set>

using json = nlohmann::json;

namespace {

[[noreturn]] void throwTypeError(const json& value, const char* what)
{
    throw json::type_error::create(302, std::string(what) + ", but is " + value.type_name(), &value);
}

// The record's own fields; throws for a value of the wrong type.
void readRecordFields(const json& element, StagedRecord& rec)
{
    if (!element.is_object())
        throwTypeError(element, "entity record must be an object");
    rec.key = entityKeyOf(element);
    rec.hasUuid = element.contains("uuid");
    if (const auto name = element.find("name"); name != element.end()) {
        if (!name->is_string())
            throwTypeError(*name, "entity name must be a string");
        rec.name = name->get_ref<const std::string&>();
    }
    KE::UUID ref;
    if (const auto parent = element.find("parent"); parent != element.end())
        rec.hasParent = entityRefOf(*parent, ref);
    if (const auto locked = element.find("locked"); locked != element.end()) {
        if (!locked->is_boolean())
            throwTypeError(*locked, "\"locked\" must be a boolean");
        rec.locked = locked->get<bool>();
    }
    if (const auto children = element.find("children"); children != element.end() && children->is_array()) {
        rec.hasChildren = true;
        rec.children.reserve(children->size());
        for (const json& entry : *children)
            if (entityRefOf(entry, ref))
                rec.children.push_back(ref);
    }
}

// Decodes the record's components onto a new entity of `staging`; throws like applyComponents.
void stageRecordComponents(const json& element, entt::registry& staging, uint32_t slice, StagedRecord& rec)
{
    if (const json& components = componentsOf(element); !components.empty()) {
        rec.staged = staging.create();
        rec.slice = slice;
        applyComponents(staging, rec.staged, components);
    }
}

// True when an earlier record has the key; under RepeatedKeys::Skip the
// record is then marked and reported.
bool isSkippedRepeat(StagedRecord& rec, RepeatedKeys repeated, std::unordered_set<KE::UUID>& seen)
{
    if (repeated == RepeatedKeys::Build || seen.insert(rec.key).second)
        return false;
    rec.duplicate = true;
    KE_LOG(Serialize, Error,
           "Scene load: two entities share one id (near '%s') — the file is damaged, most likely by a "
           "merge. "
           "The later one is skipped; hierarchy around it may be wrong.",
           rec.name.c_str());
    return true;
}

std::vector<const ComponentCodec*> presentCodecs(const entt::registry& staging)
{
    std::vector<const ComponentCodec*> present;
    for (const ComponentCodec& codec : componentCodecs()) {
        const entt::sparse_set* storage = codec.transfer ? staging.storage(codec.typeId) : nullptr;
        if (storage && storage->size() > 0)
            present.push_back(&codec);
    }
    return present;
}

// The codecs whose components the staging registries hold, in table order.
void findPresentCodecs(StagedScene& scene)
{
    scene.present = presentCodecs(scene.staging);
    for (const auto& slice : scene.slices)
        slice->present = presentCodecs(slice->registry);
}

void stageSerially(const json& entities, StagedScene& scene, RepeatedKeys repeated)
{
    std::unordered_set<KE::UUID> seen;
    seen.reserve(entities.size());
    for (const json& element : entities) {
        StagedRecord rec;
        readRecordFields(element, rec);
        if (!isSkippedRepeat(rec, repeated, seen))
            stageRecordComponents(element, scene.staging, 0, rec);
        scene.records.push_back(std::move(rec));
    }
}

// Below this many records, staging on the calling thread is quicker than handing slices out.
constexpr size_t kParallelStageRecords = 8192;
constexpr size_t kRecordsPerStageSlice = 2048;

// Stages slices of the records on pool workers (the first on the calling
// thread), then settles repeated keys and failures in record order, so that
// the outcome is exactly that of stageSerially. A failure in a record that
// turns out to be a skipped repeat does not count, as a repeat is not read.
void stageInParallel(const json& entities, StagedScene& scene, RepeatedKeys repeated, ThreadPool& pool)
{
    const size_t count = entities.size();
    const size_t sliceCount =
        std::min((count + kRecordsPerStageSlice - 1) / kRecordsPerStageSlice, 4 * pool.workerCount() + 4);
    const size_t base = scene.records.size();
    scene.records.resize(base + count);
    const size_t firstSlice = scene.slices.size();
    for (size_t s = 0; s < sliceCount; ++s)
        scene.slices.push_back(std::make_unique<StagingSlice>());

    struct Failures {
        std::exception_ptr fields;     // the record could not be read at all
        std::exception_ptr components; // its components could not be read
    };
    std::vector<Failures> failures(count);
    const json::array_t& elements = entities.get_ref<const json::array_t&>();
    const auto stageSlice = [&](size_t s) {
        const size_t first = count * s / sliceCount;
        const size_t last = count * (s + 1) / sliceCount;
        StagingSlice& slice = *scene.slices[firstSlice + s];
        const auto sliceNumber = static_cast<uint32_t>(firstSlice + s + 1);
        for (size_t i = first; i < last; ++i) {
            StagedRecord& rec = scene.records[base + i];
            try {
                readRecordFields(elements[i], rec);
            } catch (...) {
                failures[i].fields = std::current_exception();
                return; // nothing after the first unreadable record counts
            }
            try {
                stageRecordComponents(elements[i], slice.registry, sliceNumber, rec);
            } catch (...) {
                failures[i].components = std::current_exception();
            }
        }
    };

    std::vector<KE::JobHandle> jobs;
    jobs.reserve(sliceCount - 1);
    std::exception_ptr held;
    try {
        for (size_t s = 1; s < sliceCount; ++s) {
            KE::JobDesc desc;
            desc.name = "SceneStage";
            desc.priority = KE::JobPriority::High;
            jobs.push_back(pool.scheduleFn([&stageSlice, s] { stageSlice(s); }, std::move(desc)));
        }
        stageSlice(0);
    } catch (...) {
        held = std::current_exception();
    }
    // Every job must end before the state it shares goes out of scope.
    // Waiting from the last job back lets this thread run the jobs that no
    // worker has started yet (a wait runs its job when it is still queued)
    // instead of sleeping on running ones, which matters on a small pool.
    for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        try {
            job->wait();
        } catch (...) {
            if (!held)
                held = std::current_exception();
        }
    }
    if (held)
        std::rethrow_exception(held);

    std::unordered_set<KE::UUID> seen;
    seen.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        StagedRecord& rec = scene.records[base + i];
        if (failures[i].fields)
            std::rethrow_exception(failures[i].fields);
        if (isSkippedRepeat(rec, repeated, seen)) {
            rec.staged = entt::null; // staged before it was known to repeat; never committed
            continue;
        }
        if (failures[i].components)
            std::rethrow_exception(failures[i].components);
    }
}

} // namespace

void stageRecords(const json& entities, StagedScene& scene, RepeatedKeys repeated)
{
    if (!entities.is_array())
        return;
    ThreadPool& pool = globalPool();
    if (entities.size() >= kParallelStageRecords && pool.workerCount() > 0) {
        stageInParallel(entities, scene, repeated, pool);
    } else {
        scene.records.reserve(scene.records.size() + entities.size());
        stageSerially(entities, scene, repeated);
    }
    findPresentCodecs(scene);
}

entt::entity stageComponents(StagedScene& scene, const json& components)
{
    const entt::entity staged = scene.staging.create();
    applyComponents(scene.staging, staged, components);
    findPresentCodecs(scene);
    return staged;
}

void commitComponents(StagedScene& scene, const StagedRecord& record, entt::registry& reg, entt::entity e)
{
    if (record.staged == entt::null)
        return;
    StagingSlice* slice = record.slice == 0 ? nullptr : scene.slices[record.slice - 1].get();
    entt::registry& staging = slice ? slice->registry : scene.staging;
    for (const ComponentCodec* codec : slice ? slice->present : scene.present)
        if (codec->presentOn(staging, record.staged))
            codec->transfer(staging, record.staged, reg, e);
}

void rebuildHierarchy(KestrixWorld& world, const StagedScene& scene, const std::vector<entt::entity>& built,
                      const SceneKeyMap& keys, entt::entity fallbackParent)
{
    entt::registry& reg = world.registry;
    std::unordered_map<entt::entity, size_t> builtIndex;
    builtIndex.reserve(built.size());
    for (size_t i = 0; i < built.size(); ++i)
        if (built[i] != entt::null)
            builtIndex.emplace(built[i], i);
    const auto isBuilt = [&](entt::entity e) { return builtIndex.count(e) != 0; };

    // New entities were appended to the root's list on creation; the lists
    // below and the fallback pass give each of them exactly one place.
    if (auto* rootH = reg.try_get<HierarchyComponent>(world.root))
        std::erase_if(rootH->children, [&](entt::entity e) { return isBuilt(e) && e != world.root; });

    std::vector<char> placed(built.size(), 0);
    for (size_t i = 0; i < scene.records.size(); ++i) {
        const StagedRecord& rec = scene.records[i];
        const entt::entity parent = built[i];
        auto* parentH = parent == entt::null ? nullptr : reg.try_get<HierarchyComponent>(parent);
        if (!rec.hasChildren || !parentH)
            continue;
        std::vector<entt::entity> previous = std::move(parentH->children);
        parentH->children.clear();
        for (const KE::UUID& ref : rec.children) {
            const auto it = keys.find(ref);
            if (it == keys.end())
                continue;
            const entt::entity child = it->second;
            const auto index = builtIndex.find(child);
            // A child already placed by an earlier list, the root and the parent itself stay where they are.
            if (child == parent || child == world.root || index == builtIndex.end() || placed[index->second])
                continue;
            placed[index->second] = 1;
            parentH->children.push_back(child);
            if (auto* childH = reg.try_get<HierarchyComponent>(child))
                childH->parent = parent;
        }
        // Entities that were there before this load keep their place.
        for (const entt::entity e : previous) {
            const auto* h = reg.valid(e) ? reg.try_get<HierarchyComponent>(e) : nullptr;
            if (!isBuilt(e) && h && h->parent == parent)
                parentH->children.push_back(e);
        }
    }

    // Lists that lead back to themselves form a cycle detached from the
    // tree: cut each cycle where a walk up the parents meets itself.
    std::vector<char> state(built.size(), 0); // 0 unknown, 1 on the current walk, 2 reaches the tree
    std::vector<size_t> path;
    for (size_t start = 0; start < built.size(); ++start) {
        if (built[start] == entt::null || state[start] != 0)
            continue;
        path.clear();
        size_t at = start;
        bool cycle = false;
        while (true) {
            if (state[at] == 1) {
                cycle = true;
                break;
            }
            if (state[at] == 2)
                break;
            state[at] = 1;
            path.push_back(at);
            const auto* h = reg.try_get<HierarchyComponent>(built[at]);
            const auto up = h ? builtIndex.find(h->parent) : builtIndex.end();
            if (up == builtIndex.end())
                break;
            at = up->second;
        }
        if (cycle) {
            const entt::entity cut = built[at];
            auto* cutH = reg.try_get<HierarchyComponent>(cut);
            if (auto* oldParentH = reg.try_get<HierarchyComponent>(cutH->parent))
                std::erase(oldParentH->children, cut);
            placed[at] = 0;
        }
        for (const size_t i : path)
            state[i] = 2;
    }

    // Entities that no list names, and the cut ends of cycles, go under the fallback parent.
    auto* fallbackH = reg.try_get<HierarchyComponent>(fallbackParent);
    for (size_t i = 0; i < built.size(); ++i) {
        const entt::entity e = built[i];
        if (e == entt::null || placed[i] || e == world.root || e == fallbackParent)
            continue;
        if (auto* h = reg.try_get<HierarchyComponent>(e)) {
            h->parent = fallbackH ? fallbackParent : entt::entity{entt::null};
            if (fallbackH)
                fallbackH->children.push_back(e);
        }
    }
}

void applySceneJson(KestrixWorld& world, const json& document)
{
    // Everything that can throw runs before the world is touched.
    const bool isObject = document.is_object();
    std::string levelScript;
    std::string cells;
    std::string streaming;
    bool hasLevelScript = false;
    if (isObject) {
        if (const auto it = document.find("levelScript"); it != document.end()) {
            levelScript = dumpCompactText(*it);
            hasLevelScript = true;
        }
        if (const auto it = document.find("cells"); it != document.end() && it->is_object())
            cells = dumpCompactText(*it);
        if (const auto it = document.find("streaming"); it != document.end() && it->is_object())
            streaming = dumpCompactText(*it);
    }
    const auto entities = isObject ? document.find("entities") : document.end();
    const bool hasEntities = isObject && entities != document.end();
    StagedScene scene;
    if (hasEntities)
        stageRecords(*entities, scene);

    if (hasLevelScript)
        world.setLevelScriptJson(levelScript);
    if (!cells.empty())
        world.cellsJson = std::move(cells);
    if (!streaming.empty())
        world.streamingJson = std::move(streaming);
    if (!hasEntities)
        return;

    SceneKeyMap keys;
    keys.max_load_factor(1.0f);
    keys.reserve(scene.records.size());
    std::vector<entt::entity> built(scene.records.size(), entt::null);
    // Every record adds an id to the world's index.
    world.idIndex.reserve(world.idIndex.size() + scene.records.size());
    world.indexedIds.reserve(world.indexedIds.size() + scene.records.size());
    bool rootTaken = false;
    for (size_t i = 0; i < scene.records.size(); ++i) {
        const StagedRecord& rec = scene.records[i];
        if (rec.duplicate)
            continue;
        entt::entity e;
        if (!rec.hasParent && !rootTaken) {
            e = world.root;
            world.renameEntity(e, rec.name);
            rootTaken = true;
            if (rec.hasUuid)
                world.setEntityId(e, rec.key);
        } else {
            // A stored id goes straight into the index; no fresh id is made and replaced.
            e = rec.hasUuid ? world.createEntity(rec.name, rec.key) : world.createEntity(rec.name);
        }
        keys.emplace(rec.key, e);
        built[i] = e;
        commitComponents(scene, rec, world.registry, e);
        if (rec.locked)
            world.registry.emplace_or_replace<EditorLockComponent>(e);
    }
    rebuildHierarchy(world, scene, built, keys, world.root);

    ++world.hierarchyRevision;
    world.migrateLegacyRootEnvironment();
    world.purgeOrphanedGeneratedEntities();
    world.ensureEnvironmentLights();
    world.hierarchyDirty = true;
}
