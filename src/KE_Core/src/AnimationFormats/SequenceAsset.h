#pragma once
// Sequence asset (type 26): a cutscene timeline whose tracks act on numbered
// binding slots; the player resolves slots to entities when it runs.

#include "ContentManager/AnimationAssets.h"
#include "ContentManager/AssetTypes.h"
#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <vector>

// Slot value of a track or camera cut that acts on no binding (for cuts: back
// to the gameplay camera).
inline constexpr uint16_t kSequenceUnbound = 0xFFFF;

struct SequenceBinding {
    uint16_t slot = 0; // 0 to 65534; several bindings may share a slot
    std::string name;
    KE::UUID entityId; // the scene entity bound by default; zero when none

    friend bool operator==(const SequenceBinding&, const SequenceBinding&) = default;
};

enum class SequenceTrackKind : uint8_t { Property = 0, Skeletal = 1, CameraCut = 2, Event = 3, Audio = 4 };

struct SequenceSkeletalSection {
    KE::UUID clipId;
    float start = 0.0f; // sequence seconds; active for start <= t <= end
    float end = 0.0f;
    float clipOffset = 0.0f; // clip seconds at `start`
    float playRate = 1.0f;
    bool loop = false;

    friend bool operator==(const SequenceSkeletalSection&, const SequenceSkeletalSection&) = default;
};

struct SequenceCameraCut {
    float time = 0.0f;
    uint16_t binding = kSequenceUnbound; // the camera's slot
    float blendIn = 0.0f;                // seconds; 0 is a hard cut
    uint8_t curve = 1;                   // 0 linear, 1 smooth step, 2 ease out

    friend bool operator==(const SequenceCameraCut&, const SequenceCameraCut&) = default;
};

struct SequenceAudioSection {
    KE::UUID assetId;
    float start = 0.0f;
    float volume = 1.0f;
    float pitch = 1.0f;

    friend bool operator==(const SequenceAudioSection&, const SequenceAudioSection&) = default;
};

// Every track has every member; only those of its kind are filled.
struct SequenceTrack {
    SequenceTrackKind kind = SequenceTrackKind::Property;
    uint16_t binding = kSequenceUnbound;
    PropTarget target = PropTarget::PositionX;       // property
    std::vector<float> times;                        // property
    std::vector<float> values;                       // property; same length as times
    std::vector<SequenceSkeletalSection> sections;   // skeletal
    std::vector<SequenceCameraCut> cuts;             // camera cut; sorted by time
    std::vector<AnimationNotify> events;             // event
    std::vector<SequenceAudioSection> audioSections; // audio

    friend bool operator==(const SequenceTrack&, const SequenceTrack&) = default;
};

struct SequenceAsset : RuntimeAsset {
    float duration = 0.0f;   // seconds, never negative after a read
    float frameRate = 30.0f; // editor frames per second, above 0 after a read
    std::vector<SequenceBinding> bindings;
    std::vector<SequenceTrack> tracks;
};
