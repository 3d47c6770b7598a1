#pragma once
// The equaliser record shared by the project's audio buses, per-clip audio
// edits and the audio engine: an ordered list of biquad bands, each one of the
// Audio EQ Cookbook filter shapes.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

namespace KE {

enum class AudioEqBandType : uint8_t { Peak = 0, LowShelf = 1, HighShelf = 2, LowPass = 3, HighPass = 4 };

struct AudioEqBand {
    AudioEqBandType type = AudioEqBandType::Peak;
    float freq = 1000.0f;
    float gainDb = 0.0f;
    float q = 0.7071f;
    bool enabled = true;

    friend bool operator==(const AudioEqBand&, const AudioEqBand&) = default;
};

struct AudioEq {
    // Most bands read from JSON; later ones are ignored.
    static constexpr size_t kMaxBands = 8;

    bool enabled = true;
    std::vector<AudioEqBand> bands;

    // Replaces `out` with {"bands": [...], "enabled": bool}.
    void toJson(nlohmann::json& out) const;
    // Resets to enabled without bands, then reads what `in` holds; values out
    // of range are clamped and unusable elements skipped. Never throws.
    void fromJson(const nlohmann::json& in);

    friend bool operator==(const AudioEq&, const AudioEq&) = default;
};

} // namespace KE
