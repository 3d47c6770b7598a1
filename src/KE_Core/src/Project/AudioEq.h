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

// One normalised biquad: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
// The default is the identity.
struct BiquadCoeffs {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    bool isIdentity() const { return *this == BiquadCoeffs{}; }
    // The gain at `freqHz` in dB: 0 when the rate is not above 0, never below -240.
    double magnitudeDb(double freqHz, double sampleRate) const;

    friend bool operator==(const BiquadCoeffs&, const BiquadCoeffs&) = default;
};

// The Audio EQ Cookbook coefficients of one band (Q form, normalised by a0).
// The identity for a disabled band, a rate not above 0, a peak or shelf band
// whose gain is below 0.001 dB in magnitude, and an unknown type. Gain,
// frequency and Q are brought into range first: gain to +-24 dB, frequency to
// 10 Hz .. min(0.49 x rate, 22 kHz), Q to 0.1 .. 24.
BiquadCoeffs biquadCoefficients(const AudioEqBand& band, double sampleRate);

struct AudioEq {
    // Most bands read from JSON; later ones are ignored.
    static constexpr size_t kMaxBands = 8;

    bool enabled = true;
    std::vector<AudioEqBand> bands;

    // Summed gain in dB of the bands that are not the identity at this rate;
    // 0 for a disabled equaliser.
    double responseDb(double freqHz, double sampleRate) const;
    // True when disabled or when no enabled band changes the sound: a low or
    // high pass always does, a peak or shelf with a finite gain of 0.001 dB or more.
    bool isNeutral() const;

    // Replaces `out` with {"bands": [...], "enabled": bool}.
    void toJson(nlohmann::json& out) const;
    // Resets to enabled without bands, then reads what `in` holds; values out
    // of range are clamped and unusable elements skipped. Never throws.
    void fromJson(const nlohmann::json& in);

    friend bool operator==(const AudioEq&, const AudioEq&) = default;
};

} // namespace KE
