#pragma once
// Audio clip asset (type 7): the clip bytes, their format and the clip's
// non-destructive edit.

#include "ContentManager/AssetTypes.h"
#include "Project/AudioEdit.h"

#include <cstdint>
#include <vector>

// What the clip bytes are. Shared by the audio engine, audio assets and audio
// source components.
enum class AudioEncoding : uint8_t {
    Pcm16 = 0,  // interleaved signed 16-bit little-endian samples
    Vorbis = 1, // an Ogg Vorbis file
    Mp3 = 2,
    Flac = 3,
};

struct AudioAsset : RuntimeAsset {
    std::vector<uint8_t> data;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    AudioEncoding encoding = AudioEncoding::Pcm16;
    KE::AudioEdit edit;
};
