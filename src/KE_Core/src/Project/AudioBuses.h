#pragma once
// The project's mixer configuration: the named buses sound sources route to,
// each with a volume and an equaliser, the master volume, the spatialiser of
// 3D voices and the Steam Audio options.

#include "Project/AudioEq.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

enum class AudioSpatialBackend : uint8_t {
    Builtin = 0,    // the engine's own pan and distance volume
    SteamAudio = 1, // Steam Audio's HRTF spatialiser
};

// Only act with the SteamAudio spatialiser.
struct AudioSteamOptions {
    bool airAbsorption = false; // distant sounds lose their high frequencies
    bool occlusion = false;     // a wall between voice and listener dims it
    bool reflections = false;   // reverb that follows the listener's room
    bool pathing = false;       // sound finds its way around corners

    friend bool operator==(const AudioSteamOptions&, const AudioSteamOptions&) = default;
};

struct AudioBusDef {
    std::string name; // not empty and unique when built through add or fromJson
    float volume = 1.0f;
    AudioEq eq;

    friend bool operator==(const AudioBusDef&, const AudioBusDef&) = default;
};

struct AudioBusConfig {
    std::vector<AudioBusDef> buses; // in the order they were added, never sorted
    float master = 1.0f;
    AudioSpatialBackend spatial = AudioSpatialBackend::Builtin;
    AudioSteamOptions steam;

    // The first bus of exactly that name (case-sensitive), or null. The pointer
    // stays valid until the list changes.
    const AudioBusDef* find(const std::string& name) const;
    AudioBusDef* find(const std::string& name);

    // False, changing nothing, for an empty name or one a bus already has.
    // Otherwise appends the bus with the volume raised to 0 when it is
    // negative or not a number, and a default equaliser.
    bool add(const std::string& name, float volume);
    // Erases the first bus of that name, keeping the others' order.
    bool remove(const std::string& name);

    // No buses, master exactly 1.0, the built-in spatialiser, no option set.
    bool isDefault() const;

    // Sets "master" and "buses" always, "spatial" and "steam" only when they
    // differ from their defaults. A value that is not an object becomes one;
    // other members it holds are left alone.
    void toJson(nlohmann::json& out) const;
    // Resets, then reads what is usable; unusable members are skipped with a
    // warning. Never throws.
    void fromJson(const nlohmann::json& in);

    friend bool operator==(const AudioBusConfig&, const AudioBusConfig&) = default;
};

} // namespace KE
