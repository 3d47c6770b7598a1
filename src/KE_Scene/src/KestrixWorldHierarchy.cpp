// KestrixWorld: the entity tree — ancestry, re-parenting, sibling order and sorting.

#include "KestrixScene/KestrixWorld.h"

#include "KestrixScene/Components/LightComponents.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Case-insensitive byte order: the first differing lower-cased byte decides,
// else the shorter name comes first.
bool nameLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
        const auto y = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

// A parent chain can be no longer than the number of live entities; a walk
// that goes further has met a loop, which is reported and ends the walk.
bool KestrixWorld::isAncestorOf(entt::entity a, entt::entity b) const
{
    const size_t limit = registry.storage<entt::entity>()->in_use();
    entt::entity x = b;
    for (size_t steps = 0; steps <= limit; ++steps) {
        if (!registry.valid(x))
            return false;
        if (a == x)
            return true;
        const HierarchyComponent* h = hierarchyOf(x);
        if (!h)
            return false;
        x = h->parent;
    }
    KE_LOG(World, Warning,
           "The parent chain of entity %u loops back on itself — the hierarchy is damaged; the walk up its "
           "ancestors stops at the loop.",
           entt::to_integral(b));
    return false;
}

bool KestrixWorld::reparentEntity(entt::entity child, entt::entity parent)
{
    if (child == parent || child == root || registry.all_of<EnvironmentLightComponent>(child) ||
        (parent != root && registry.all_of<EnvironmentLightComponent>(parent)))
        return false;
    if (!registry.valid(child) || !registry.valid(parent))
        return false;
    if (isAncestorOf(child, parent)) {
        KE_LOG(World, Warning, "Reparent of entity %u under %u rejected: would create a cycle",
               entt::to_integral(child), entt::to_integral(parent));
        return false;
    }
    HierarchyComponent* own = hierarchyOf(child);
    HierarchyComponent* target = hierarchyOf(parent);
    if (!own || !target)
        return false;

    if (own->parent == parent) {
        const auto listed = std::count(target->children.begin(), target->children.end(), child);
        if (listed == 1)
            return true;
        // The parent link and the child list disagree: list the child exactly once, at the end.
        KE_LOG(Scene, Warning,
               "Scene repair: entity %u names %u as its parent, which listed it %zu time(s) — it is now "
               "listed once, as the last child.",
               entt::to_integral(child), entt::to_integral(parent), static_cast<size_t>(listed));
    }

    if (own->parent != entt::null)
        if (HierarchyComponent* old = hierarchyOf(own->parent))
            std::erase(old->children, child);
    target->children.push_back(child);
    own->parent = parent;
    hierarchyDirty = true;
    ++hierarchyRevision;
    return true;
}

bool KestrixWorld::moveChild(entt::entity e, int delta)
{
    if (delta == 0 || !registry.valid(e) || e == root || registry.all_of<EnvironmentLightComponent>(e))
        return false;
    const HierarchyComponent* own = hierarchyOf(e);
    if (!own || own->parent == entt::null)
        return false;
    HierarchyComponent* parent = hierarchyOf(own->parent);
    if (!parent)
        return false;
    auto& siblings = parent->children;
    const auto found = std::find(siblings.begin(), siblings.end(), e);
    if (found == siblings.end())
        return false;

    const int64_t from = found - siblings.begin();
    const int64_t to = std::clamp<int64_t>(from + delta, 0, static_cast<int64_t>(siblings.size()) - 1);
    if (to == from)
        return false;
    siblings.erase(found);
    siblings.insert(siblings.begin() + to, e);
    hierarchyDirty = true;
    ++hierarchyRevision;
    return true;
}

bool KestrixWorld::placeNextTo(entt::entity e, entt::entity target, bool after)
{
    if (e == target || e == root || target == root || !registry.valid(e) || !registry.valid(target) ||
        registry.all_of<EnvironmentLightComponent>(e))
        return false;
    const HierarchyComponent* targetHierarchy = hierarchyOf(target);
    if (!targetHierarchy || targetHierarchy->parent == entt::null)
        return false;
    const entt::entity parent = targetHierarchy->parent;
    if (!reparentEntity(e, parent))
        return false;

    const HierarchyComponent* parentHierarchy = hierarchyOf(parent);
    if (!parentHierarchy)
        return false;
    const auto& siblings = parentHierarchy->children;
    const auto q = std::find(siblings.begin(), siblings.end(), e);
    const auto s = std::find(siblings.begin(), siblings.end(), target);
    if (q == siblings.end() || s == siblings.end())
        return false;

    const int64_t from = q - siblings.begin();
    const int64_t at = s - siblings.begin();
    const int64_t wanted = at + (after ? 1 : 0) - (from < at ? 1 : 0);
    moveChild(e, static_cast<int>(wanted - from));
    hierarchyDirty = true;
    return true;
}

bool KestrixWorld::sortChildrenByName(entt::entity parent)
{
    HierarchyComponent* h = hierarchyOf(parent);
    if (!h || h->children.size() < 2)
        return false;

    const auto nameOf = [this](entt::entity e) -> std::string_view {
        const auto* name = registry.valid(e) ? registry.try_get<NameComponent>(e) : nullptr;
        return name ? std::string_view{name->name} : std::string_view{};
    };
    std::vector<entt::entity> sorted = h->children;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](entt::entity a, entt::entity b) { return nameLess(nameOf(a), nameOf(b)); });
    if (sorted == h->children)
        return false;
    h->children = std::move(sorted);
    hierarchyDirty = true;
    ++hierarchyRevision;
    return true;
}
