#pragma once
// Chunk tags of the audio, font and animation asset types.

#include "ContentManager/KAssetFormat.h"

namespace KAsset {

inline constexpr uint32_t kTagAudioInfo = fourcc("AUMI"); // u32 sample rate, channels, encoding
inline constexpr uint32_t kTagAudioPcm = fourcc("PCMD");
inline constexpr uint32_t kTagAudioOgg = fourcc("OGGD");
inline constexpr uint32_t kTagAudioMp3 = fourcc("MP3D");
inline constexpr uint32_t kTagAudioFlac = fourcc("FLCD");
inline constexpr uint32_t kTagAudioEdit = fourcc("AUED");
inline constexpr uint32_t kTagFontInfo = fourcc("FNTI");
inline constexpr uint32_t kTagFontData = fourcc("FNTD");
inline constexpr uint32_t kTagAnimation = fourcc("ANIM");
inline constexpr uint32_t kTagAnimationNotifies = fourcc("ANOT");
inline constexpr uint32_t kTagPropertyAnimation = fourcc("PANM");
inline constexpr uint32_t kTagStateMachine = fourcc("ASMG");
inline constexpr uint32_t kTagStateMachineSync = fourcc("ASSY");
inline constexpr uint32_t kTagBoneMask = fourcc("BMSK");
inline constexpr uint32_t kTagBlendSpace = fourcc("BLSP");
inline constexpr uint32_t kTagSequence = fourcc("SEQU");

} // namespace KAsset
