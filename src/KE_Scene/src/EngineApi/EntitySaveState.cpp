// Capturing and applying the save state of one entity, and the active save
// game's entity-state table.

#include "KestrixScene/EngineApi/EntitySaveState.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace KE::api {
namespace {

using json = nlohmann::json;

const SaveStateComponent* enabledSaveState(const Ctx& ctx, entt::entity e)
{
    if (!ctx.world || !ctx.world->registry.valid(e))
        return nullptr;
    const auto* c = ctx.world->registry.try_get<SaveStateComponent>(e);
    return c && c->enabled ? c : nullptr;
}

bool isTopLevel(const KestrixWorld& world, entt::entity e)
{
    const auto* h = world.registry.try_get<HierarchyComponent>(e);
    return h && h->parent == world.root;
}

// Calls visit(bool& visible) for every visual component of the entity.
template <typename Visit>
void forVisuals(entt::registry& reg, entt::entity e, Visit&& visit)
{
    if (auto* c = reg.try_get<MeshComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<SkeletalMeshComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<LightComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<ParticleSystemComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<RopeComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<TrailComponent>(e))
        visit(c->visible);
    if (auto* c = reg.try_get<FoliageComponent>(e))
        visit(c->visible);
}

json vec3Json(const glm::dvec3& v)
{
    return json::array({v.x, v.y, v.z});
}

struct SaveGame {
    bool playing = false;
    std::string active;
    std::unordered_map<std::string, std::string> states;
};

SaveGame& saveGame()
{
    static SaveGame s;
    return s;
}

} // namespace

std::string entity::stateOf(const Ctx& ctx, entt::entity e)
{
    const SaveStateComponent* save = enabledSaveState(ctx, e);
    if (!save)
        return std::string();
    entt::registry& reg = ctx.world->registry;
    json state = json::object();
    if (save->saveTransform) {
        if (const auto* t = reg.try_get<TransformComponent>(e)) {
            glm::dvec3 pos(t->position);
            if (isTopLevel(*ctx.world, e))
                pos += ctx.world->originOffset;
            state["transform"] = {{"pos", vec3Json(pos)},
                                  {"rot", vec3Json(glm::dvec3(t->rotation))},
                                  {"scl", vec3Json(glm::dvec3(t->scale))}};
        }
    }
    if (save->saveVisibility) {
        bool any = false;
        bool shown = false;
        forVisuals(reg, e, [&](bool& visible) {
            any = true;
            shown = shown || visible;
        });
        state["visible"] = !any || shown;
    }
    return state.dump();
}

bool entity::applyState(const Ctx& ctx, entt::entity e, const std::string& text, uint8_t phases)
{
    const SaveStateComponent* save = enabledSaveState(ctx, e);
    if (!save)
        return false;
    const json state = json::parse(text, nullptr, false);
    if (!state.is_object())
        return false;
    entt::registry& reg = ctx.world->registry;
    if (phases & 1) {
        const auto transform = state.find("transform");
        auto* t = reg.try_get<TransformComponent>(e);
        if (transform != state.end() && transform->is_object() && save->saveTransform && t) {
            const auto read3 = [&](const char* key, auto apply) {
                const auto v = transform->find(key);
                if (v == transform->end() || !v->is_array() || v->size() < 3)
                    return;
                for (size_t i = 0; i < 3; ++i) {
                    if (!(*v)[i].is_number())
                        return;
                }
                apply(glm::dvec3((*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>()));
            };
            read3("pos", [&](glm::dvec3 p) {
                if (isTopLevel(*ctx.world, e))
                    p -= ctx.world->originOffset;
                t->position = glm::vec3(p);
            });
            read3("rot", [&](const glm::dvec3& r) { t->rotation = glm::vec3(r); });
            read3("scl", [&](const glm::dvec3& s) { t->scale = glm::vec3(s); });
            t->dirty = true;
        }
        const auto visible = state.find("visible");
        if (visible != state.end() && visible->is_boolean() && save->saveVisibility) {
            const bool show = visible->get<bool>();
            forVisuals(reg, e, [&](bool& v) { v = show; });
        }
    }
    if ((phases & 2) && state.contains("vars") && state["vars"].is_object() && save->saveScriptVars) {
        // Variables are restored by the KestrixCode bridge of the script API;
        // without it nothing here can hold them.
        KE_LOG(Script, Warning,
               "entity.applySavedState: the save holds script variables, but the entity runs no KestrixCode "
               "class — skipped");
    }
    return true;
}

bool save::inPlayMode()
{
    return saveGame().playing;
}

void save::setPlayMode(bool playing)
{
    saveGame().playing = playing;
}

std::string save::activeId()
{
    return saveGame().active;
}

void save::setActive(const std::string& id)
{
    saveGame().active = id;
    saveGame().states.clear();
}

std::string save::entityState(const std::string& key)
{
    const SaveGame& s = saveGame();
    if (s.active.empty())
        return std::string();
    const auto it = s.states.find(key);
    return it == s.states.end() ? std::string() : it->second;
}

bool save::setEntityState(const std::string& key, const std::string& text)
{
    SaveGame& s = saveGame();
    if (s.active.empty())
        return false;
    s.states[key] = text;
    return true;
}

} // namespace KE::api
