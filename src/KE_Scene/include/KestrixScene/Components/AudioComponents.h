#pragma once
// Sounds an entity plays and the listener that hears them.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>

// The fade between `innerRange` and `range`. Other values are kept as read.
enum class AudioAttenuation : uint8_t { Linear = 0, Inverse = 1, Exponential = 2, None = 3 };

struct AudioSourceComponent {
    KE::UUID asset;
    std::string busName; // empty: the clip's own bus, else the master bus
    float volume = 1.0f;
    float pitch = 1.0f;         // speed and pitch together
    float range = 20.0f;        // metres beyond which nothing is heard
    float rolloffFactor = 1.0f; // 1 = the plain curve
    float innerRange = 1.0f;    // metres of full volume
    AudioAttenuation attenuation = AudioAttenuation::Linear;
    bool loop = false;
    bool playOnStart = false;
    bool spatial = false; // heard from the entity's position; off plays flat
    uint64_t voice = 0;   // run time: the voice the audio engine started; 0 none
};

struct AudioListenerComponent {
    float masterVolume = 1.0f; // of everything the scene plays
};
