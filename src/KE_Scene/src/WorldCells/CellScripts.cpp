// Starting and stopping the class instances and text scripts of a cell.

#include "KestrixScene/CellState.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/EntityHost.h"
#include "KestrixScene/KestrixWorld.h"
#include "SubtreeWalk.h"

namespace KE {

uint32_t startCellScripts(const CellScriptHosts& hosts, KestrixWorld& world,
                          const std::vector<entt::entity>& entities)
{
    std::vector<entt::entity> kept;
    for (entt::entity e : entities) {
        if (!world.registry.valid(e))
            continue;
        if (hosts.entityHost && hosts.entityHost->instanceOf(e) != 0)
            continue;
        if (hosts.entityScripts && hosts.entityScripts->count(static_cast<uint32_t>(e)))
            continue;
        kept.push_back(e);
    }
    if (kept.empty())
        return 0;
    uint32_t started = hosts.entityHost ? hosts.entityHost->bindFor(kept) : 0;
    // Text scripts start through the script host once one is given; none
    // exists in this library yet.
    return started;
}

uint32_t stopCellScripts(const CellScriptHosts& hosts, KestrixWorld& world, entt::entity root)
{
    if (!world.registry.valid(root))
        return 0;
    std::vector<entt::entity> subtree;
    walkSubtree(world.registry, root, [&](entt::entity e) {
        subtree.push_back(e);
        return true;
    });
    uint32_t stopped = 0;
    if (hosts.entityHost) {
        std::vector<uint32_t> instances;
        for (entt::entity e : subtree) {
            if (const uint32_t id = hosts.entityHost->instanceOf(e))
                instances.push_back(id);
        }
        for (uint32_t id : instances)
            hosts.entityHost->unbind(id);
        stopped += static_cast<uint32_t>(instances.size());
    }
    if (hosts.entityScripts) {
        for (entt::entity e : subtree) {
            if (hosts.entityScripts->erase(static_cast<uint32_t>(e)) > 0)
                ++stopped; // the instance itself is the script host's to destroy
        }
    }
    return stopped;
}

} // namespace KE
