#pragma once
// A non-destructive edit of one audio clip: a trim of its frames, a gain
// envelope over time, an equaliser and the mixer bus it plays on. It travels
// as compact JSON text in the AUED chunk of the audio asset.

#include "Project/AudioEq.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KE {

struct AudioBusConfig;

// Frames [start, end) of the clip; end 0 means the end of the clip. Both 0: no trim.
struct AudioTrim {
    uint64_t start = 0;
    uint64_t end = 0;

    // The (first frame, end frame) to play of a clip of `frames` frames: the
    // start clamped to the clip, an end of 0 or past the clip taken as the
    // clip's end, and the whole clip when that leaves nothing.
    std::pair<uint64_t, uint64_t> resolve(uint64_t frames) const;
    // The trim of a range cut from a clip: an end at or past the clip's end is
    // stored as 0; a range that is empty within the clip gives no trim.
    static AudioTrim fromRange(uint64_t startFrame, uint64_t endFrame, uint64_t frames);

    friend bool operator==(const AudioTrim&, const AudioTrim&) = default;
};

// How the gain moves from one envelope point to the next.
enum class AudioCurveInterp : uint8_t { Linear = 0, Hold = 1, Smooth = 2, Exponential = 3 };

struct AudioEnvelopePoint {
    double t = 0.0; // seconds from the start of the clip, never negative
    float gain = 1.0f;
    AudioCurveInterp interp = AudioCurveInterp::Linear; // of the segment starting here

    friend bool operator==(const AudioEnvelopePoint&, const AudioEnvelopePoint&) = default;
};

// Gain over time; no points means gain 1 everywhere.
struct AudioEnvelope {
    // The gain is evaluated at multiples of this many frames and ramped between.
    static constexpr uint64_t kBlockFrames = 128;

    std::vector<AudioEnvelopePoint> points; // sorted by t, stable for equal times

    void sort();

    // The gain at `seconds`: the first point's gain before it, the last
    // point's from it on, and between two points by the first one's curve.
    float evalGain(double seconds) const;
    // The part between two times (either order), with times relative to the
    // earlier one and points added at both ends unless one lies exactly there.
    AudioEnvelope slice(double a, double b) const;

    // The gain applied to absolute frame `frame`: the gains at the 128-frame
    // block boundaries around it, ramped linearly. 1 without points or rate.
    float rampedGain(uint64_t frame, double sampleRate) const;
    // Scales interleaved samples in place; `firstFrame` is the absolute index
    // of the first frame. Does nothing without points, rate, channels or frames.
    void apply(float* samples, uint64_t frames, int32_t channels, uint64_t firstFrame,
               double sampleRate) const;
    // The same on 16-bit samples, rounded half away from zero and clamped;
    // returns how many samples had to be clamped.
    uint64_t applyPcm16(int16_t* samples, uint64_t frames, int32_t channels, uint64_t firstFrame,
                        double sampleRate) const;

    // Replaces `out` with an array of {"gain", "interp", "t"} objects.
    void toJson(nlohmann::json& out) const;
    // Empties `points`, then reads every usable point of an array; unusable
    // points are dropped with a warning. Never throws.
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

    // The edit of a range cut out of the clip: no trim, the envelope sliced to
    // the range, the same bus and equaliser.
    AudioEdit forRange(double a, double b) const;

    // The first name when it is not empty and exists, else the second under the
    // same test, else "" (the master bus). An empty callable knows no bus.
    static std::string resolveBus(const std::string& first, const std::string& second,
                                  const std::function<bool(const std::string&)>& exists);
    static std::string resolveBus(const std::string& first, const std::string& second,
                                  const AudioBusConfig& buses);

    void toJson(nlohmann::json& out) const;
    // Resets to the default edit, then reads the members `in` holds; unusable
    // members keep their defaults with a warning. Never throws.
    void fromJson(const nlohmann::json& in);

    // The AUED chunk text: the JSON written compactly, no terminator.
    std::string toChunkText() const;
    // Resets to the default edit; true when `text` is a JSON object (then read
    // with fromJson), false otherwise, leaving the default edit.
    bool fromChunkText(const std::string& text);

    friend bool operator==(const AudioEdit&, const AudioEdit&) = default;
};

} // namespace KE
