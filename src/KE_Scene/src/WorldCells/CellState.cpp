// Keeping what changed in a streamed cell's entities across its unload.

#include "KestrixScene/CellState.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/EngineApi/EntitySaveState.h"
#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

namespace KE {
namespace {

bool activeSaveInPlay()
{
    return api::save::inPlayMode() && !api::save::activeId().empty();
}

} // namespace

std::string CellState::saveKey(const KE::UUID& uuid)
{
    return std::to_string(uuid.hi) + ":" + std::to_string(uuid.lo);
}

const std::string* CellState::stateOf(const KE::UUID& uuid) const
{
    const auto it = saved.find(uuid);
    return it == saved.end() ? nullptr : &it->second;
}

std::string CellState::restoreText(const KE::UUID& uuid) const
{
    if (const std::string* text = stateOf(uuid))
        return *text;
    if (activeSaveInPlay())
        return api::save::entityState(saveKey(uuid));
    return std::string();
}

void CellState::sliceBuilt(const api::Ctx& ctx, entt::entity root, const std::vector<entt::entity>& slice,
                           bool keepsIds)
{
    if (!ctx.world)
        return;
    if (!keepsIds) {
        if (!warnedNoIds) {
            KE_LOG(World, Warning,
                   "Cell state: a cell without stable ids (no version-2 head) keeps nothing of what changed "
                   "in it "
                   "over an unload; split the scene again to fix it");
            warnedNoIds = true;
        }
        return;
    }
    std::vector<KE::UUID>& list = cells[root];
    entt::registry& reg = ctx.world->registry;
    for (entt::entity e : slice) {
        if (e == root || !reg.valid(e))
            continue;
        const auto* id = reg.try_get<EntityIdComponent>(e);
        if (!id)
            continue;
        list.push_back(id->uuid);
        const std::string text = restoreText(id->uuid);
        if (!text.empty())
            api::entity::applyState(ctx, e, text, 1);
    }
}

void CellState::cellBuilt(const api::Ctx& ctx, entt::entity root)
{
    const auto it = cells.find(root);
    if (it == cells.end() || !ctx.world)
        return;
    if (saved.empty() && !activeSaveInPlay())
        return;
    for (const KE::UUID& uuid : it->second) {
        const std::string text = restoreText(uuid);
        if (text.empty())
            continue;
        const entt::entity e = ctx.world->findByEntityId(uuid);
        if (e != entt::null)
            api::entity::applyState(ctx, e, text, 2);
    }
}

void CellState::cellUnloading(const api::Ctx& ctx, entt::entity root)
{
    const auto it = cells.find(root);
    if (it == cells.end())
        return;
    if (!ctx.world || !ctx.world->registry.valid(root)) {
        cells.erase(it);
        return;
    }
    entt::registry& reg = ctx.world->registry;
    std::unordered_map<KE::UUID, entt::entity> alive;
    std::vector<entt::entity> stack{root};
    while (!stack.empty()) {
        const entt::entity e = stack.back();
        stack.pop_back();
        if (e != root) {
            if (const auto* id = reg.try_get<EntityIdComponent>(e))
                alive.emplace(id->uuid, e);
        }
        if (const auto* h = reg.try_get<HierarchyComponent>(e)) {
            for (entt::entity c : h->children) {
                if (reg.valid(c))
                    stack.push_back(c);
            }
        }
    }
    for (const KE::UUID& uuid : it->second) {
        const auto found = alive.find(uuid);
        if (found == alive.end()) {
            removed.insert(uuid);
            saved.erase(uuid);
            continue;
        }
        std::string text = api::entity::stateOf(ctx, found->second);
        if (!text.empty())
            saved[uuid] = std::move(text);
    }
    cells.erase(it);
}

void CellState::forgetCell(entt::entity root)
{
    cells.erase(root);
}

void CellState::reset()
{
    cells.clear();
    removed.clear();
    saved.clear();
    warnedNoIds = false;
}

} // namespace KE
