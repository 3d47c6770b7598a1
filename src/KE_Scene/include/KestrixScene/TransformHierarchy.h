#pragma once
// Local transforms turned into world matrices.
//
// Two kinds of service:
// - Queries (`localMatrix`, `cachedLocalMatrix`, `worldMatrixOf`,
//   `worldPositionOf`, `localPositionForWorld`) compose the current local
//   transforms on demand. They never read the stored world matrix and never
//   write anything, so they are exact whether or not propagation ran.
// - Propagation (`propagateTransforms`) writes `TransformComponent::worldMatrix`
//   of every transform that needs it, so bulk readers (extraction, camera rig,
//   navigation, particles, ropes) can read stored matrices. It is not part of
//   the scene tick: every reader runs it before it reads.
//
// Propagation is incremental: a scan finds the transforms whose `dirty` is set
// or whose position, rotation or scale no longer match the values their cached
// local matrix was made from, and only their subtrees are rewritten. It walks
// the whole hierarchy instead when the hierarchy changed (the world's
// `hierarchyRevision`), after `invalidateWorldMatrices`, after a transform with
// live children was destroyed, when more than half of the transforms changed
// (and then while more than a quarter keep changing), or when KE_PROPAGATE_FULL
// is on. Either way the result is bit for bit what a full walk gives; with
// KE_PROPAGATE_VERIFY on, every incremental call is checked against a full
// walk and a difference ends the process. Both variables are read once per
// process, on first use.
//
// Threading: main thread. Scans of 8192 transforms or more run in blocks of
// 4096 on the global pool ("TransformScan"); nothing else uses other threads.
// The queries may run whenever no propagation runs on the same world.
//
// Damaged hierarchies: every parent walk is bounded. A parent chain that loops
// back on itself (or a child list that leads back into its own subtree) never
// makes a walk loop or recurse without end: each walk visits an entity at most
// once and climbs at most as many parents as the world has live entities. The
// first such fault in a world is logged once (category World, warning).

#include "KestrixScene/Components/CoreComponents.h"

#include <entt/entity.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

class KestrixWorld;

namespace KE {

// What the last propagation of a world did.
struct PropagateStats {
    uint64_t transforms = 0; // TransformComponents at the time of the call
    uint64_t flagged = 0;    // dirty transforms the scan found (0 when no scan ran)
    uint64_t recomputed = 0; // world matrices written
    bool scanned = false;    // a dirty scan ran
    bool fullWalk = false;   // a full walk wrote the matrices
};

// Each switch turns off one safety net of the incremental path, for tests; all
// off in normal operation. Process-wide, not synchronised: set them before
// worlds are propagated.
struct PropagateTestSwitches {
    bool ignoreHierarchyRevision = false; // a changed revision no longer forces a full walk
    bool ignoreInvalidate = false;        // invalidateWorldMatrices does nothing
    bool skipCacheCompare = false;        // the scan trusts `dirty` alone
    bool ignoreTransformDestroy = false;  // destroying a transform with live children forces nothing
    bool skipVerify = false;              // KE_PROPAGATE_VERIFY is not honoured
};

// T · R · S of the transform, always computed afresh. R is the rotation about
// x, then y, then z (Rz · Ry · Rx) of the Euler degrees in `rotation`.
glm::mat4 localMatrix(const TransformComponent& transform);
// The cached local matrix when it was made from exactly the current values,
// else a fresh one. Never updates the cache.
glm::mat4 cachedLocalMatrix(const TransformComponent& transform);

// The entity's world matrix composed from its own and its ancestors' current
// local transforms (the root and entities without a transform add nothing);
// identity for an entity that is not live in the world.
glm::mat4 worldMatrixOf(KestrixWorld& world, entt::entity entity);
// The translation of worldMatrixOf.
glm::vec3 worldPositionOf(KestrixWorld& world, entt::entity entity);
// The local position that puts the entity at `worldPosition` under its current
// parent; the position unchanged when the entity or its parent is not live, or
// the parent is the root.
glm::vec3 localPositionForWorld(KestrixWorld& world, entt::entity entity, const glm::vec3& worldPosition);

// Writes the world matrix of every transform that needs it and clears its `dirty`.
void propagateTransforms(KestrixWorld& world);
// The full walk alone: every transform reachable from the root, then every
// transform of an entity outside the hierarchy.
void propagateTransformsFull(KestrixWorld& world);
// Makes the next propagation a full walk (after the floating origin moved the world).
void invalidateWorldMatrices(KestrixWorld& world);
// The statistics of the world's last propagation.
PropagateStats lastPropagateStats(KestrixWorld& world);
void setPropagateTestSwitches(const PropagateTestSwitches& switches);

} // namespace KE
