// Chunks of the audio, font and animation asset types, in their fixed order.

#include "AnimationFormats/SequenceJson.h"
#include "ContentManager/AnimationAssets.h"
#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/AudioAsset.h"
#include "ContentManager/ChunkEncode.h"
#include "ContentManager/FontAsset.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MediaChunkTags.h"

#include <string>

namespace KE::AssetChunks {
namespace {

using KAsset::Bytes;
using KAsset::Writer;

uint32_t audioDataTag(AudioEncoding encoding)
{
    switch (encoding) {
    case AudioEncoding::Vorbis:
        return KAsset::kTagAudioOgg;
    case AudioEncoding::Mp3:
        return KAsset::kTagAudioMp3;
    case AudioEncoding::Flac:
        return KAsset::kTagAudioFlac;
    default:
        return KAsset::kTagAudioPcm;
    }
}

void encodeAudio(const AudioAsset& audio, Writer& writer)
{
    Bytes info;
    Writer::appendU32(info, audio.sampleRate);
    Writer::appendU32(info, audio.channels);
    Writer::appendU32(info, static_cast<uint32_t>(audio.encoding));
    writer.addChunk(KAsset::kTagAudioInfo, std::move(info));
    addRaw(writer, audioDataTag(audio.encoding), audio.data);
    if (!audio.edit.isDefault())
        addRaw(writer, KAsset::kTagAudioEdit, audio.edit.toChunkText());
}

void encodeFont(const FontAsset& font, Writer& writer)
{
    Bytes info;
    Writer::appendU32(info, font.pixelSize);
    writer.addChunk(KAsset::kTagFontInfo, std::move(info));
    addRaw(writer, KAsset::kTagFontData, font.faceData);
}

void encodeAnimationClip(const AnimationClipAsset& clip, Writer& writer)
{
    Bytes anim;
    Writer::appendFloat(anim, clip.duration);
    Writer::appendU32(anim, static_cast<uint32_t>(clip.channels.size()));
    for (const auto& channel : clip.channels) {
        Writer::appendU32(anim, channel.joint);
        Writer::appendU8(anim, channel.kind);
        Writer::appendVec(anim, channel.times);
        Writer::appendVec(anim, channel.values);
    }
    writer.addChunk(KAsset::kTagAnimation, std::move(anim));

    Bytes notifies;
    Writer::appendU8(notifies, clip.rootMotion ? 1 : 0);
    Writer::appendU32(notifies, static_cast<uint32_t>(clip.notifies.size()));
    for (const auto& notify : clip.notifies) {
        Writer::appendString(notifies, notify.name);
        Writer::appendFloat(notifies, notify.time);
        Writer::appendFloat(notifies, notify.duration);
    }
    writer.addChunk(KAsset::kTagAnimationNotifies, std::move(notifies));
}

void encodePropertyAnimClip(const PropertyAnimClipAsset& clip, Writer& writer)
{
    Bytes payload;
    Writer::appendFloat(payload, clip.duration);
    Writer::appendU32(payload, static_cast<uint32_t>(clip.channels.size()));
    for (const auto& channel : clip.channels) {
        Writer::appendU8(payload, static_cast<uint8_t>(channel.target));
        Writer::appendVec(payload, channel.times);
        Writer::appendVec(payload, channel.values);
    }
    writer.addChunk(KAsset::kTagPropertyAnimation, std::move(payload));
}

void encodeStateMachine(const AnimatorStateMachineAsset& machine, Writer& writer)
{
    addRaw(writer, KAsset::kTagStateMachine, machine.json);
    addUnlessEmpty(writer, KAsset::kTagStateMachineSync, machine.syncJson);
}

} // namespace

bool encodeMediaFamily(const RuntimeAsset& asset, KAsset::Writer& writer)
{
    switch (asset.type) {
    case AssetType::Audio:
        return encodeAs<AudioAsset>(asset, writer, encodeAudio);
    case AssetType::Font:
        return encodeAs<FontAsset>(asset, writer, encodeFont);
    case AssetType::AnimationClip:
        return encodeAs<AnimationClipAsset>(asset, writer, encodeAnimationClip);
    case AssetType::PropertyAnimClip:
        return encodeAs<PropertyAnimClipAsset>(asset, writer, encodePropertyAnimClip);
    case AssetType::AnimatorStateMachine:
        return encodeAs<AnimatorStateMachineAsset>(asset, writer, encodeStateMachine);
    case AssetType::BoneMask:
        return encodeJsonDocument<BoneMaskAsset>(asset, writer, KAsset::kTagBoneMask);
    case AssetType::BlendSpace:
        return encodeJsonDocument<BlendSpaceAsset>(asset, writer, KAsset::kTagBlendSpace);
    case AssetType::Sequence:
        return encodeAs<SequenceAsset>(asset, writer, [](const SequenceAsset& sequence, Writer& w) {
            addRaw(w, KAsset::kTagSequence, sequenceToJson(sequence));
        });
    default:
        return false;
    }
}

} // namespace KE::AssetChunks
