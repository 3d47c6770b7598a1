// KestrixWorld: the built-in sky, weather, Sun and Moon entities and the
// repairs that run after a scene document was applied.

#include "KestrixScene/KestrixWorld.h"

#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/TerrainComponents.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Role = EnvironmentLightComponent::Role;

constexpr std::array<Role, 2> kRoles{Role::Sun, Role::Moon};

const char* roleName(Role role)
{
    return role == Role::Sun ? "Sun" : "Moon";
}

// The holders of T in the registry's iteration order (the last packed first).
template <typename T>
std::vector<entt::entity> holders(const entt::registry& registry)
{
    std::vector<entt::entity> out;
    if (const entt::sparse_set* set = registry.storage<T>())
        out.assign(set->begin(), set->end());
    return out;
}

template <typename T>
entt::entity firstHolder(const entt::registry& registry)
{
    const entt::sparse_set* set = registry.storage<T>();
    return set && !set->empty() ? *set->begin() : entt::entity{entt::null};
}

template <typename T>
size_t holderCount(const entt::registry& registry)
{
    const entt::sparse_set* set = registry.storage<T>();
    return set ? set->size() : 0;
}

// The light a new built-in Sun or Moon gets.
LightComponent builtinLight()
{
    LightComponent light;
    light.type = LightType::Directional;
    light.color = glm::vec3{1.0f, 1.0f, 1.0f};
    light.intensity = 1.0f;
    light.range = 10.0f;
    light.spotAngle = 30.0f;
    light.cullDistance = 0.0f;
    light.castsShadow = false;
    light.visible = true;
    return light;
}

} // namespace

entt::entity KestrixWorld::environmentEntity() const
{
    return firstHolder<EnvironmentComponent>(registry);
}

entt::entity KestrixWorld::weatherEntity() const
{
    return firstHolder<WeatherComponent>(registry);
}

entt::entity KestrixWorld::addSky()
{
    if (const entt::entity sky = environmentEntity(); sky != entt::null)
        return sky;
    const entt::entity sky = createEntity("Sky");
    registry.emplace<EnvironmentComponent>(sky);
    ensureEnvironmentLights();
    return sky;
}

void KestrixWorld::removeSky()
{
    const entt::entity sky = environmentEntity();
    if (sky == entt::null)
        return;
    if (sky == root) {
        registry.remove<EnvironmentComponent>(root);
        ensureEnvironmentLights();
    } else {
        detachAndDestroy(sky);
    }
    hierarchyDirty = true;
}

entt::entity KestrixWorld::addWeather()
{
    if (const entt::entity weather = weatherEntity(); weather != entt::null)
        return weather;
    const entt::entity weather = createEntity("Weather");
    registry.emplace<WeatherComponent>(weather);
    return weather;
}

void KestrixWorld::removeWeather()
{
    const entt::entity weather = weatherEntity();
    if (weather == entt::null)
        return;
    if (weather == root)
        registry.remove<WeatherComponent>(root);
    else
        destroyEntity(weather);
}

void KestrixWorld::migrateLegacyRootEnvironment()
{
    if (const auto* environment = registry.try_get<EnvironmentComponent>(root)) {
        EnvironmentComponent moved = *environment;
        registry.remove<EnvironmentComponent>(root);
        registry.emplace<EnvironmentComponent>(createEntity("Sky"), moved);
    }
    if (const auto* weather = registry.try_get<WeatherComponent>(root)) {
        WeatherComponent moved = *weather;
        registry.remove<WeatherComponent>(root);
        registry.emplace<WeatherComponent>(createEntity("Weather"), std::move(moved));
    }
}

void KestrixWorld::ensureEnvironmentLights()
{
    const entt::entity sky = environmentEntity();
    if (sky == entt::null) {
        for (const entt::entity light : holders<EnvironmentLightComponent>(registry))
            if (registry.valid(light))
                detachAndDestroy(light);
        hierarchyDirty = true;
        return;
    }

    // One light per role, the first in storage order; later ones go silently.
    std::array<entt::entity, 2> slots{entt::null, entt::null};
    std::vector<entt::entity> duplicates;
    for (const auto [light, marker] : registry.storage<EnvironmentLightComponent>().each()) {
        entt::entity* slot = nullptr;
        if (marker.role == Role::Sun || marker.role == Role::Moon)
            slot = &slots[static_cast<size_t>(marker.role)];
        if (slot && *slot == entt::null)
            *slot = light;
        else
            duplicates.push_back(light);
    }
    for (const entt::entity light : duplicates)
        if (registry.valid(light))
            detachAndDestroy(light);

    // Hanging a light that holds the sky below it under the sky would close a
    // loop in the tree: such a light stops being built-in and a new one is made.
    for (entt::entity& slot : slots) {
        if (slot == entt::null || !isAncestorOf(slot, sky))
            continue;
        const Role role = registry.get<EnvironmentLightComponent>(slot).role;
        registry.remove<EnvironmentLightComponent>(slot);
        KE_LOG(
            Scene, Warning,
            "Scene repair: the built-in '%s' light held the sky entity below it, so it could not hang under "
            "the sky — it became a plain light and a new built-in light was made.",
            roleName(role));
        slot = entt::null;
    }

    // Directional lights named "Sun" or "Moon" without the marker, directly
    // under a sky (never one that holds the used sky below it).
    const auto strayLights = [this, sky] {
        std::vector<entt::entity> found;
        for (const entt::entity holder : holders<EnvironmentComponent>(registry)) {
            const HierarchyComponent* h = hierarchyOf(holder);
            if (!h)
                continue;
            for (const entt::entity child : h->children) {
                if (!registry.valid(child) || registry.all_of<EnvironmentLightComponent>(child))
                    continue;
                const auto* light = registry.try_get<LightComponent>(child);
                const auto* name = registry.try_get<NameComponent>(child);
                if (!light || light->type != LightType::Directional || !name ||
                    (name->name != "Sun" && name->name != "Moon") || isAncestorOf(child, sky) ||
                    std::find(found.begin(), found.end(), child) != found.end())
                    continue;
                found.push_back(child);
            }
        }
        return found;
    };

    for (const Role role : kRoles) {
        entt::entity& light = slots[static_cast<size_t>(role)];
        const std::string wanted = roleName(role);
        if (light == entt::null) {
            for (const entt::entity candidate : strayLights()) {
                if (registry.get<NameComponent>(candidate).name != wanted)
                    continue;
                registry.emplace<EnvironmentLightComponent>(candidate, EnvironmentLightComponent{role});
                if (!registry.all_of<TransformComponent>(candidate))
                    registry.emplace<TransformComponent>(candidate);
                KE_LOG(
                    Scene, Warning,
                    "Scene repair: adopted a stray '%s' light as the built-in environment light (scene file "
                    "carried a duplicate).",
                    wanted.c_str());
                light = candidate;
                break;
            }
        }
        if (light == entt::null) {
            light = createEntity(wanted);
            registry.emplace<TransformComponent>(light);
            registry.emplace<LightComponent>(light, builtinLight());
            registry.emplace<EnvironmentLightComponent>(light, EnvironmentLightComponent{role});
        }

        auto& own = registry.get_or_emplace<HierarchyComponent>(light);
        if (own.parent != sky && own.parent != entt::null)
            if (HierarchyComponent* old = hierarchyOf(own.parent))
                std::erase(old->children, light);
        if (own.parent != sky) {
            own.parent = sky;
            ++hierarchyRevision;
        }
        auto& skyChildren = registry.get_or_emplace<HierarchyComponent>(sky).children;
        if (std::find(skyChildren.begin(), skyChildren.end(), light) == skyChildren.end()) {
            skyChildren.push_back(light);
            ++hierarchyRevision;
        }
    }

    for (const entt::entity stray : strayLights()) {
        if (!registry.valid(stray))
            continue;
        KE_LOG(Scene, Warning, "Scene repair: removed a leftover duplicate environment light.");
        detachAndDestroy(stray);
    }

    warnOnDuplicateEnvironmentEntities();
    syncEnvironmentLights();
    hierarchyDirty = true;
}

void KestrixWorld::syncEnvironmentLights()
{
    const entt::entity sky = environmentEntity();
    if (sky == entt::null)
        return;
    const auto& environment = registry.get<EnvironmentComponent>(sky);
    for (const auto [e, marker, light] : registry.view<EnvironmentLightComponent, LightComponent>().each()) {
        if (marker.role == Role::Sun) {
            light.color = environment.sunColor;
            light.intensity = environment.sunIntensity;
        } else if (marker.role == Role::Moon) {
            light.color = environment.moonColor;
            light.intensity = environment.moonIntensity;
        }
    }
}

void KestrixWorld::warnOnDuplicateEnvironmentEntities() const
{
    if (const size_t skies = holderCount<EnvironmentComponent>(registry); skies > 1)
        KE_LOG(
            Scene, Warning,
            "Scene has %zu Sky entities — only one is used (the others are inert). Delete the extras in the "
            "Outliner.",
            skies);
    if (const size_t weathers = holderCount<WeatherComponent>(registry); weathers > 1)
        KE_LOG(
            Scene, Warning,
            "Scene has %zu Weather entities — only one is used (the others are inert). Delete the extras in "
            "the Outliner.",
            weathers);
}

void KestrixWorld::purgeOrphanedGeneratedEntities()
{
    struct Orphan {
        entt::entity terrain;
        entt::entity entity;
    };
    std::vector<Orphan> orphans;
    for (const entt::entity terrain : holders<TerrainComponent>(registry)) {
        const HierarchyComponent* h = hierarchyOf(terrain);
        if (!h)
            continue;
        for (const entt::entity child : h->children) {
            if (!registry.valid(child) ||
                registry.any_of<TerrainChunkComponent, WaterSurfaceComponent>(child))
                continue;
            const auto* name = registry.try_get<NameComponent>(child);
            if (!name || (name->name != "TerrainChunk" && name->name != "WaterSurface"))
                continue;
            if (std::none_of(orphans.begin(), orphans.end(),
                             [child](const Orphan& o) { return o.entity == child; }))
                orphans.push_back(Orphan{terrain, child});
        }
    }
    if (orphans.empty())
        return;

    KE_LOG(Scene, Warning,
           "Scene repair: removed %zu orphaned terrain chunk(s) from the scene file (they are regenerated "
           "from the "
           "TerrainComponent).",
           orphans.size());
    for (const Orphan& orphan : orphans) {
        if (HierarchyComponent* h = hierarchyOf(orphan.terrain))
            std::erase(h->children, orphan.entity);
        if (registry.valid(orphan.entity))
            detachAndDestroy(orphan.entity);
    }
    hierarchyDirty = true;
}
