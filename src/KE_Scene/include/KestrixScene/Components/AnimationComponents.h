#pragma once
// Animation components the pose finalisation works on: layer stacks laid over
// the base pose, and foot IK with look-at.

#include "Platform/UUID.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace KE {

struct BlendSpace;

// One blend space loaded for an owner's pose sources. Entries are only
// appended, so a pointer to a cached space lives as long as its entry.
struct BlendSpaceCacheEntry {
    UUID id;
    std::shared_ptr<BlendSpace> space; // empty until resolved, or when it failed
    bool resolved = false;
};

} // namespace KE

// An ordered stack of animation layers, each applied onto the result of the one before.
struct AnimationLayerComponent {
    enum class Source : uint8_t { Clip = 0, BlendSpace = 1 };
    enum class Mode : uint8_t { Override = 0, Additive = 1 };

    struct Layer {
        std::string name; // scripts address layers by it; not unique
        Source source = Source::Clip;
        Mode mode = Mode::Override;
        KE::UUID clip;
        KE::UUID blendSpace;
        KE::UUID mask; // null: the whole skeleton
        float weight = 1.0f;
        KE::UUID additiveRefClip;
        float additiveRefTime = 0.0f; // seconds
        float playbackTime = 0.0f;    // seconds (clip) or phase 0..1 (blend space)
        float playbackSpeed = 1.0f;
        bool looping = true;
        bool playing = true;
        bool notifiesStarted = false; // run time
    };

    std::vector<Layer> layers;

    // Run time: per-layer joint weights resolved from the bone masks.
    KE::UUID maskCacheMesh;
    std::vector<KE::UUID> maskCacheIds;
    std::vector<std::vector<float>> maskWeights;
    bool maskCacheDirty = true;
    std::deque<KE::BlendSpaceCacheEntry> blendSpaceCache;
    bool stackAppliedThisFrame = false;
};

// Foot IK planting legs on the ground, and look-at turning a joint chain.
// Distances in metres, angles in degrees.
struct IkComponent {
    struct FootIk {
        std::string foot; // a joint the skeleton lacks switches the leg off
        std::string knee; // empty: the joint above the foot
        std::string hip;  // empty: the joint above the knee
        float weight = 1.0f;
        float traceUp = 0.5f;
        float traceDown = 0.6f;
        float footHeightOffset = 0.0f;
        bool alignToNormal = true;
        float maxPitch = 30.0f;
        float maxRoll = 20.0f;
        float interpSpeed = 10.0f; // 0 snaps
        // Run time.
        float groundOffset = 0.0f;
        bool groundOffsetValid = false;
    };

    struct LookAt {
        bool enabled = false;
        std::vector<std::string> chain;  // root first
        std::vector<float> chainWeights; // empty: even split
        KE::UUID targetEntity;           // null: look at `targetWorld`
        glm::vec3 targetWorld{0.0f, 0.0f, 0.0f};
        glm::vec3 forwardLocal{0.0f, 0.0f, -1.0f};
        float weight = 1.0f;
        float maxYaw = 70.0f;
        float maxPitch = 45.0f;
        float interpSpeed = 8.0f;
    };

    std::vector<FootIk> feet;
    bool adjustPelvis = true;
    std::string pelvisJoint; // empty: the parent of the first leg's hip
    LookAt lookAt;

    // Run time.
    glm::vec2 lookAngles{0.0f, 0.0f}; // smoothed yaw, pitch
    bool lookAnglesValid = false;
    KE::UUID jointsMesh;
    std::vector<std::array<int32_t, 3>> legJoints; // hip, knee, foot; negative when unresolved
    int32_t pelvisIndex = -1;
    std::vector<int32_t> lookJoints;
    bool jointsDirty = true;
    glm::vec3 lastPosition{0.0f, 0.0f, 0.0f}; // world space, at the last solve
    bool hasLastPosition = false;
    bool solvedThisFrame = false;
};
