#pragma once
// Timeline players: a property animation clip on its entity, and a sequence
// (cutscene) that poses actors, drives a camera, fires events and plays sounds.

#include "KestrixScene/SequenceEval.h"
#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct PropertyAnimatorComponent {
    KE::UUID clip;
    float playbackTime = 0.0f; // seconds
    float playbackSpeed = 1.0f;
    bool looping = true;
    bool playing = true;
};

struct SequencePlayerComponent {
    enum class BlendOutCurve : int32_t { Linear = 0, SmoothStep = 1, EaseOut = 2 };

    // An entity bound to a binding by name.
    struct NamedOverride {
        std::string name;
        entt::entity entity = entt::null;
    };

    KE::UUID sequence;
    bool autoplay = true;
    bool loop = false;
    float playRate = 1.0f;
    float blendOut = 0.0f; // seconds back to the gameplay camera; 0 cuts
    BlendOutCurve blendOutCurve = BlendOutCurve::SmoothStep;
    bool lockPlayerInput = false;
    // Run time.
    float time = 0.0f;
    bool playing = false;
    bool paused = false;
    bool autoplayHandled = false;
    bool eventsStarted = false;
    bool showOnce = false; // apply the current moment once on a stopped player
    bool finished = false;
    std::vector<entt::entity> boundEntities; // by binding slot
    bool bindingsResolved = false;
    std::vector<KE::SequenceEval::SlotOverride> slotOverrides;
    std::vector<NamedOverride> namedOverrides;
    bool finishPending = false; // post "SequenceFinished" on the next update
    std::vector<uint64_t> activeSounds;
    bool stopSounds = false;
    bool soundsPaused = false;
    bool holdsCamera = false;
};
