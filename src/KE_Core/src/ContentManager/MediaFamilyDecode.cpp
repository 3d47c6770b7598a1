#include "ContentManager/MediaFamilyDecode.h"

#include "AnimationFormats/SequenceJson.h"
#include "ContentManager/ChunkCursor.h"
#include "ContentManager/MediaChunkTags.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <string>

namespace KE::AssetChunks {
namespace {

using KAsset::ChunkCursor;
using KAsset::chunkText;
using KAsset::Reader;

// Bytes of a channel whose joint, kind and both list counts are present.
constexpr uint64_t kMinChannelBytes = 4 + 1 + 8 + 8;

// Every counted channel is visited; fields the payload does not hold keep the
// channel's defaults (joint 0, kind 0, no keys). A list whose count claims
// more than remains consumes only its count.
void readAnimChannels(ChunkCursor in, AnimationClipAsset& out)
{
    in.read(out.duration);
    uint32_t count = 0;
    in.read(count);
    out.channels.assign(static_cast<size_t>(in.boundedCount(count, kMinChannelBytes)), AnimationChannel{});
    for (AnimationChannel& channel : out.channels) {
        in.read(channel.joint);
        in.read(channel.kind);
        in.read(channel.times);
        in.read(channel.values);
    }
}

size_t countUnorderedChannels(const std::vector<AnimationChannel>& channels)
{
    return static_cast<size_t>(std::count_if(channels.begin(), channels.end(), [](const AnimationChannel& c) {
        return std::adjacent_find(c.times.begin(), c.times.end(), [](float a, float b) { return a > b; }) !=
               c.times.end();
    }));
}

// Bytes of a notify with an empty name.
constexpr uint64_t kMinNotifyBytes = 4 + 4 + 4;

// The root-motion byte, then (from 5 bytes on) the notifies; the first notify
// that does not fit whole ends the list.
void readNotifies(KAsset::ByteView payload, AnimationClipAsset& out)
{
    if (payload.empty())
        return;
    out.rootMotion = payload[0] != 0;
    ChunkCursor in(payload, 1);
    uint32_t count = 0;
    if (!in.read(count))
        return;
    out.notifies.reserve(std::min<uint64_t>(count, in.remaining() / kMinNotifyBytes));
    for (uint32_t i = 0; i < count; ++i) {
        AnimationNotify notify;
        if (!in.read(notify.name) || !in.read(notify.time) || !in.read(notify.duration))
            break;
        out.notifies.push_back(std::move(notify));
    }
}

// The first channel without its target or with lists of unequal length ends
// the list; the channels before it stay.
void readPropertyChannels(ChunkCursor in, PropertyAnimClipAsset& out)
{
    in.read(out.duration);
    uint32_t count = 0;
    in.read(count);
    for (uint32_t i = 0; i < count; ++i) {
        PropertyAnimChannel channel;
        uint8_t target = 0;
        if (!in.read(target))
            break;
        channel.target = static_cast<PropTarget>(target);
        in.read(channel.times);
        in.read(channel.values);
        if (channel.times.size() != channel.values.size())
            break;
        out.channels.push_back(std::move(channel));
    }
}

} // namespace

void decodeAudio(const KAsset::Reader& reader, AudioAsset& out)
{
    if (const Reader::Chunk* info = reader.find(KAsset::kTagAudioInfo)) {
        ChunkCursor in(info->data);
        in.read(out.sampleRate);
        in.read(out.channels);
    }
    // The encoded forms win over PCM, whatever order the chunks are in.
    static constexpr struct {
        uint32_t tag;
        AudioEncoding encoding;
    } kDataChunks[] = {{KAsset::kTagAudioOgg, AudioEncoding::Vorbis},
                       {KAsset::kTagAudioMp3, AudioEncoding::Mp3},
                       {KAsset::kTagAudioFlac, AudioEncoding::Flac},
                       {KAsset::kTagAudioPcm, AudioEncoding::Pcm16}};
    for (const auto& candidate : kDataChunks) {
        if (const Reader::Chunk* data = reader.find(candidate.tag)) {
            out.data = data->data;
            out.encoding = candidate.encoding;
            break;
        }
    }
    const Reader::Chunk* edit = reader.find(KAsset::kTagAudioEdit);
    if (edit && !out.edit.fromChunkText(std::string(edit->data.begin(), edit->data.end())))
        KE_LOG(Asset, Warning, "Audio '%s': unreadable edit chunk, playing it unedited", out.path.c_str());
}

void decodeFont(const KAsset::Reader& reader, FontAsset& out)
{
    if (const Reader::Chunk* info = reader.find(KAsset::kTagFontInfo))
        ChunkCursor(info->data).read(out.pixelSize);
    if (const Reader::Chunk* data = reader.find(KAsset::kTagFontData))
        out.faceData = data->data;
}

void decodeAnimationClip(const KAsset::Reader& reader, AnimationClipAsset& out)
{
    if (const Reader::Chunk* anim = reader.find(KAsset::kTagAnimation))
        readAnimChannels(ChunkCursor(anim->data), out);
    if (const size_t unordered = countUnorderedChannels(out.channels); unordered > 0) {
        KE_LOG(Asset, Warning,
               "Animation clip '%s': %zu channel(s) have keyframe times out of order — those channels will "
               "sample the wrong keys",
               out.name.c_str(), unordered);
    }
    if (const Reader::Chunk* notifies = reader.find(KAsset::kTagAnimationNotifies))
        readNotifies(notifies->data, out);
}

void decodePropertyAnimClip(const KAsset::Reader& reader, PropertyAnimClipAsset& out)
{
    if (const Reader::Chunk* chunk = reader.find(KAsset::kTagPropertyAnimation))
        readPropertyChannels(ChunkCursor(chunk->data), out);
}

void decodeAnimatorStateMachine(const KAsset::Reader& reader, AnimatorStateMachineAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagStateMachine);
    out.syncJson = chunkText(reader, KAsset::kTagStateMachineSync);
}

void decodeBoneMask(const KAsset::Reader& reader, BoneMaskAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagBoneMask);
}

void decodeBlendSpace(const KAsset::Reader& reader, BlendSpaceAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagBlendSpace);
}

bool decodeSequence(const KAsset::Reader& reader, SequenceAsset& out)
{
    out.duration = 0.0f;
    out.frameRate = 30.0f;
    if (!reader.find(KAsset::kTagSequence))
        return true;
    int skipped = 0;
    if (!sequenceFromJson(chunkText(reader, KAsset::kTagSequence), out, &skipped)) {
        KE_LOG(Asset, Error,
               "Sequence '%s': the SEQU chunk is not a readable JSON document — not loaded, so a save cannot "
               "overwrite it",
               out.path.c_str());
        return false;
    }
    if (skipped > 0) {
        KE_LOG(Asset, Warning,
               "Sequence '%s': %d entr%s this build cannot use (unknown track kind or target, keys without "
               "values) — skipped",
               out.path.c_str(), skipped, skipped == 1 ? "y" : "ies");
    }
    return true;
}

} // namespace KE::AssetChunks
