// KestrixCode class instances bound to the entities that name a class.

#include "KestrixScene/EntityHost.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/PhysicsWorld.h"
#include "KestrixScene/SceneSerializer.h"

#include "ContentManager/ContentManager.h"
#include "Diagnostics/Log.h"
#include "KestrixCode/ClassResolve.h"
#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/Runtime.h"

#include <filesystem>

namespace {

uint32_t entityNumber(entt::entity e)
{
    return static_cast<uint32_t>(e);
}

// Active unless the entity or one of its ancestors is marked inactive; the
// walk is skipped while no entity of the world is inactive.
bool activeInTree(const entt::registry& reg, entt::entity e)
{
    if (const auto* inactive = reg.storage<InactiveComponent>(); !inactive || inactive->empty())
        return true;
    for (entt::entity at = e; at != entt::null && reg.valid(at);) {
        if (reg.all_of<InactiveComponent>(at))
            return false;
        const auto* h = reg.try_get<HierarchyComponent>(at);
        at = h ? h->parent : entt::null;
    }
    return true;
}

// The last path component without its extension.
std::string classStem(const std::string& name)
{
    return std::filesystem::path(name).stem().string();
}

const KestrixCodeClassAsset* classAsset(ContentManager& content, const std::string& key)
{
    return content.getKestrixCodeClass(content.loadAsset(key));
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
    // The storage's own order: the last stored entity first.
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
    ids.reserve(entityByInstance.size());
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

std::string EntityHost::eligibleClass(entt::entity e) const
{
    if (!world || !content || !world->registry.valid(e))
        return {};
    const auto* script = world->registry.try_get<ScriptComponent>(e);
    if (!script || !script->enabled || !activeInTree(world->registry, e))
        return {};
    const KestrixCodeClassAsset* asset = content->getKestrixCodeClass(script->asset);
    return asset ? asset->name : std::string();
}

uint32_t EntityHost::bind(entt::entity e, const std::string& classKey)
{
    if (!runtime || !content || !world || !world->registry.valid(e))
        return 0;
    if (!classAsset(*content, classKey)) {
        KE_LOG(KestrixCode, Error,
               "Entity %u: KestrixCode class '%s' was not found — no logic will run on this entity",
               entityNumber(e), classKey.c_str());
        return 0;
    }
    KestrixCode::ResolvedClass resolved = KestrixCode::resolveClassAsset(*content, classKey);
    KestrixCode::ClassIdentity identity{classKey, resolved.engineBase, resolved.ancestors};
    uint32_t id = 0;
    if (KestrixCode::CompiledPtr compiled = KestrixCode::compiledClasses().create(classKey))
        id = runtime->addCompiled(std::move(compiled), KestrixCode::HostBindings{}, std::move(identity));
    else
        id = runtime->addLevels(std::move(resolved.levels), KestrixCode::HostBindings{}, std::move(identity));
    if (id == 0)
        return 0;
    runtime->setOwnedEntity(id, entityNumber(e));
    instanceByEntity[entityNumber(e)] = id;
    entityByInstance[id] = entityNumber(e);
    runtime->fireConstruct(id);
    runtime->fireBeginPlay(id);
    return id;
}

uint32_t EntityHost::bindFor(const std::vector<entt::entity>& entities)
{
    if (!runtime)
        return 0;
    uint32_t bound = 0;
    for (entt::entity e : entities) {
        if (instanceOf(e) != 0)
            continue;
        if (const std::string key = eligibleClass(e); !key.empty() && bind(e, key) != 0)
            ++bound;
    }
    return bound;
}

EntityHost::Spawned EntityHost::spawn(const std::string& classKey, entt::entity parent, const float* position,
                                      const float* rotation)
{
    if (!runtime || !content || !world)
        return {};
    const KestrixCodeClassAsset* asset = classAsset(*content, classKey);
    if (!asset)
        return {};
    const std::string stem = classStem(asset->name);
    const bool ownPayload = !asset->componentPayload.empty();
    const std::vector<uint8_t> payload = inheritedComponents(*content, *asset);
    asset = nullptr; // loads above may have moved the store

    entt::registry& reg = world->registry;
    entt::entity e = entt::null;
    if (!payload.empty()) {
        e = SceneSerializer().instantiatePrefab(*world, payload, parent, false);
        if (e != entt::null && !ownPayload && !stem.empty() && reg.all_of<NameComponent>(e))
            world->renameEntity(e, stem);
    }
    if (e == entt::null) {
        e = world->createEntity(stem.empty() ? "Entity" : stem);
        if (parent != entt::null && reg.valid(parent))
            world->reparentEntity(e, parent);
    }
    if (position || rotation) {
        auto& t = reg.get_or_emplace<TransformComponent>(e);
        if (position)
            t.position = glm::vec3(position[0], position[1], position[2]);
        if (rotation)
            t.rotation = glm::vec3(rotation[0], rotation[1], rotation[2]);
        t.dirty = true;
    }
    if (physics)
        physics->addEntityTree(*world, e);
    const uint32_t id = bind(e, classKey);
    if (id == 0) {
        if (physics)
            physics->removeEntityTree(*world, e, false);
        world->destroyEntity(e);
        return {};
    }
    return {id, e};
}

void EntityHost::tick(float dt)
{
    if (!runtime || !world)
        return;
    std::vector<std::pair<uint32_t, uint32_t>> gone;
    for (const auto& [entity, instance] : instanceByEntity) {
        if (!world->registry.valid(static_cast<entt::entity>(entity)))
            gone.emplace_back(entity, instance);
    }
    for (const auto& [entity, instance] : gone) {
        if (physics)
            physics->removeEntity(static_cast<entt::entity>(entity));
        unbind(instance);
    }
    tickIds.clear();
    for (const auto& [instance, entity] : entityByInstance)
        tickIds.push_back(instance);
    // An instance destroyed by an earlier Tick of this frame is skipped.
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

std::vector<uint8_t> EntityHost::inheritedComponents(ContentManager& content,
                                                     const KestrixCodeClassAsset& asset)
{
    if (!asset.componentPayload.empty())
        return asset.componentPayload;
    const KestrixCode::ResolvedClass resolved = KestrixCode::resolveClassAsset(content, asset.name);
    for (const std::string& base : resolved.ancestors) {
        const KestrixCodeClassAsset* baseAsset = classAsset(content, base);
        if (baseAsset && !baseAsset->componentPayload.empty())
            return baseAsset->componentPayload;
    }
    return defaultComponents(resolved.engineBase);
}

std::vector<uint8_t> EntityHost::defaultComponents(const std::string& engineClass)
{
    if (!KestrixCode::engineClassIsA(engineClass, "Entity") ||
        KestrixCode::engineClassIsA(engineClass, "PlayerController"))
        return {};
    KestrixWorld scratch;
    const entt::entity e = scratch.createEntity(engineClass.empty() ? "Entity" : engineClass);
    entt::registry& reg = scratch.registry;
    reg.emplace_or_replace<TransformComponent>(e);
    if (KestrixCode::engineClassIsA(engineClass, "PlayerCharacter")) {
        reg.emplace_or_replace<CharacterControllerComponent>(e);
        ColliderComponent collider;
        collider.shape = ColliderShape::Capsule;
        collider.radius = 0.35f;
        collider.height = 1.8f;
        reg.emplace_or_replace<ColliderComponent>(e, collider);
        RigidBodyComponent body;
        body.type = BodyType::Kinematic;
        reg.emplace_or_replace<RigidBodyComponent>(e, body);
        reg.emplace_or_replace<SkeletalMeshComponent>(e);
        MovementComponent movement;
        movement.moveSpace = MoveSpace::Camera;
        movement.orientToMovement = true;
        reg.emplace_or_replace<MovementComponent>(e, movement);

        const entt::entity camera = scratch.createEntity("Camera");
        reg.emplace_or_replace<TransformComponent>(camera);
        CameraComponent lens;
        lens.isMain = true;
        reg.emplace_or_replace<CameraComponent>(camera, lens);
        reg.emplace_or_replace<CameraRigComponent>(camera);
        scratch.reparentEntity(camera, e);
    }
    return SceneSerializer().serializeSubtree(scratch, e);
}
