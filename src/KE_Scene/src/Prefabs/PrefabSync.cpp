// Bringing one prefab instance in step with a prefab payload. The instance's
// component is worked on as a copy and written back once at the end; the
// world changes as the steps go. Overrides, the root's placement and values
// that a nested instance governs are protected against the prefab; records
// removed here stay removed and entities added here stay.

#include "KestrixScene/SceneSerializer.h"

#include "Prefabs/PrefabShared.h"
#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/ComponentEdits.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using json = nlohmann::json;
using Report = SceneSerializer::PrefabSyncReport;

namespace Prefabs {
namespace {

// A record of the payload, other than its root, that holds a nested prefab
// instance as the outer prefab stored it.
struct NestedOwner {
    KE::UUID record;
    PrefabInstanceComponent component;
};

// What a nested instance says about one component key of an entity.
enum class Claim {
    None = 0,   // the outer prefab governs the value
    Listed = 1, // the nested instance governs it but for the listed properties
    Whole = 2   // the nested instance governs it
};

KE::UUID uuidOrZero(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() && it->size() == 2 ? jsonToUuid(*it) : KE::UUID{};
}

std::string textOrEmpty(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Sets or erases one property of an object target; other targets stay.
void takeProperty(json& target, const std::string& property, const json* source)
{
    if (!target.is_object())
        return;
    if (source && source->is_object() && source->contains(property))
        target[property] = (*source)[property];
    else
        target.erase(property);
}

bool hasPropertyOverride(const PrefabInstanceComponent& c, const KE::UUID& record, const std::string& key)
{
    return std::any_of(c.overrides.begin(), c.overrides.end(), [&](const Override& o) {
        return o.recordId == record && o.component == key && !o.property.empty();
    });
}

bool hasAnyOverride(const PrefabInstanceComponent& c, const KE::UUID& record, const std::string& key)
{
    return std::any_of(c.overrides.begin(), c.overrides.end(),
                       [&](const Override& o) { return o.recordId == record && o.component == key; });
}

class InstanceSync {
public:
    InstanceSync(KestrixWorld& world, entt::entity root, Report& report)
        : world_(world), reg_(world.registry), root_(root), report_(report)
    {
    }

    // Step 2: the record list and the root record; false when the payload cannot be used.
    bool readRecords(const json& payload, size_t payloadSize)
    {
        const json* entities = entitiesOf(payload);
        if (!entities) {
            KE_LOG(Serialize, Error,
                   "Prefab sync: the asset payload is not a readable subtree (%zu bytes) — instance left as "
                   "it is",
                   payloadSize);
            return false;
        }
        bool haveRoot = false;
        for (const json& element : *entities) {
            if (!element.is_object() || !element.contains("uuid"))
                continue;
            KE::UUID parent;
            if (!recordParent(element, parent)) {
                if (haveRoot) {
                    KE_LOG(Serialize, Error,
                           "Prefab sync: the asset has two parentless records — instance left as it is");
                    return false;
                }
                haveRoot = true;
                rootRecord_ = entityKeyOf(element);
            }
            records_.push_back(&element);
        }
        if (!haveRoot)
            return false;
        // The components are read onto entities as the sync goes: check them
        // all first, so that a damaged value cannot stop it half-way.
        entt::registry scratch;
        try {
            for (const json* record : records_)
                applyComponents(scratch, scratch.create(), componentsOf(*record));
        } catch (const json::exception&) {
            KE_LOG(Serialize, Error,
                   "Prefab sync: the asset payload is not a readable subtree (%zu bytes) — instance left as "
                   "it is",
                   payloadSize);
            return false;
        }
        return true;
    }

    void run()
    {
        ++report_.instances;
        instanceName_ = nameOrEntity(reg_, root_);
        c_ = reg_.get<PrefabInstanceComponent>(root_);
        const KE::UUID rootUuid = entityUuid(reg_, root_);
        if (c_.bindings.empty()) {
            adoptLegacyInstance(world_, root_, c_, records_, rootRecord_, report_);
        } else {
            const Binding* own = bindingForRecord(c_, rootRecord_);
            if (!own || own->entityId.isNull())
                c_.bindings.push_back({rootRecord_, rootUuid});
        }
        recordSet_.reserve(records_.size());
        for (const json* record : records_)
            recordSet_.insert(entityKeyOf(*record));

        findLostRecords();
        removeQueued();
        forgetLost();
        readNestedOwners();
        for (const json* record : records_)
            syncRecord(*record);
        rebindNestedOfCreated();

        reg_.emplace_or_replace<PrefabInstanceComponent>(root_, std::move(c_));
        if (changed_)
            world_.hierarchyDirty = true;
    }

private:
    KE::UUID uuidOf(entt::entity e) { return entityUuid(reg_, e); }

    // The payload's components were checked in readRecords; a value that
    // still does not read is reported and the sync goes on.
    void applyChecked(entt::entity e, const json& components)
    {
        try {
            applyComponents(reg_, e, components);
        } catch (const json::exception& error) {
            KE_LOG(Serialize, Error,
                   "Prefab sync: '%s': a component could not be read (%s) — it keeps its value.",
                   instanceName_.c_str(), error.what());
        }
    }

    entt::entity resolveRecord(const KE::UUID& record) const
    {
        const Binding* b = bindingForRecord(c_, record);
        if (b && !b->entityId.isNull())
            return world_.findByEntityId(b->entityId);
        const auto it = created_.find(record);
        return it != created_.end() ? it->second : entt::entity{entt::null};
    }

    entt::entity nestedRootOf(const NestedOwner& owner) const
    {
        if (created_.count(owner.record))
            return entt::null;
        const entt::entity e = resolveRecord(owner.record);
        if (e == entt::null || e == root_)
            return entt::null;
        const auto* nested = reg_.try_get<PrefabInstanceComponent>(e);
        if (!nested)
            return entt::null;
        return owner.component.asset.isNull() || owner.component.asset == nested->asset
                   ? e
                   : entt::entity{entt::null};
    }

    // Whether a nested instance governs `key` of the entity being synchronised.
    Claim nestedClaim(const std::string& key, std::vector<std::string>* list)
    {
        const auto claims = claims_.find(record_);
        if (entityCreated_ || claims == claims_.end())
            return Claim::None;
        const KE::UUID u = uuidOf(entity_);
        bool claimed = false;
        for (const auto& [ownerIndex, nestedTemplate] : claims->second) {
            const NestedOwner& owner = owners_[ownerIndex];
            const entt::entity n = nestedRootOf(owner);
            if (n == entt::null)
                continue;
            if (entity_ != n) {
                const Binding* b = bindingForRecord(reg_.get<PrefabInstanceComponent>(n), nestedTemplate);
                if (b ? b->entityId != u : !u.isNull())
                    continue;
            }
            if (key == "prefab" || (key == "transform" && entity_ == n))
                return Claim::None;
            for (const Override& o : owner.component.overrides) {
                if (o.recordId != nestedTemplate || o.component != key)
                    continue;
                if (o.property.empty())
                    return Claim::None;
                if (list && std::find(list->begin(), list->end(), o.property) == list->end())
                    list->push_back(o.property);
            }
            claimed = true;
        }
        if (!claimed)
            return Claim::None;
        if (!list)
            return Claim::Whole;
        return list->empty() ? Claim::Whole : Claim::Listed;
    }

    // Something in the entity was changed on this placement.
    bool changedHere(entt::entity x) const
    {
        const auto* nested = reg_.try_get<PrefabInstanceComponent>(x);
        if (nested && !nested->overrides.empty())
            return true;
        const KE::UUID id = world_.entityId(x);
        const Binding* b = id.isNull() ? nullptr : bindingForEntity(c_, id);
        if (!b || b->templateId.isNull() || recordSet_.count(b->templateId))
            return true;
        return std::any_of(c_.overrides.begin(), c_.overrides.end(),
                           [&](const Override& o) { return o.recordId == b->templateId; });
    }

    // Bound by an instance other than the entity itself and this one.
    bool ownedElsewhere(entt::entity x)
    {
        const std::vector<entt::entity> binders = SceneSerializer().prefabInstancesBinding(world_, x);
        return std::any_of(binders.begin(), binders.end(),
                           [&](entt::entity r) { return r != x && r != root_; });
    }

    // Step 5.
    void findLostRecords()
    {
        const std::vector<Binding> bindings = c_.bindings;
        for (const Binding& b : bindings) {
            if (b.entityId.isNull() || recordSet_.count(b.templateId))
                continue;
            const entt::entity e = world_.findByEntityId(b.entityId);
            if (e == entt::null)
                continue;
            lost_.push_back(b.templateId);
            if (e == root_ || ownedElsewhere(e))
                continue;
            std::vector<entt::entity> subtree;
            collectSubtree(reg_, e, subtree);
            bool keep = false;
            for (const entt::entity x : subtree) {
                if (ownedElsewhere(x))
                    continue;
                if (changedHere(x)) {
                    keep = true;
                    break;
                }
            }
            if (keep) {
                ++report_.entitiesKeptAsAdded;
                KE_LOG(
                    Serialize, Info,
                    "Prefab sync: '%s': the asset lost the record of '%s', which stays as a child added here "
                    "(something in it was changed here)",
                    instanceName_.c_str(), nameOrEntity(reg_, e).c_str());
            } else {
                removalQueue_.push_back(e);
            }
        }
    }

    // Step 6.
    void removeQueued()
    {
        for (const entt::entity e : removalQueue_) {
            if (!reg_.valid(e))
                continue;
            std::vector<entt::entity> subtree;
            collectSubtree(reg_, e, subtree);
            for (const entt::entity x : subtree) {
                const KE::UUID id = world_.entityId(x);
                const Binding* b = id.isNull() ? nullptr : bindingForEntity(c_, id);
                if (b && !b->templateId.isNull())
                    lost_.push_back(b->templateId);
            }
            KE_LOG(Serialize, Info,
                   "Prefab sync: '%s': the asset lost the record of '%s' — removed (%zu entity/-ies)",
                   instanceName_.c_str(), nameOrEntity(reg_, e).c_str(), subtree.size());
            world_.destroyEntity(e);
            ++report_.entitiesRemoved;
            changed_ = true;
        }
    }

    // Step 7.
    void forgetLost()
    {
        if (lost_.empty())
            return;
        const std::unordered_set<KE::UUID> lost(lost_.begin(), lost_.end());
        std::erase_if(c_.bindings, [&](const Binding& b) { return lost.count(b.templateId) != 0; });
        std::erase_if(c_.overrides, [&](const Override& o) { return lost.count(o.recordId) != 0; });
    }

    // Step 8.
    void readNestedOwners()
    {
        for (const json* record : records_) {
            const KE::UUID key = entityKeyOf(*record);
            if (key == rootRecord_)
                continue;
            const json& components = componentsOf(*record);
            const auto prefab = components.find("prefab");
            if (prefab == components.end() || !prefab->is_object())
                continue;
            NestedOwner owner;
            owner.record = key;
            owner.component.asset = uuidOrZero(*prefab, "asset");
            const size_t index = owners_.size();
            if (const auto bindings = prefab->find("bindings");
                bindings != prefab->end() && bindings->is_array()) {
                for (const json& element : *bindings) {
                    if (!element.is_object())
                        continue;
                    const KE::UUID nestedTemplate = uuidOrZero(element, "template");
                    const KE::UUID entity = uuidOrZero(element, "entity");
                    if (nestedTemplate.isNull() || entity.isNull())
                        continue;
                    owner.component.bindings.push_back({nestedTemplate, entity});
                    claims_[entity].emplace_back(index, nestedTemplate);
                }
            }
            if (const auto overrides = prefab->find("overrides");
                overrides != prefab->end() && overrides->is_array()) {
                for (const json& element : *overrides) {
                    if (!element.is_object())
                        continue;
                    const KE::UUID nestedRecord = uuidOrZero(element, "entity");
                    std::string component = textOrEmpty(element, "component");
                    if (!nestedRecord.isNull() && !component.empty())
                        owner.component.setOverride(nestedRecord, std::move(component),
                                                    textOrEmpty(element, "property"));
                }
            }
            owners_.push_back(std::move(owner));
        }
        for (const NestedOwner& owner : owners_) {
            const entt::entity n = nestedRootOf(owner);
            if (n == entt::null)
                continue;
            auto& nested = reg_.get<PrefabInstanceComponent>(n);
            for (const Override& o : owner.component.overrides)
                nested.setOverride(o.recordId, o.component, o.property);
        }
    }

    const std::vector<std::pair<size_t, KE::UUID>>* claimsOf(const KE::UUID& record) const
    {
        const auto it = claims_.find(record);
        return it != claims_.end() ? &it->second : nullptr;
    }

    // Steps 9.1 to 9.3: the entity of the record, created when the prefab
    // gained it; null when the record was removed here or has nowhere to go.
    entt::entity entityForRecord(const json& record, const KE::UUID& key)
    {
        if (bindingForRecord(c_, key))
            return resolveRecord(key);
        const auto* claims = claimsOf(key);
        if (claims) {
            for (const auto& [ownerIndex, nestedTemplate] : *claims) {
                const entt::entity n = nestedRootOf(owners_[ownerIndex]);
                if (n == entt::null)
                    continue;
                const Binding* b = bindingForRecord(reg_.get<PrefabInstanceComponent>(n), nestedTemplate);
                if (!b)
                    continue;
                const entt::entity f = world_.findByEntityId(b->entityId);
                c_.bindings.push_back({key, f != entt::null ? b->entityId : KE::UUID{}});
                return f; // null: the nested instance removed the record
            }
        }
        KE::UUID parentKey;
        if (!recordParent(record, parentKey))
            return entt::null;
        const entt::entity parent = resolveRecord(parentKey);
        if (parent == entt::null)
            return entt::null;
        const entt::entity e = world_.createEntity(recordName(record));
        world_.reparentEntity(e, parent);
        created_[key] = e;
        const KE::UUID id = uuidOf(e);
        c_.bindings.push_back({key, id});
        ++report_.entitiesCreated;
        entityCreated_ = true;
        if (claims) {
            for (const auto& [ownerIndex, nestedTemplate] : *claims) {
                const entt::entity n = nestedRootOf(owners_[ownerIndex]);
                if (n != entt::null)
                    reg_.get<PrefabInstanceComponent>(n).bindings.push_back({nestedTemplate, id});
            }
        }
        const json& components = componentsOf(record);
        if (const auto prefab = components.find("prefab"); prefab != components.end())
            applyChecked(e, json{{"prefab", *prefab}});
        changed_ = true;
        return e;
    }

    // Step 9.4.
    void syncName(const json& record)
    {
        if (c_.hasOverride(record_, "__name", "")) {
            ++report_.overridesKept;
            return;
        }
        if (nestedClaim("__name", nullptr) == Claim::Whole)
            return;
        auto* name = reg_.try_get<NameComponent>(entity_);
        const std::string wanted = recordName(record);
        if (!name || name->name == wanted)
            return;
        name->name = wanted;
        ++report_.componentsApplied;
        changed_ = true;
    }

    // Step 9.6: the value the prefab's component should have on the entity,
    // or false when the prefab has nothing to say about it.
    bool targetOf(const std::string& key, const json& value, const json& current, json& target)
    {
        if (c_.hasOverride(record_, key, "")) {
            ++report_.overridesKept;
            return false;
        }
        std::vector<std::string> listed;
        const Claim claim = nestedClaim(key, &listed);
        if (claim == Claim::Whole)
            return false;
        if (claim == Claim::None && !hasPropertyOverride(c_, record_, key)) {
            target = value;
            return true;
        }
        const auto held = current.find(key);
        const json* currentValue = held != current.end() ? &*held : nullptr;
        if (claim == Claim::Listed) {
            if (!currentValue)
                return false;
            target = *currentValue;
            for (const std::string& property : listed)
                takeProperty(target, property, &value);
        } else {
            target = value;
        }
        for (const Override& o : c_.overrides) {
            if (o.recordId != record_ || o.component != key || o.property.empty())
                continue;
            takeProperty(target, o.property, currentValue);
            ++report_.overridesKept;
        }
        return true;
    }

    void syncRecord(const json& record)
    {
        record_ = entityKeyOf(record);
        entityCreated_ = false;
        entity_ = entityForRecord(record, record_);
        if (entity_ == entt::null)
            return;
        const bool isRoot = record_ == rootRecord_;
        const json& prefabValues = componentsOf(record);
        const std::string recordLabel = recordName(record);
        syncName(record);

        json current = entityCreated_ ? json::object() : serializeComponents(reg_, entity_);
        if (!current.is_object())
            current = json::object();
        const auto skipped = [&](const std::string& key) {
            return key == "prefab" || (isRoot && key == "transform");
        };

        json apply = json::object();
        for (const auto& [key, value] : prefabValues.items()) {
            if (skipped(key))
                continue;
            json target;
            if (!targetOf(key, value, current, target))
                continue;
            const auto held = current.find(key);
            if (held != current.end() && *held == target)
                continue;
            apply[key] = std::move(target);
        }
        if (!apply.empty()) {
            std::string keys;
            for (const auto& [key, value] : apply.items())
                keys += (keys.empty() ? "" : ", ") + key;
            KE_LOG(Serialize, Info, "Prefab sync: '%s' ← %s: %s", instanceName_.c_str(), recordLabel.c_str(),
                   keys.c_str());
            applyChecked(entity_, apply);
            report_.componentsApplied += apply.size();
        }

        for (const auto& [key, value] : current.items()) {
            if (skipped(key) || prefabValues.contains(key))
                continue;
            if (hasAnyOverride(c_, record_, key)) {
                ++report_.overridesKept;
                continue;
            }
            if (nestedClaim(key, nullptr) == Claim::None && removeComponentForKey(reg_, entity_, key)) {
                KE_LOG(Serialize, Info, "Prefab sync: '%s' ← %s: removed %s", instanceName_.c_str(),
                       recordLabel.c_str(), key.c_str());
                ++report_.componentsRemoved;
            }
        }
    }

    // Step 10.
    void rebindNestedOfCreated()
    {
        for (const auto& [key, e] : created_) {
            auto* nested = reg_.try_get<PrefabInstanceComponent>(e);
            if (!nested)
                continue;
            for (Binding& b : nested->bindings) {
                const entt::entity q = resolveRecord(b.entityId);
                if (q != entt::null)
                    b.entityId = uuidOf(q);
            }
        }
    }

    KestrixWorld& world_;
    entt::registry& reg_;
    entt::entity root_;
    Report& report_;
    std::string instanceName_;

    std::vector<const json*> records_;
    KE::UUID rootRecord_;
    PrefabInstanceComponent c_;
    std::unordered_set<KE::UUID> recordSet_;
    std::unordered_map<KE::UUID, entt::entity> created_;
    std::vector<NestedOwner> owners_;
    std::unordered_map<KE::UUID, std::vector<std::pair<size_t, KE::UUID>>> claims_;
    std::vector<KE::UUID> lost_;
    std::vector<entt::entity> removalQueue_;
    bool changed_ = false;

    // The record being synchronised and its entity.
    KE::UUID record_;
    entt::entity entity_ = entt::null;
    bool entityCreated_ = false;
};

} // namespace

bool syncPrefabInstanceParsed(KestrixWorld& world, entt::entity root, const json& payload, size_t payloadSize,
                              Report& report)
{
    if (!world.registry.valid(root) || !world.registry.all_of<PrefabInstanceComponent>(root))
        return false;
    InstanceSync sync(world, root, report);
    if (!sync.readRecords(payload, payloadSize))
        return false;
    sync.run();
    return true;
}

} // namespace Prefabs

bool SceneSerializer::syncPrefabInstance(KestrixWorld& world, entt::entity root,
                                         const std::vector<uint8_t>& payload, PrefabSyncReport* report)
{
    if (!world.registry.valid(root) || !world.registry.all_of<PrefabInstanceComponent>(root))
        return false;
    const json document = Prefabs::decodePayload(payload);
    PrefabSyncReport local;
    return Prefabs::syncPrefabInstanceParsed(world, root, document, payload.size(), report ? *report : local);
}
