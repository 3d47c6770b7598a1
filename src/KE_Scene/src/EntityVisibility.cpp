#include "KestrixScene/EntityVisibility.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/FoliageComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/Components/SkeletalAnimationComponents.h"

#include <unordered_set>
#include <vector>

namespace KE {

namespace {

// The drawing components in their visiting order.
template <typename F>
void forEachDrawing(F&& visit)
{
    visit.template operator()<MeshComponent>();
    visit.template operator()<SkeletalMeshComponent>();
    visit.template operator()<LightComponent>();
    visit.template operator()<ParticleSystemComponent>();
    visit.template operator()<FoliageComponent>();
    visit.template operator()<RopeComponent>();
    visit.template operator()<TrailComponent>();
}

// Depth first in child order, each entity once; `visit` returns false to stop.
template <typename Registry, typename F>
void walkSubtree(Registry& registry, entt::entity root, F&& visit)
{
    std::vector<entt::entity> stack{root};
    std::unordered_set<entt::entity> seen;
    while (!stack.empty()) {
        const entt::entity e = stack.back();
        stack.pop_back();
        if (!registry.valid(e) || !seen.insert(e).second)
            continue;
        if (!visit(e))
            return;
        if (const HierarchyComponent* h = registry.template try_get<HierarchyComponent>(e))
            stack.insert(stack.end(), h->children.rbegin(), h->children.rend());
    }
}

} // namespace

void setEntityVisible(entt::registry& registry, entt::entity entity, bool visible)
{
    forEachDrawing([&]<typename C>() {
        if (C* c = registry.try_get<C>(entity))
            c->visible = visible;
    });
}

VisibilityState entityVisibility(const entt::registry& registry, entt::entity entity)
{
    bool found = false;
    bool visible = false;
    forEachDrawing([&]<typename C>() {
        if (const C* c = registry.try_get<C>(entity)) {
            found = true;
            visible = visible || c->visible;
        }
    });
    return visible ? VisibilityState::Visible : found ? VisibilityState::Hidden : VisibilityState::None;
}

void setSubtreeVisible(entt::registry& registry, entt::entity entity, bool visible)
{
    walkSubtree(registry, entity, [&](entt::entity e) {
        setEntityVisible(registry, e, visible);
        return true;
    });
}

VisibilityState subtreeVisibility(const entt::registry& registry, entt::entity entity)
{
    VisibilityState result = VisibilityState::None;
    walkSubtree(registry, entity, [&](entt::entity e) {
        const VisibilityState own = entityVisibility(registry, e);
        if (own != VisibilityState::None)
            result = own;
        return own != VisibilityState::Visible;
    });
    return result;
}

bool isEntityActiveSelf(const entt::registry& registry, entt::entity entity)
{
    return registry.valid(entity) && !registry.all_of<InactiveComponent>(entity);
}

bool isEntityActive(const entt::registry& registry, entt::entity entity)
{
    if (!registry.valid(entity))
        return false;
    // The entity and at most 255 ancestors: the bound also ends a looping chain.
    entt::entity e = entity;
    for (int tested = 0; tested < 256; ++tested) {
        if (registry.all_of<InactiveComponent>(e))
            return false;
        const HierarchyComponent* h = registry.try_get<HierarchyComponent>(e);
        if (!h || h->parent == entt::null || !registry.valid(h->parent))
            return true;
        e = h->parent;
    }
    return true;
}

bool anyEntityInactive(const entt::registry& registry)
{
    const auto* inactive = registry.storage<InactiveComponent>();
    return inactive && !inactive->empty();
}

void setEntityActive(entt::registry& registry, entt::entity entity, bool active)
{
    if (!registry.valid(entity))
        return;
    if (active)
        registry.remove<InactiveComponent>(entity);
    else
        registry.get_or_emplace<InactiveComponent>(entity);
}

} // namespace KE
