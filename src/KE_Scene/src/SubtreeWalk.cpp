#include "SubtreeWalk.h"

#include "KestrixScene/Components/CoreComponents.h"

#include "Diagnostics/Log.h"

#include <unordered_set>
#include <vector>

void walkSubtree(const entt::registry& reg, entt::entity top, const std::function<bool(entt::entity)>& enter)
{
    // An explicit stack: scene trees can be far deeper than the call stack.
    // Every entity pushes its children once, so the stack stays bounded too.
    std::unordered_set<entt::entity> entered;
    std::vector<entt::entity> stack{top};
    size_t repeats = 0;
    while (!stack.empty()) {
        const entt::entity e = stack.back();
        stack.pop_back();
        if (!reg.valid(e))
            continue;
        if (!entered.insert(e).second) {
            ++repeats;
            continue;
        }
        if (!enter(e))
            continue;
        if (const auto* h = reg.try_get<HierarchyComponent>(e))
            stack.insert(stack.end(), h->children.rbegin(), h->children.rend());
    }
    if (repeats > 0)
        KE_LOG(Scene, Warning,
               "The child lists below entity %u name an entity already reached %zu time(s) — the hierarchy "
               "is damaged (a loop or an entity listed twice); each entity was taken once.",
               entt::to_integral(top), repeats);
}
