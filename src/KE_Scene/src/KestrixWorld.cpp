// KestrixWorld: construction, entity identity and its index, creation,
// destruction and clearing.

#include "KestrixScene/KestrixWorld.h"

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/NetworkComponents.h"
#include "KestrixScene/Components/PhysicsComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

KestrixWorld::KestrixWorld()
{
    registry.on_construct<EntityIdComponent>().connect<&KestrixWorld::onEntityIdSet>(*this);
    registry.on_update<EntityIdComponent>().connect<&KestrixWorld::onEntityIdSet>(*this);
    registry.on_destroy<EntityIdComponent>().connect<&KestrixWorld::onEntityIdDestroyed>(*this);

    root = registry.create();
    registry.emplace<NameComponent>(root, NameComponent{"World"});
    registry.emplace<HierarchyComponent>(root);
    registry.emplace<EntityIdComponent>(root, EntityIdComponent{KE::UUID::generate()});

    reserveComponentStorage();
    widgets.setRuntime(&activeRuntime());
}

// The registry removes an entity's components storage by storage, the one
// created last first, so this order is also the order in which destruction
// listeners of these types hear about a destroyed entity.
void KestrixWorld::reserveComponentStorage()
{
    registry.storage<TransformComponent>();
    registry.storage<LightComponent>();
    registry.storage<EnvironmentLightComponent>();
    registry.storage<EnvironmentComponent>();
    registry.storage<WeatherComponent>();
    registry.storage<EntityIdComponent>();
    registry.storage<RopeComponent>();
    registry.storage<TrailComponent>();
    registry.storage<JointComponent>();
    registry.storage<AnimationLayerComponent>();
    registry.storage<IkComponent>();
    registry.storage<InactiveComponent>();
    registry.storage<ReplicatedVarsComponent>();
}

HierarchyComponent* KestrixWorld::hierarchyOf(entt::entity e)
{
    return registry.valid(e) ? registry.try_get<HierarchyComponent>(e) : nullptr;
}

const HierarchyComponent* KestrixWorld::hierarchyOf(entt::entity e) const
{
    return registry.valid(e) ? registry.try_get<HierarchyComponent>(e) : nullptr;
}

entt::entity KestrixWorld::createEntity(const std::string& name)
{
    return createEntity(name, KE::UUID::generate());
}

entt::entity KestrixWorld::createEntity(const std::string& name, const KE::UUID& id)
{
    const entt::entity e = registry.create();
    registry.emplace<NameComponent>(e, NameComponent{name});
    auto& hierarchy = registry.emplace<HierarchyComponent>(e);
    registry.emplace<EntityIdComponent>(e, EntityIdComponent{id});

    hierarchy.parent = root;
    if (HierarchyComponent* rootHierarchy = hierarchyOf(root))
        rootHierarchy->children.push_back(e);
    hierarchyDirty = true;
    ++hierarchyRevision;
    return e;
}

bool KestrixWorld::isBuiltin(entt::entity e) const
{
    if (!registry.valid(e))
        return false;
    return e == root || registry.all_of<EnvironmentLightComponent>(e);
}

void KestrixWorld::unlinkFromParent(entt::entity e)
{
    const HierarchyComponent* own = hierarchyOf(e);
    if (!own || own->parent == entt::null)
        return;
    if (HierarchyComponent* parent = hierarchyOf(own->parent))
        std::erase(parent->children, e);
}

void KestrixWorld::detachAndDestroy(entt::entity e)
{
    unlinkFromParent(e);
    destroyRecursive(e);
}

void KestrixWorld::destroyEntity(entt::entity e)
{
    if (!registry.valid(e) || e == root || registry.all_of<EnvironmentLightComponent>(e))
        return;
    detachAndDestroy(e);
    hierarchyDirty = true;
}

// Depth first, children before their parent, in child-list order. Iterative,
// and every entity is entered once: a damaged tree (a child list leading back
// up, possibly to the root) neither loops nor exhausts the stack, and the root
// outlives every destruction.
void KestrixWorld::destroyRecursive(entt::entity e)
{
    if (!registry.valid(e) || e == root)
        return;

    struct Frame {
        entt::entity entity;
        std::vector<entt::entity> children; // a copy: listeners may edit the lists
        size_t next = 0;
    };
    const auto childrenOf = [this](entt::entity x) {
        const HierarchyComponent* h = hierarchyOf(x);
        return h ? h->children : std::vector<entt::entity>{};
    };

    std::unordered_set<entt::entity> entered{root, e};
    std::vector<Frame> stack;
    stack.push_back(Frame{e, childrenOf(e)});
    ++hierarchyRevision;
    size_t backEdges = 0;

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            const entt::entity child = top.children[top.next++];
            if (!registry.valid(child))
                continue;
            if (!entered.insert(child).second) {
                ++backEdges;
                continue;
            }
            ++hierarchyRevision;
            stack.push_back(Frame{child, childrenOf(child)});
            continue;
        }
        const entt::entity done = top.entity;
        stack.pop_back();
        if (registry.valid(done))
            registry.destroy(done);
    }

    if (backEdges > 0)
        KE_LOG(
            Scene, Warning,
            "Scene repair: destroying entity %u met %zu child-list entry/-ies leading back up the tree — the "
            "hierarchy was not a tree; those entries were skipped and each entity was destroyed once.",
            entt::to_integral(e), backEdges);
}

void KestrixWorld::renameEntity(entt::entity e, const std::string& name)
{
    if (!registry.valid(e))
        return;
    if (auto* nameComponent = registry.try_get<NameComponent>(e)) {
        nameComponent->name = name;
        hierarchyDirty = true;
    }
}

KE::UUID KestrixWorld::entityId(entt::entity e) const
{
    if (!registry.valid(e))
        return {};
    const auto* id = registry.try_get<EntityIdComponent>(e);
    return id ? id->uuid : KE::UUID{};
}

entt::entity KestrixWorld::findByEntityId(const KE::UUID& id) const
{
    if (id.isNull())
        return entt::null;
    const auto it = idIndex.find(id);
    return it == idIndex.end() ? entt::entity{entt::null} : it->second;
}

void KestrixWorld::setEntityId(entt::entity e, const KE::UUID& id)
{
    if (!registry.valid(e))
        return;
    registry.emplace_or_replace<EntityIdComponent>(e, EntityIdComponent{id});
}

// Re-indexing an entity reuses its index entries: the id index node moves to
// the back of its new id's entries and the entity's recorded id is rewritten,
// so replacing an id allocates nothing.
void KestrixWorld::onEntityIdSet(entt::registry& reg, entt::entity e)
{
    const KE::UUID id = reg.get<EntityIdComponent>(e).uuid;
    if (id.isNull()) {
        unindexEntityId(e);
        return;
    }

    decltype(idIndex)::node_type node;
    const auto indexed = indexedIds.find(e);
    if (indexed != indexedIds.end()) {
        const auto [first, last] = idIndex.equal_range(indexed->second);
        for (auto it = first; it != last; ++it) {
            if (it->second == e) {
                node = idIndex.extract(it);
                break;
            }
        }
        indexed->second = id;
    } else {
        indexedIds.emplace(e, id);
    }

    // Behind the entries that already carry this id, so the earliest stays first.
    const auto [first, last] = idIndex.equal_range(id);
    auto back = idIndex.end();
    for (auto it = first; it != last; ++it)
        back = it;
    if (!node.empty()) {
        node.key() = id;
        if (back == idIndex.end())
            idIndex.insert(std::move(node));
        else
            idIndex.insert(back, std::move(node));
    } else if (back == idIndex.end()) {
        idIndex.emplace(id, e);
    } else {
        idIndex.emplace_hint(back, id, e);
    }
}

void KestrixWorld::onEntityIdDestroyed(entt::registry&, entt::entity e)
{
    unindexEntityId(e);
}

void KestrixWorld::unindexEntityId(entt::entity e)
{
    const auto indexed = indexedIds.find(e);
    if (indexed == indexedIds.end())
        return;
    const auto [first, last] = idIndex.equal_range(indexed->second);
    for (auto it = first; it != last; ++it) {
        if (it->second == e) {
            idIndex.erase(it);
            break;
        }
    }
    indexedIds.erase(indexed);
}

void KestrixWorld::clear()
{
    KE_LOG(World, Info, "Clearing world (%zu entity/-ies)", registry.storage<entt::entity>().in_use());
    if (levelStarted)
        fireLevelUnloaded();

    originOffset = glm::dvec3{0.0, 0.0, 0.0};
    cellsJson.clear();
    streamingJson.clear();
    if (!widgetsOverride)
        widgets.clear();

    if (const HierarchyComponent* rootHierarchy = hierarchyOf(root)) {
        const std::vector<entt::entity> topLevel = rootHierarchy->children;
        for (const entt::entity e : topLevel)
            destroyEntity(e);
    }

    // Entities outside the root's tree and those refused above go too.
    std::vector<entt::entity> rest;
    for (const entt::entity e : registry.storage<entt::entity>())
        if (e != root)
            rest.push_back(e);
    for (const entt::entity e : rest)
        if (registry.valid(e))
            registry.destroy(e);
    // Built-in lights hanging at top level were refused by destroyEntity and
    // destroyed above without leaving the root's list.
    if (HierarchyComponent* rootHierarchy = hierarchyOf(root))
        std::erase_if(rootHierarchy->children, [this](entt::entity e) { return !registry.valid(e); });
    ++hierarchyRevision;

    if (levelInstance != 0) {
        activeRuntime().remove(levelInstance);
        levelInstance = 0;
    }
    levelGraph = KestrixCode::Graph{};
    KestrixCode::Runtime& active = activeRuntime();
    active.retainOnlyReachableFrom(active.gameInstanceId);
    hierarchyDirty = true;
}
