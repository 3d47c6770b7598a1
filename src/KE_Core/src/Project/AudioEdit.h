#pragma once
// A non-destructive edit of one audio clip: a trim of its frames, a gain
// envelope over time, an equaliser and the mixer bus it plays on. It travels
// as compact JSON text in the AUED chunk of the audio asset.

#include "Project/AudioEq.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// Frames [start, end) of the clip; end 0 means the end of the clip. Both 0: no trim.
struct AudioTrim {
    uint64_t start = 0;
    uint64_t end = 0;

    friend bool operator==(const AudioTrim&, const AudioTrim&) = default;
};

// How the gain moves from one envelope point to the next.
enum class AudioCurveInterp : uint8_t { Linear = 0, Hold = 1, Smooth = 2, Exponential = 3 };

struct AudioEnvelopePoint {
    double t = 0.0; // seconds from the start of the clip, never negative
    float gain = 1.0f;
    AudioCurveInterp interp = AudioCurveInterp::Linear;

    friend bool operator==(const AudioEnvelopePoint&, const AudioEnvelopePoint&) = default;
};

// Gain over time; no points means gain 1 everywhere.
struct AudioEnvelope {
    std::vector<AudioEnvelopePoint> points; // sorted by t, stable for equal times

    void sort();
    // Replaces `out` with an array of {"gain", "interp", "t"} objects.
    void toJson(nlohmann::json& out) const;
    // Empties `points`, then reads every usable point of an array. Never throws.
    void fromJson(const nlohmann::json& in);

    friend bool operator==(const AudioEnvelope&, const AudioEnvelope&) = default;
};

struct AudioEdit {
    AudioTrim trim;
    AudioEnvelope envelope;
    std::string bus; // empty: the master bus
    AudioEq eq;

    // No trim, no envelope points, no bus and an enabled equaliser without bands.
    bool isDefault() const;

    void toJson(nlohmann::json& out) const;
    // Resets to the default edit, then reads the members `in` holds. Never throws.
    void fromJson(const nlohmann::json& in);

    // The AUED chunk text: the JSON written compactly, no terminator.
    std::string toChunkText() const;
    // Resets to the default edit; true when `text` is a JSON object (then read
    // with fromJson), false otherwise, leaving the default edit.
    bool fromChunkText(const std::string& text);

    friend bool operator==(const AudioEdit&, const AudioEdit&) = default;
};

} // namespace KE
