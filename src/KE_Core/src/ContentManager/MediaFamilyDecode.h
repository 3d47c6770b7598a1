#pragma once
// Decoders of the audio, font and animation asset types (7, 8, 11, 12, 19,
// 24, 25, 26): each fills a fresh record from the chunks of an opened
// container. Call them after the record's common fields (name, path) are set:
// their log lines name the asset by them.
//
// Decoding is lenient: missing chunks and values past the end of a payload
// leave the record's defaults, and the asset still registers. Only a sequence
// whose document cannot be read refuses the asset.

#include "AnimationFormats/SequenceAsset.h"
#include "ContentManager/AnimationAssets.h"
#include "ContentManager/AudioAsset.h"
#include "ContentManager/FontAsset.h"
#include "ContentManager/KAssetReader.h"

namespace KE::AssetChunks {

// AUMI, the first encoded data chunk found (OGGD, then MP3D, then FLCD, else
// PCMD) and the AUED edit. An unreadable edit logs a warning naming `path`.
void decodeAudio(const KAsset::Reader& reader, AudioAsset& out);
void decodeFont(const KAsset::Reader& reader, FontAsset& out);
// ANIM and ANOT. Channels whose key times run backwards are counted in one
// warning naming the clip's `name`.
void decodeAnimationClip(const KAsset::Reader& reader, AnimationClipAsset& out);
void decodePropertyAnimClip(const KAsset::Reader& reader, PropertyAnimClipAsset& out);
void decodeAnimatorStateMachine(const KAsset::Reader& reader, AnimatorStateMachineAsset& out);
void decodeBoneMask(const KAsset::Reader& reader, BoneMaskAsset& out);
void decodeBlendSpace(const KAsset::Reader& reader, BlendSpaceAsset& out);
// False when the SEQU document is not readable: the asset must then not be
// registered (an error naming `path` is logged), so no later save can replace
// the file with an empty sequence.
bool decodeSequence(const KAsset::Reader& reader, SequenceAsset& out);

} // namespace KE::AssetChunks
