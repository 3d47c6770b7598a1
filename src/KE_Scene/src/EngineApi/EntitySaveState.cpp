// Capturing and applying the save state of one entity, and the active save
// game's entity-state table.

#include "KestrixScene/EngineApi/EntitySaveState.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/EngineApi/SaveValueJson.h"
#include "KestrixScene/EntityHost.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"
#include "KestrixCode/Runtime.h"
#include "Project/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

// The KestrixCode object the entity runs, or 0.
uint32_t scriptInstance(const Ctx& ctx, entt::entity e)
{
    if (!ctx.runtime || !ctx.entityHost)
        return 0;
    return ctx.entityHost->instanceOf(e);
}

json captureVars(const Ctx& ctx, entt::entity e)
{
    json vars = json::object();
    const uint32_t instance = scriptInstance(ctx, e);
    if (instance == 0)
        return vars;
    for (const std::string& name : ctx.runtime->savedVariablesOf(instance))
        vars[name] = save::valueToJson(ctx.runtime->getVariable(instance, name));
    return vars;
}

// The first non-empty "__type" of the objects of a saved container.
std::string savedElementType(const json& saved)
{
    const json* list = &saved;
    if (saved.is_object()) {
        const auto values = saved.find("values");
        if (values == saved.end())
            return std::string();
        list = &*values;
    }
    if (!list->is_array())
        return std::string();
    for (const json& element : *list) {
        if (!element.is_object())
            continue;
        const auto type = element.find("__type");
        if (type != element.end() && type->is_string() && !type->get_ref<const std::string&>().empty())
            return type->get<std::string>();
    }
    return std::string();
}

// A struct variable whose current value does not name its type (a fresh
// variable of a class whose default left it out) takes it from its own
// elements or from the saved text, so its fields can be decoded.
void recoverStructType(KE::StructField& field, const KestrixCode::Value& current, const json& saved)
{
    if (field.type != KestrixCode::PinType::Struct || !field.typeName.empty())
        return;
    if (!field.isArray) {
        if (saved.is_object()) {
            const auto type = saved.find("__type");
            if (type != saved.end() && type->is_string())
                field.typeName = type->get<std::string>(); // may stay empty
        }
        return;
    }
    if (!current.items.empty())
        field.typeName = current.items.front().typeName;
    if (field.typeName.empty())
        field.typeName = savedElementType(saved);
}

void applyVars(const Ctx& ctx, entt::entity e, const json& vars)
{
    const uint32_t instance = scriptInstance(ctx, e);
    if (instance == 0) {
        KE_LOG(Script, Warning,
               "entity.applySavedState: the save holds script variables, but the entity runs no KestrixCode "
               "class — skipped");
        return;
    }
    const std::vector<std::string> names = ctx.runtime->savedVariablesOf(instance);
    std::string skipped;
    for (const auto& [name, saved] : vars.items()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            skipped += (skipped.empty() ? "" : ", ") + name;
            continue;
        }
        const KestrixCode::Value current = ctx.runtime->getVariable(instance, name);
        KE::StructField field;
        field.type = current.type;
        field.isArray = current.arr;
        field.container = current.ctr;
        field.keyType = current.keyType;
        field.typeName = current.typeName;
        field.keyTypeName = current.keyTypeName;
        recoverStructType(field, current, saved);
        ctx.runtime->setVariable(instance, name, save::valueFromJson(saved, field));
    }
    if (!skipped.empty())
        KE_LOG(Script, Info,
               "entity.applySavedState: not a Save Game variable of the class (any more), left as it is: %s",
               skipped.c_str());
}

// Compact text; text that is not valid UTF-8 (a script may fill a string
// with any bytes) has the bad bytes replaced instead of failing the capture.
std::string stateText(const json& state)
{
    return state.dump(-1, ' ', false, json::error_handler_t::replace);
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

json captureStateJson(const Ctx& ctx, entt::entity e, const SaveStateComponent* save)
{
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
    if (save->saveScriptVars) {
        json vars = captureVars(ctx, e);
        if (!vars.empty())
            state["vars"] = std::move(vars);
    }
    return state;
}

// The play-mode guard of saveState and applySavedState: the entity's enabled
// SaveStateComponent, with its key in `key`, or null after a warning.
const SaveStateComponent* saveStateGuard(const char* function, const Ctx& ctx, entt::entity e,
                                         std::string& key)
{
    if (!save::inPlayMode()) {
        KE_LOG(Script, Warning,
               "entity.%s: only available in play mode (the editor's SceneSerializer owns edit-mode state)",
               function);
        return nullptr;
    }
    if (save::activeId().empty()) {
        KE_LOG(Script, Warning, "entity.%s: no active save — call save.create/load first", function);
        return nullptr;
    }
    key = entity::entityUuidKey(ctx, e);
    if (key.empty()) {
        KE_LOG(Script, Warning, "entity.%s: invalid entity", function);
        return nullptr;
    }
    const SaveStateComponent* save = enabledSaveState(ctx, e);
    if (!save)
        KE_LOG(Script, Warning, "entity.%s: entity has no enabled SaveStateComponent", function);
    return save;
}

} // namespace

std::string entity::entityUuidKey(const Ctx& ctx, entt::entity e)
{
    if (!ctx.world || !ctx.world->registry.valid(e))
        return std::string();
    const auto* id = ctx.world->registry.try_get<EntityIdComponent>(e);
    return id ? std::to_string(id->uuid.hi) + ":" + std::to_string(id->uuid.lo) : std::string();
}

std::string entity::stateOf(const Ctx& ctx, entt::entity e)
{
    const SaveStateComponent* save = enabledSaveState(ctx, e);
    return save ? stateText(captureStateJson(ctx, e, save)) : std::string();
}

bool entity::saveState(const Ctx& ctx, entt::entity e)
{
    std::string key;
    const SaveStateComponent* save = saveStateGuard("saveState", ctx, e, key);
    return save && save::setEntityState(key, stateText(captureStateJson(ctx, e, save)));
}

bool entity::hasSavedState(const Ctx& ctx, entt::entity e)
{
    const std::string key = entityUuidKey(ctx, e);
    return !key.empty() && save::hasEntityState(key);
}

bool entity::applySavedState(const Ctx& ctx, entt::entity e)
{
    std::string key;
    if (!saveStateGuard("applySavedState", ctx, e, key))
        return false;
    const std::string text = save::entityState(key);
    if (text.empty()) {
        KE_LOG(Script, Warning, "entity.applySavedState: the active save holds no state for this entity");
        return false;
    }
    return applyState(ctx, e, text, 3);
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
    if ((phases & 2) && save->saveScriptVars) {
        const auto vars = state.find("vars");
        if (vars != state.end() && vars->is_object())
            applyVars(ctx, e, *vars);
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

bool save::hasEntityState(const std::string& key)
{
    const SaveGame& s = saveGame();
    return !s.active.empty() && s.states.count(key) != 0;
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
