// KestrixCode class instances bound to the entities that name a class.

#include "KestrixScene/EntityHost.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "ContentManager/ContentManager.h"
#include "Diagnostics/Log.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/Runtime.h"

namespace {

uint32_t entityNumber(entt::entity e)
{
    return static_cast<uint32_t>(e);
}

bool activeInTree(const entt::registry& reg, entt::entity e)
{
    for (entt::entity at = e; at != entt::null && reg.valid(at);) {
        if (reg.all_of<InactiveComponent>(at))
            return false;
        const auto* h = reg.try_get<HierarchyComponent>(at);
        at = h ? h->parent : entt::null;
    }
    return true;
}

} // namespace

void EntityHost::begin(KestrixCode::Runtime* rt, KestrixWorld* w, ContentManager* cm)
{
    end();
    runtime = rt;
    world = w;
    content = cm;
    if (!world)
        return;
    std::vector<entt::entity> scripted;
    for (const entt::entity e : world->registry.view<ScriptComponent>())
        scripted.push_back(e);
    if (bindFor(scripted) > 0)
        KE_LOG(KestrixCode, Info, "EntityHost: %zu entity class instance(s) running",
               instanceByEntity.size());
}

void EntityHost::end()
{
    std::vector<uint32_t> ids;
    for (const auto& [instance, entity] : entityByInstance)
        ids.push_back(instance);
    instanceByEntity.clear();
    entityByInstance.clear();
    if (runtime) {
        for (uint32_t id : ids)
            runtime->destroy(id);
    }
    runtime = nullptr;
    world = nullptr;
    content = nullptr;
}

const KestrixCodeClassAsset* EntityHost::eligibleClass(entt::entity e) const
{
    if (!world || !content || !world->registry.valid(e))
        return nullptr;
    const auto* script = world->registry.try_get<ScriptComponent>(e);
    if (!script || !script->enabled || !activeInTree(world->registry, e))
        return nullptr;
    return content->getKestrixCodeClass(script->asset);
}

uint32_t EntityHost::bindAsset(entt::entity e, const KestrixCodeClassAsset& asset)
{
    KestrixCode::Graph graph;
    if (!KestrixCode::fromJson(asset.graphJson, graph)) {
        KE_LOG(KestrixCode, Error,
               "Entity %u: KestrixCode class '%s' could not be read — no logic will run on this entity",
               entityNumber(e), asset.name.c_str());
        return 0;
    }
    KestrixCode::ClassIdentity identity;
    identity.classKey = asset.name;
    identity.baseClass = asset.baseClass;
    const uint32_t id = runtime->add(std::move(graph), KestrixCode::HostBindings{}, std::move(identity));
    if (id == 0)
        return 0;
    runtime->setOwnedEntity(id, entityNumber(e));
    instanceByEntity[entityNumber(e)] = id;
    entityByInstance[id] = entityNumber(e);
    runtime->fireConstruct(id);
    runtime->fireBeginPlay(id);
    return id;
}

uint32_t EntityHost::bind(entt::entity e, const std::string& classKey)
{
    if (!runtime || !content || !world || !world->registry.valid(e))
        return 0;
    const KestrixCodeClassAsset* asset = content->getKestrixCodeClass(content->loadAsset(classKey));
    if (!asset) {
        KE_LOG(KestrixCode, Error,
               "Entity %u: KestrixCode class '%s' was not found — no logic will run on this entity",
               entityNumber(e), classKey.c_str());
        return 0;
    }
    return bindAsset(e, *asset);
}

uint32_t EntityHost::bindFor(const std::vector<entt::entity>& entities)
{
    if (!runtime)
        return 0;
    uint32_t bound = 0;
    for (entt::entity e : entities) {
        if (instanceOf(e) != 0)
            continue;
        if (const KestrixCodeClassAsset* asset = eligibleClass(e); asset && bindAsset(e, *asset) != 0)
            ++bound;
    }
    return bound;
}

void EntityHost::tick(float dt)
{
    if (!runtime || !world)
        return;
    std::vector<uint32_t> gone;
    for (const auto& [entity, instance] : instanceByEntity) {
        if (!world->registry.valid(static_cast<entt::entity>(entity)))
            gone.push_back(instance);
    }
    for (uint32_t instance : gone)
        unbind(instance);
    tickIds.clear();
    for (const auto& [instance, entity] : entityByInstance)
        tickIds.push_back(instance);
    for (uint32_t id : tickIds) {
        if (runtime->alive(id))
            runtime->fireTick(id, dt);
    }
}

void EntityHost::unbind(uint32_t instance)
{
    const auto it = entityByInstance.find(instance);
    if (it == entityByInstance.end())
        return;
    instanceByEntity.erase(it->second);
    entityByInstance.erase(it);
    if (runtime)
        runtime->destroy(instance);
}

uint32_t EntityHost::instanceOf(entt::entity e) const
{
    const auto it = instanceByEntity.find(entityNumber(e));
    return it == instanceByEntity.end() ? 0 : it->second;
}

entt::entity EntityHost::entityOf(uint32_t instance) const
{
    const auto it = entityByInstance.find(instance);
    return it == entityByInstance.end() ? entt::null : static_cast<entt::entity>(it->second);
}
