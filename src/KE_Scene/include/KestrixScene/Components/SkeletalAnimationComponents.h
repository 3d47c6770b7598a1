#pragma once
// Skinned meshes and the drivers that pose them from clips: a single-clip
// animator, a two-clip blend and an animator state machine. Layer stacks and
// IK are in AnimationComponents.h, root motion with movement.

#include "AnimationFormats/AnimatorStateMachineGraph.h"
#include "KestrixScene/Components/AnimationComponents.h"
#include "Platform/UUID.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SkeletalMeshComponent {
    KE::UUID mesh;
    std::vector<glm::mat4> boneMatrices{glm::mat4{1.0f}}; // run time: skinning palette, one per joint
    bool visible = true;                                  // off hides the mesh; its animation keeps running
    bool castsShadow = true;
    bool receivesShadow = true;
    // Run time.
    bool bonesUpdated = true;    // set whenever a new pose is written
    bool sequenceDriven = false; // a sequence player poses it this frame
    uint64_t poseKey = 0;        // inputs of the single-clip animator's last pose; 0 none
};

// Plays one clip.
struct AnimatorComponent {
    KE::UUID clip;
    float playbackTime = 0.0f;  // seconds
    float playbackSpeed = 1.0f; // negative plays backwards
    bool looping = true;
    bool playing = true;
    bool notifiesStarted = false; // run time
};

// Plays two clips on one clock and mixes their poses.
struct AnimatorBlendComponent {
    KE::UUID clipA;
    KE::UUID clipB;
    float blendAlpha = 0.0f; // 0 all A, 1 all B
    float playbackTime = 0.0f;
    float playbackSpeed = 1.0f;
    bool looping = true; // on the longer clip's clock
    bool playing = true;
    bool notifiesStartedA = false; // run time
    bool notifiesStartedB = false; // run time
};

// Runs the state machine of an asset with the entity's own parameter values.
struct AnimatorStateMachineComponent {
    // The embedded graph of an older scene, waiting to be turned into an asset.
    struct LegacyConfig {
        bool active = false;
        std::vector<KE::AnimationState> states;
        std::vector<KE::AnimationTransition> transitions;
        std::unordered_map<std::string, float> defaultParams;
        std::string startState;
    };

    KE::UUID stateMachineAsset;
    // Run time: the graph resolved for `resolvedAsset`, shared by every user of the asset.
    std::shared_ptr<const KE::AnimatorStateMachineGraph> graph;
    KE::UUID resolvedAsset;
    bool configDirty = true;
    std::unordered_map<std::string, float> params;
    std::string currentStateName; // empty: the graph's start state
    // Run time.
    float stateTime = 0.0f;
    float speed = 1.0f;
    bool transitioning = false;
    std::string targetStateName;
    float transitionTime = 0.0f;
    float transitionDuration = 0.2f;
    float targetStateTime = 0.0f;
    bool notifiesStarted = false;
    bool targetNotifiesStarted = false;
    std::deque<KE::BlendSpaceCacheEntry> blendSpaceCache;
    LegacyConfig legacy;
};
