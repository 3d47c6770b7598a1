// Sync graphs of animator state machines feeding their parameters.

#include "KestrixScene/AnimatorHost.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "ContentManager/ContentManager.h"
#include "Diagnostics/Log.h"
#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/Runtime.h"

#include <functional>

namespace {

uint32_t entityNumber(entt::entity e)
{
    return static_cast<uint32_t>(e);
}

} // namespace

void AnimatorHost::begin(KestrixCode::Runtime* rt, KestrixWorld* w, ContentManager* cm)
{
    end();
    runtime = rt;
    world = w;
    content = cm;
    if (!world)
        return;
    std::vector<entt::entity> animated;
    for (const entt::entity e : world->registry.view<AnimatorStateMachineComponent>())
        animated.push_back(e);
    size_t running = 0;
    for (entt::entity e : animated)
        running += bind(e) != 0;
    if (running > 0)
        KE_LOG(KestrixCode, Info, "AnimatorHost: %zu sync graph(s) running", running);
}

void AnimatorHost::end()
{
    std::vector<uint32_t> ids;
    ids.reserve(instanceByEntity.size());
    for (const auto& [entity, instance] : instanceByEntity)
        ids.push_back(instance);
    instanceByEntity.clear();
    if (runtime) {
        for (uint32_t id : ids)
            runtime->destroy(id);
    }
    assetByEntity.clear();
    pushedVariables.clear();
    runtime = nullptr;
    world = nullptr;
    content = nullptr;
}

uint32_t AnimatorHost::bind(entt::entity e)
{
    if (!runtime || !world || !content || !world->registry.valid(e))
        return 0;
    const uint32_t key = entityNumber(e);
    const auto* component = world->registry.try_get<AnimatorStateMachineComponent>(e);
    const KE::UUID wanted = component ? component->stateMachineAsset : KE::UUID();
    const AnimatorStateMachineAsset* asset =
        wanted.isNull() ? nullptr : content->getAnimatorStateMachine(wanted);

    if (auto known = assetByEntity.find(key); known != assetByEntity.end() && known->second != wanted)
        unbind(e);
    if (!asset || asset->syncJson.empty())
        return 0;
    if (auto running = instanceByEntity.find(key); running != instanceByEntity.end())
        return running->second;

    KestrixCode::ClassIdentity identity;
    identity.classKey = asset->name;
    uint32_t id = 0;
    if (KestrixCode::CompiledPtr compiled = KestrixCode::compiledClasses().create(asset->name)) {
        id = runtime->addCompiled(std::move(compiled), KestrixCode::HostBindings{}, std::move(identity));
    } else {
        KestrixCode::Graph graph;
        if (!KestrixCode::fromJson(asset->syncJson, graph)) {
            const size_t version = std::hash<std::string>{}(asset->syncJson);
            auto reported = reportedBrokenSync.find(wanted);
            if (reported == reportedBrokenSync.end() || reported->second != version) {
                reportedBrokenSync[wanted] = version;
                KE_LOG(
                    KestrixCode, Error,
                    "Animator '%s': its sync graph did not parse — the state machine's parameters will keep "
                    "their defaults",
                    asset->name.c_str());
            }
            return 0;
        }
        id = runtime->add(std::move(graph), KestrixCode::HostBindings{}, std::move(identity));
    }
    if (id == 0)
        return 0;
    runtime->setOwnedEntity(id, key);
    instanceByEntity[key] = id;
    assetByEntity[key] = wanted;
    runtime->fireConstruct(id);
    std::vector<std::string>& pushed = pushedVariables[key];
    pushed.clear();
    for (const auto& [name, value] : runtime->variablesSnapshot(id))
        if (value.type == KestrixCode::PinType::Float && !value.arr)
            pushed.push_back(name);
    return id;
}

void AnimatorHost::unbind(entt::entity e)
{
    const uint32_t key = entityNumber(e);
    if (auto running = instanceByEntity.find(key); running != instanceByEntity.end()) {
        if (runtime)
            runtime->destroy(running->second);
        instanceByEntity.erase(running);
        pushedVariables.erase(key);
    }
    assetByEntity.erase(key);
}

void AnimatorHost::fireUpdate(entt::entity e, float dt)
{
    if (!runtime || !world)
        return;
    const uint32_t key = entityNumber(e);
    const auto running = instanceByEntity.find(key);
    if (running == instanceByEntity.end())
        return;
    const uint32_t id = running->second;
    KestrixCode::Value frameTime;
    frameTime.f = dt;
    runtime->fireEvent(id, "Update", 0, frameTime);
    const auto pushed = pushedVariables.find(key);
    if (pushed == pushedVariables.end() || pushed->second.empty() || !world->registry.valid(e))
        return;
    auto* component = world->registry.try_get<AnimatorStateMachineComponent>(e);
    if (!component)
        return;
    for (const std::string& name : pushed->second)
        component->params[name] = runtime->getVariable(id, name).f;
}
