#include "KestrixScene/TransformHierarchy.h"

#include "KestrixScene/KestrixWorld.h"

#include "TransformScan.h"

#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"
#include "Platform/EnvSwitch.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KE {

namespace detail {

// One step of a walk down the hierarchy: the entity and the matrix its
// parent hands down (a stored world matrix, or identity; never a copy).
struct TransformWalkFrame {
    entt::entity entity;
    const glm::mat4* parent;
};

// The propagation state of one world, kept in its registry's context.
struct TransformPropagationState {
    uint64_t lastRevision = 0; // hierarchy revision of the last full walk; 0 = never propagated
    bool needsFullWalk = false;
    bool preferFullWalk = false;
    PropagateStats stats;
    std::vector<entt::entity> dirty;
    TransformScanBuffers scan;
    // Walk marks by entity index: an entity whose mark equals `generation` was
    // already written by the running walk.
    std::vector<uint32_t> marks;
    uint32_t generation = 0;
    std::vector<TransformWalkFrame> stack;

    void onTransformDestroyed(entt::registry& registry, entt::entity entity);
};

} // namespace detail

namespace {

using State = detail::TransformPropagationState;
using TransformStorage = entt::storage<TransformComponent>;
using HierarchyStorage = entt::storage<HierarchyComponent>;

// Parent chains as long as this stay inline in worldMatrixOf.
constexpr size_t kInlineAncestors = 32;
// The subtree pass gives up climbing towards the root after this many parents.
constexpr size_t kMaxClimb = 65536;

const glm::mat4 kIdentity(1.0f);

PropagateTestSwitches g_testSwitches;

bool anyTestSwitch(const PropagateTestSwitches& s)
{
    return s.ignoreHierarchyRevision || s.ignoreInvalidate || s.skipCacheCompare ||
           s.ignoreTransformDestroy || s.skipVerify;
}

bool fullWalkForced()
{
    static const bool on = envSwitchOn(std::getenv("KE_PROPAGATE_FULL"), false);
    return on;
}

bool verifyRequested()
{
    static const bool on = envSwitchOn(std::getenv("KE_PROPAGATE_VERIFY"), false);
    return on;
}

// A damaged hierarchy shows the same fault every frame: each kind is logged
// once per process.
enum class HierarchyFault { ChainQuery, Climb, Revisit, Count };
std::atomic<bool> g_faultReported[static_cast<size_t>(HierarchyFault::Count)];

bool firstReport(HierarchyFault fault)
{
    return !g_faultReported[static_cast<size_t>(fault)].exchange(true, std::memory_order_relaxed);
}

size_t liveEntities(const KestrixWorld& world)
{
    return world.registry.storage<entt::entity>()->in_use();
}

// a · b, column by column as glm computes it. Local to this file so the
// compiler inlines it: the walks do one per transform.
inline glm::mat4 multiply(const glm::mat4& a, const glm::mat4& b)
{
    glm::mat4 r;
    for (int c = 0; c < 4; ++c)
        r[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2] + a[3] * b[c][3];
    return r;
}

inline bool cacheReusable(const TransformComponent& t)
{
    return t.localCacheValid && t.cachedPosition == t.position && t.cachedRotation == t.rotation &&
           t.cachedScale == t.scale;
}

// Reuses the cached local matrix or recomputes and stores it; true when it
// had to recompute.
inline bool refreshLocal(TransformComponent& t)
{
    if (cacheReusable(t))
        return false;
    t.localMatrixCache = localMatrix(t);
    t.cachedPosition = t.position;
    t.cachedRotation = t.rotation;
    t.cachedScale = t.scale;
    t.localCacheValid = true;
    return true;
}

inline TransformComponent* findIn(TransformStorage& storage, entt::entity e)
{
    const size_t pos = storage.find(e);
    return pos == TransformStorage::npos ? nullptr : &storage.element_at(pos);
}

inline HierarchyComponent* findIn(HierarchyStorage& storage, entt::entity e)
{
    const size_t pos = storage.find(e);
    return pos == HierarchyStorage::npos ? nullptr : &storage.element_at(pos);
}

State& stateOf(KestrixWorld& world)
{
    auto& registry = world.registry;
    State& state = registry.ctx().emplace<State>();
    // Connecting again replaces the earlier connection, so exactly one exists.
    registry.on_destroy<TransformComponent>().connect<&State::onTransformDestroyed>(state);
    return state;
}

// Writes world matrices down the hierarchy, each entity at most once per walk.
class Walker {
public:
    Walker(KestrixWorld& world, State& state)
        : state_(state), transforms_(world.registry.storage<TransformComponent>()),
          hierarchy_(world.registry.storage<HierarchyComponent>())
    {
        const size_t slots = world.registry.storage<entt::entity>().size();
        if (state.marks.size() < slots)
            state.marks.resize(slots, 0);
        if (++state.generation == 0) {
            std::fill(state.marks.begin(), state.marks.end(), 0);
            state.generation = 1;
        }
    }

    TransformStorage& transforms() { return transforms_; }
    HierarchyStorage& hierarchy() { return hierarchy_; }

    // The entity gets parent · local and hands its matrix to its children,
    // which are rewritten whether dirty or not; an entity without a transform
    // hands the parent matrix on unchanged.
    void propagateFrom(entt::entity start, const glm::mat4* parent)
    {
        std::vector<detail::TransformWalkFrame>& stack = state_.stack;
        stack.clear();
        stack.push_back({start, parent});
        while (!stack.empty()) {
            const detail::TransformWalkFrame frame = stack.back();
            stack.pop_back();
            // Dead or stale handles have neither component: nothing to write or hand on.
            TransformComponent* t = findIn(transforms_, frame.entity);
            const HierarchyComponent* h = findIn(hierarchy_, frame.entity);
            if (!t && !h)
                continue;
            uint32_t& mark = state_.marks[entt::to_entity(frame.entity)];
            if (mark == state_.generation) {
                if (firstReport(HierarchyFault::Revisit))
                    KE_LOG(
                        World, Warning,
                        "Entity %u is reached a second time while walking down the hierarchy (a child list "
                        "leads back into its own subtree or names it twice) — the hierarchy is damaged; the "
                        "entity keeps the world matrix of its first place.",
                        entt::to_integral(frame.entity));
                continue;
            }
            mark = state_.generation;
            const glm::mat4* handed = frame.parent;
            if (t) {
                write(*t, *frame.parent);
                handed = &t->worldMatrix;
            }
            if (h)
                for (auto child = h->children.rbegin(); child != h->children.rend(); ++child)
                    stack.push_back({*child, handed});
        }
    }

    // A transform outside the hierarchy: its world matrix is its local matrix.
    void writeStandalone(TransformComponent& t)
    {
        if (refreshLocal(t))
            ++recomputedLocal;
        t.worldMatrix = t.localMatrixCache;
        t.dirty = false;
        ++written;
    }

    uint64_t written = 0;
    uint64_t recomputedLocal = 0;

private:
    void write(TransformComponent& t, const glm::mat4& parent)
    {
        if (refreshLocal(t))
            ++recomputedLocal;
        t.worldMatrix = multiply(parent, t.localMatrixCache);
        t.dirty = false;
        ++written;
    }

    State& state_;
    TransformStorage& transforms_;
    HierarchyStorage& hierarchy_;
};

// The whole hierarchy from the root, then every transform outside it.
void walkEverything(Walker& walker, KestrixWorld& world)
{
    if (world.registry.valid(world.root))
        walker.propagateFrom(world.root, &kIdentity);
    HierarchyStorage& hierarchy = walker.hierarchy();
    for (auto [e, t] : walker.transforms().each())
        if (!hierarchy.contains(e))
            walker.writeStandalone(t);
}

// The parent matrix of a dirty entity inside the hierarchy, found by climbing
// to the root: null when the entity must wait (a dirty ancestor's subtree will
// cover it, or the chain is broken and it stays dirty).
const glm::mat4* parentMatrixForSubtree(Walker& walker, KestrixWorld& world, entt::entity e,
                                        const HierarchyComponent& own)
{
    auto& registry = world.registry;
    const glm::mat4* parentMatrix = &kIdentity;
    bool haveParentMatrix = false;
    const size_t limit = std::min(kMaxClimb, liveEntities(world) + 1);
    const HierarchyComponent* h = &own;
    for (size_t steps = 0; steps < limit; ++steps) {
        const entt::entity parent = h->parent;
        if (parent == entt::null || !registry.valid(parent))
            return nullptr;
        if (const TransformComponent* pt = findIn(walker.transforms(), parent)) {
            if (pt->dirty)
                return nullptr;
            if (!haveParentMatrix) {
                parentMatrix = &pt->worldMatrix;
                haveParentMatrix = true;
            }
        }
        if (parent == world.root)
            return parentMatrix;
        h = findIn(walker.hierarchy(), parent);
        if (!h)
            return nullptr;
    }
    if (firstReport(HierarchyFault::Climb))
        KE_LOG(World, Warning,
               "Entity %u: no way up to the world root within %zu parent steps (the parent chain loops or is "
               "absurdly deep) — the hierarchy is damaged; the entity keeps its old world matrix and stays "
               "dirty.",
               entt::to_integral(e), limit);
    return nullptr;
}

void walkDirtySubtrees(Walker& walker, KestrixWorld& world, const std::vector<entt::entity>& dirty)
{
    for (const entt::entity e : dirty) {
        TransformComponent* t = findIn(walker.transforms(), e);
        if (!t || !t->dirty)
            continue; // an earlier subtree covered it
        const HierarchyComponent* h = findIn(walker.hierarchy(), e);
        if (!h) {
            walker.writeStandalone(*t);
        } else if (e == world.root) {
            walker.propagateFrom(e, &kIdentity);
        } else if (const glm::mat4* parent = parentMatrixForSubtree(walker, world, e, *h)) {
            walker.propagateFrom(e, parent);
        }
    }
}

// Compares what this call wrote with a full walk; a difference ends the process.
void verifyAgainstFullWalk(KestrixWorld& world, State& state)
{
    std::vector<std::pair<entt::entity, glm::mat4>> before;
    TransformStorage& transforms = world.registry.storage<TransformComponent>();
    before.reserve(transforms.size());
    for (auto [e, t] : transforms.each())
        before.emplace_back(e, t.worldMatrix);

    const PropagateStats stats = state.stats;
    const bool preferFullWalk = state.preferFullWalk;
    propagateTransformsFull(world);
    state.stats = stats;
    state.preferFullWalk = preferFullWalk;

    size_t differing = 0;
    entt::entity first = entt::null;
    for (const auto& [e, matrix] : before) {
        const TransformComponent* t = findIn(transforms, e);
        if (t && std::memcmp(&t->worldMatrix, &matrix, sizeof(glm::mat4)) == 0)
            continue;
        if (differing++ == 0)
            first = e;
    }
    if (differing == 0)
        return;
    KE_LOG(
        World, Error,
        "propagateTransforms: %zu of %zu world matrices differ from the full walk (first: entity %u; scanned "
        "%d, flagged %zu, recomputed %zu)",
        differing, before.size(), entt::to_integral(first), stats.scanned ? 1 : 0,
        static_cast<size_t>(stats.flagged), static_cast<size_t>(stats.recomputed));
    std::fprintf(
        stderr,
        "propagateTransforms: %zu of %zu world matrices differ from the full walk (first: entity %u) - "
        "KE_PROPAGATE_VERIFY\n",
        differing, before.size(), entt::to_integral(first));
    std::fflush(stderr);
    std::abort();
}

} // namespace

void detail::TransformPropagationState::onTransformDestroyed(entt::registry& registry, entt::entity entity)
{
    if (g_testSwitches.ignoreTransformDestroy)
        return;
    const HierarchyComponent* h = registry.try_get<HierarchyComponent>(entity);
    if (!h)
        return;
    for (const entt::entity child : h->children) {
        if (registry.valid(child)) {
            needsFullWalk = true;
            return;
        }
    }
}

glm::mat4 localMatrix(const TransformComponent& transform)
{
    const glm::vec3 half = transform.rotation * (0.017453292f * 0.5f);
    const float sx = std::sin(half.x), cx = std::cos(half.x);
    const float sy = std::sin(half.y), cy = std::cos(half.y);
    const float sz = std::sin(half.z), cz = std::cos(half.z);
    const glm::quat q(cx * cy * cz + sx * sy * sz, // w
                      sx * cy * cz - cx * sy * sz, // x
                      cx * sy * cz + sx * cy * sz, // y
                      cx * cy * sz - sx * sy * cz  // z
    );
    const glm::mat3 r = glm::mat3_cast(q);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r[0] * transform.scale.x, 0.0f);
    m[1] = glm::vec4(r[1] * transform.scale.y, 0.0f);
    m[2] = glm::vec4(r[2] * transform.scale.z, 0.0f);
    m[3] = glm::vec4(transform.position, 1.0f);
    return m;
}

glm::mat4 cachedLocalMatrix(const TransformComponent& transform)
{
    return cacheReusable(transform) ? transform.localMatrixCache : localMatrix(transform);
}

glm::mat4 worldMatrixOf(KestrixWorld& world, entt::entity entity)
{
    auto& registry = world.registry;
    if (!registry.valid(entity))
        return kIdentity;

    struct Link {
        entt::entity entity;
        const TransformComponent* transform;
    };
    std::array<Link, kInlineAncestors> inlineChain;
    std::vector<Link> heapChain;
    size_t length = 0;
    const auto append = [&](Link link) {
        if (length < kInlineAncestors) {
            inlineChain[length] = link;
        } else {
            if (heapChain.empty())
                heapChain.assign(inlineChain.begin(), inlineChain.end());
            heapChain.push_back(link);
        }
        ++length;
    };

    // A chain of distinct entities is never longer than the live entities;
    // one that is has met a loop.
    const size_t limit = liveEntities(world);
    bool looped = false;
    for (entt::entity e = entity; e != world.root;) {
        if (length == limit) {
            looped = true;
            break;
        }
        append({e, registry.try_get<TransformComponent>(e)});
        const HierarchyComponent* h = registry.try_get<HierarchyComponent>(e);
        if (!h || h->parent == entt::null || !registry.valid(h->parent))
            break;
        e = h->parent;
    }
    const Link* chain = length <= kInlineAncestors ? inlineChain.data() : heapChain.data();
    if (looped) {
        // Keep the ancestors up to the first one met again.
        std::unordered_set<entt::entity> seen;
        size_t distinct = 0;
        while (distinct < length && seen.insert(chain[distinct].entity).second)
            ++distinct;
        length = distinct;
        if (firstReport(HierarchyFault::ChainQuery))
            KE_LOG(World, Warning,
                   "Entity %u: its parent chain loops back on itself — the hierarchy is damaged; its world "
                   "matrix is composed from the ancestors before the loop.",
                   entt::to_integral(entity));
    }

    glm::mat4 m = kIdentity;
    for (size_t i = length; i > 0; --i)
        if (const TransformComponent* t = chain[i - 1].transform)
            m = multiply(m, cachedLocalMatrix(*t));
    return m;
}

glm::vec3 worldPositionOf(KestrixWorld& world, entt::entity entity)
{
    return glm::vec3(worldMatrixOf(world, entity)[3]);
}

glm::vec3 localPositionForWorld(KestrixWorld& world, entt::entity entity, const glm::vec3& worldPosition)
{
    auto& registry = world.registry;
    if (!registry.valid(entity))
        return worldPosition;
    const HierarchyComponent* h = registry.try_get<HierarchyComponent>(entity);
    if (!h || h->parent == entt::null || h->parent == world.root || !registry.valid(h->parent))
        return worldPosition;
    return glm::vec3(glm::inverse(worldMatrixOf(world, h->parent)) * glm::vec4(worldPosition, 1.0f));
}

void propagateTransformsFull(KestrixWorld& world)
{
    ProfileScope scope("Transforms::full");
    State& state = stateOf(world);
    Walker walker(world, state);
    walkEverything(walker, world);
    state.lastRevision = world.hierarchyRevision;
    state.needsFullWalk = false;
    state.stats = PropagateStats{walker.transforms().size(), 0, walker.written, false, true};
}

void propagateTransforms(KestrixWorld& world)
{
    ProfileScope scope("Transforms::propagate");
    State& state = stateOf(world);
    const PropagateTestSwitches& switches = g_testSwitches;
    const bool revisionChanged = world.hierarchyRevision != state.lastRevision;

    if (state.lastRevision == 0 || (revisionChanged && !switches.ignoreHierarchyRevision) ||
        state.needsFullWalk || fullWalkForced()) {
        propagateTransformsFull(world);
    } else if (state.preferFullWalk) {
        ProfileScope full("Transforms::full");
        Walker walker(world, state);
        walkEverything(walker, world);
        const uint64_t transforms = walker.transforms().size();
        // Stay with full walks while more than a quarter of the local matrices keep changing.
        state.preferFullWalk = transforms < 4 * walker.recomputedLocal;
        state.stats = PropagateStats{transforms, 0, walker.written, false, true};
    } else {
        TransformStorage& storage = world.registry.storage<TransformComponent>();
        {
            ProfileScope scan("Transforms::scan");
            detail::scanDirtyTransforms(storage, !switches.skipCacheCompare, state.scan, state.dirty);
        }
        const uint64_t transforms = storage.size();
        const uint64_t flagged = state.dirty.size();
        if (flagged == 0) {
            state.stats = PropagateStats{transforms, 0, 0, true, false};
        } else if (transforms < 2 * flagged) {
            ProfileScope full("Transforms::full");
            Walker walker(world, state);
            walkEverything(walker, world);
            state.preferFullWalk = true;
            state.stats = PropagateStats{transforms, flagged, walker.written, true, true};
        } else {
            ProfileScope subtrees("Transforms::subtrees");
            Walker walker(world, state);
            walkDirtySubtrees(walker, world, state.dirty);
            state.stats = PropagateStats{transforms, flagged, walker.written, true, false};
        }
    }

    if (verifyRequested() && !anyTestSwitch(switches) && !state.stats.fullWalk)
        verifyAgainstFullWalk(world, state);
}

void invalidateWorldMatrices(KestrixWorld& world)
{
    if (g_testSwitches.ignoreInvalidate)
        return;
    stateOf(world).needsFullWalk = true;
}

PropagateStats lastPropagateStats(KestrixWorld& world)
{
    return stateOf(world).stats;
}

void setPropagateTestSwitches(const PropagateTestSwitches& switches)
{
    g_testSwitches = switches;
}

} // namespace KE
