#pragma once
// The in-memory graph of an animator state machine asset: states posing from a
// clip or a blend space, transitions watching one float parameter, and the
// parameters' starting values. Names are matched exactly.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace KE {

struct AnimationState {
    int32_t id = 0; // live editing addresses a state by it
    std::string name;
    UUID clipId;
    UUID blendSpaceId;
    bool looping = true;
    float x = 0.0f; // position of the state's node in the editor's graph view
    float y = 0.0f;
};

struct AnimationTransition {
    std::string fromState;
    std::string toState;
    std::string paramName;
    uint8_t op = 0; // 0 greater, 1 less, 2 equal
    float threshold = 0.5f;
    float duration = 0.2f; // cross-fade, seconds
};

struct AnimatorStateMachineGraph {
    std::vector<AnimationState> states;
    std::vector<AnimationTransition> transitions;
    std::unordered_map<std::string, float> defaultParams;
    std::string startState; // empty: none
};

} // namespace KE
