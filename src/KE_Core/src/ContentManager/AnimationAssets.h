#pragma once
// Animation asset records: skeletal clips (type 11), property clips (type 12)
// and the animation documents kept as JSON text — state machines (19), bone
// masks (24) and blend spaces (25). The animation runtime interprets them.

#include "ContentManager/AssetTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Keys of one joint property over time.
struct AnimationChannel {
    uint32_t joint = 0;        // index into the skeleton's joints
    uint8_t kind = 0;          // 0 translation, 1 rotation, 2 scale; others are not sampled
    std::vector<float> times;  // seconds, non-decreasing
    std::vector<float> values; // 3 per key (translation, scale) or 4 per key (rotation x, y, z, w)

    friend bool operator==(const AnimationChannel&, const AnimationChannel&) = default;
};

// A named marker on a clip; a duration above 0 makes it a span with a begin and an end.
struct AnimationNotify {
    std::string name;
    float time = 0.0f;
    float duration = 0.0f;

    friend bool operator==(const AnimationNotify&, const AnimationNotify&) = default;
};

struct AnimationClipAsset : RuntimeAsset {
    float duration = 0.0f;
    std::vector<AnimationChannel> channels;
    std::vector<AnimationNotify> notifies;
    bool rootMotion = true;
};

// The single numeric entity property a property curve drives. Values above
// Visible are not targets.
enum class PropTarget : uint8_t {
    PositionX = 0,
    PositionY,
    PositionZ,
    RotationX,
    RotationY,
    RotationZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    ColorR,
    ColorG,
    ColorB,
    Metallic,
    Roughness,
    Opacity,
    FieldOfView,
    Visible = 16,
};

// One property curve; `times` and `values` always have the same length.
struct PropertyAnimChannel {
    PropTarget target = PropTarget::PositionX;
    std::vector<float> times;
    std::vector<float> values;

    friend bool operator==(const PropertyAnimChannel&, const PropertyAnimChannel&) = default;
};

struct PropertyAnimClipAsset : RuntimeAsset {
    float duration = 0.0f;
    std::vector<PropertyAnimChannel> channels;
};

struct AnimatorStateMachineAsset : RuntimeAsset {
    std::string json;     // the state machine graph
    std::string syncJson; // its sync graph; may be empty
};

struct BoneMaskAsset : RuntimeAsset {
    std::string json;
};

struct BlendSpaceAsset : RuntimeAsset {
    std::string json;
};
