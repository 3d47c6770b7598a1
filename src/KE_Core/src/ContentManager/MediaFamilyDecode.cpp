#include "ContentManager/MediaFamilyDecode.h"

#include "AnimationFormats/SequenceJson.h"
#include "ContentManager/MediaChunkTags.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <string>

namespace KE::AssetChunks {
namespace {

using KAsset::ByteView;
using KAsset::Reader;

std::string chunkText(const Reader& reader, uint32_t tag)
{
    const Reader::Chunk* chunk = reader.find(tag);
    return chunk ? std::string(chunk->data.begin(), chunk->data.end()) : std::string();
}

// A float list whose count fits but whose values do not: only the count is
// consumed and `out` keeps what it held.
void readFloatList(ByteView payload, uint64_t& offset, std::vector<float>& out)
{
    if (!Reader::readVec(payload, offset, out) && Reader::remaining(payload, offset) >= 8)
        offset += 8;
}

// Bytes of a channel whose joint, kind and both list counts are present.
constexpr uint64_t kMinChannelBytes = 4 + 1 + 8 + 8;

void readAnimChannels(ByteView payload, AnimationClipAsset& out)
{
    uint64_t offset = 0;
    Reader::readFloat(payload, offset, out.duration);
    uint32_t count = 0;
    Reader::readU32(payload, offset, count);
    out.channels.clear();
    out.channels.reserve(
        std::min<uint64_t>(count, Reader::remaining(payload, offset) / kMinChannelBytes + 1));
    // A channel's fields that do not fit keep their defaults. Channels that
    // would start past the end of the payload are not made at all, so a lying
    // count cannot allocate beyond the bytes present.
    for (uint32_t i = 0; i < count && Reader::remaining(payload, offset) > 0; ++i) {
        AnimationChannel& channel = out.channels.emplace_back();
        Reader::readU32(payload, offset, channel.joint);
        if (!Reader::readU8(payload, offset, channel.kind))
            channel.kind = 0;
        readFloatList(payload, offset, channel.times);
        readFloatList(payload, offset, channel.values);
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

void readNotifies(ByteView payload, AnimationClipAsset& out)
{
    if (payload.empty())
        return;
    out.rootMotion = payload[0] != 0;
    uint64_t offset = 1;
    uint32_t count = 0;
    if (!Reader::readU32(payload, offset, count))
        return;
    out.notifies.reserve(std::min<uint64_t>(count, Reader::remaining(payload, offset) / kMinNotifyBytes));
    for (uint32_t i = 0; i < count; ++i) {
        AnimationNotify notify;
        if (!Reader::readString(payload, offset, notify.name) ||
            !Reader::readFloat(payload, offset, notify.time) ||
            !Reader::readFloat(payload, offset, notify.duration))
            break;
        out.notifies.push_back(std::move(notify));
    }
}

} // namespace

void decodeAudio(const KAsset::Reader& reader, AudioAsset& out)
{
    if (const Reader::Chunk* info = reader.find(KAsset::kTagAudioInfo)) {
        uint64_t offset = 0;
        Reader::readU32(info->data, offset, out.sampleRate);
        Reader::readU32(info->data, offset, out.channels);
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
    if (const Reader::Chunk* info = reader.find(KAsset::kTagFontInfo)) {
        uint64_t offset = 0;
        Reader::readU32(info->data, offset, out.pixelSize);
    }
    if (const Reader::Chunk* data = reader.find(KAsset::kTagFontData))
        out.faceData = data->data;
}

void decodeAnimationClip(const KAsset::Reader& reader, AnimationClipAsset& out)
{
    if (const Reader::Chunk* anim = reader.find(KAsset::kTagAnimation))
        readAnimChannels(anim->data, out);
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
    const Reader::Chunk* chunk = reader.find(KAsset::kTagPropertyAnimation);
    if (!chunk)
        return;
    const ByteView payload = chunk->data;
    uint64_t offset = 0;
    Reader::readFloat(payload, offset, out.duration);
    uint32_t count = 0;
    Reader::readU32(payload, offset, count);
    // The first channel without its target or with lists of unequal length
    // ends the list; the channels before it stay.
    for (uint32_t i = 0; i < count; ++i) {
        PropertyAnimChannel channel;
        uint8_t target = 0;
        if (!Reader::readU8(payload, offset, target))
            break;
        channel.target = static_cast<PropTarget>(target);
        readFloatList(payload, offset, channel.times);
        readFloatList(payload, offset, channel.values);
        if (channel.times.size() != channel.values.size())
            break;
        out.channels.push_back(std::move(channel));
    }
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
