// Every media asset type survives record -> container bytes -> reader ->
// decoder unchanged, and writes exactly the chunks its layout asks for.

#include "AssetChunkTestSupport.h"

#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/MediaChunkTags.h"
#include "ContentManager/MediaFamilyDecode.h"

#include <gtest/gtest.h>

namespace {

using namespace KE::AssetChunks;
using ke::test::saveAndOpen;
using ke::test::tagNames;
using Tags = std::vector<std::string>;

template <class T>
T fresh(KE::AssetType type)
{
    T record;
    record.type = type;
    record.name = "Named";
    record.path = "Media/thing.kasset";
    return record;
}

TEST(MediaChunkRoundTrip, Audio)
{
    auto audio = fresh<AudioAsset>(KE::AssetType::Audio);
    audio.data = {1, 2, 3, 0, 255};
    audio.sampleRate = 44100;
    audio.channels = 2;
    audio.encoding = AudioEncoding::Flac;
    audio.edit.trim = {10, 20};
    audio.edit.bus = "Music";
    audio.edit.envelope.points = {{0.5, 0.5f, KE::AudioCurveInterp::Smooth}};
    audio.edit.eq.bands = {{KE::AudioEqBandType::LowPass, 5000.0f, 0.0f, 2.0f, true}};

    const KAsset::Reader reader = saveAndOpen(audio);
    EXPECT_EQ(tagNames(reader), (Tags{"META", "AUMI", "FLCD", "AUED"}));
    AudioAsset back;
    decodeAudio(reader, back);
    EXPECT_EQ(back.data, audio.data);
    EXPECT_EQ(back.sampleRate, 44100u);
    EXPECT_EQ(back.channels, 2u);
    EXPECT_EQ(back.encoding, AudioEncoding::Flac);
    EXPECT_EQ(back.edit, audio.edit);
}

TEST(MediaChunkRoundTrip, Font)
{
    auto font = fresh<FontAsset>(KE::AssetType::Font);
    font.faceData = {0, 1, 0, 0, 'O', 'T', 'T', 'O'};
    font.pixelSize = 72;

    const KAsset::Reader reader = saveAndOpen(font);
    EXPECT_EQ(tagNames(reader), (Tags{"META", "FNTI", "FNTD"}));
    FontAsset back;
    decodeFont(reader, back);
    EXPECT_EQ(back.faceData, font.faceData);
    EXPECT_EQ(back.pixelSize, 72u);
}

TEST(MediaChunkRoundTrip, AnimationClip)
{
    auto clip = fresh<AnimationClipAsset>(KE::AssetType::AnimationClip);
    clip.duration = 1.75f;
    clip.channels = {{3, 0, {0.0f, 1.0f}, {0, 0, 0, 1, 2, 3}},
                     {3, 1, {0.5f}, {0, 0, 0, 1}},
                     {9, 7, {}, {}}}; // an unknown kind is carried as is
    clip.notifies = {{"Step", 0.25f, 0.0f}, {"", 1.0f, 0.5f}};
    clip.rootMotion = false;

    const KAsset::Reader reader = saveAndOpen(clip);
    EXPECT_EQ(tagNames(reader), (Tags{"META", "ANIM", "ANOT"}));
    AnimationClipAsset back;
    decodeAnimationClip(reader, back);
    EXPECT_EQ(back.duration, 1.75f);
    EXPECT_EQ(back.channels, clip.channels);
    EXPECT_EQ(back.notifies, clip.notifies);
    EXPECT_FALSE(back.rootMotion);
}

TEST(MediaChunkRoundTrip, PropertyAnimClip)
{
    auto clip = fresh<PropertyAnimClipAsset>(KE::AssetType::PropertyAnimClip);
    clip.duration = 4.0f;
    clip.channels = {{PropTarget::FieldOfView, {0.0f, 4.0f}, {60.0f, 90.0f}},
                     {PropTarget::Visible, {}, {}},
                     {static_cast<PropTarget>(200), {1.0f}, {0.0f}}};

    const KAsset::Reader reader = saveAndOpen(clip);
    EXPECT_EQ(tagNames(reader), (Tags{"META", "PANM"}));
    PropertyAnimClipAsset back;
    decodePropertyAnimClip(reader, back);
    EXPECT_EQ(back.duration, 4.0f);
    EXPECT_EQ(back.channels, clip.channels);
}

TEST(MediaChunkRoundTrip, AnimatorStateMachine)
{
    auto machine = fresh<AnimatorStateMachineAsset>(KE::AssetType::AnimatorStateMachine);
    machine.json = R"({"states":[]})";
    machine.syncJson = "{\"nodes\":[\"\xc3\xa9\"]}";
    AnimatorStateMachineAsset back;
    decodeAnimatorStateMachine(saveAndOpen(machine), back);
    EXPECT_EQ(back.json, machine.json);
    EXPECT_EQ(back.syncJson, machine.syncJson);

    // The graph is written even when empty; an empty sync graph is not.
    auto bare = fresh<AnimatorStateMachineAsset>(KE::AssetType::AnimatorStateMachine);
    EXPECT_EQ(tagNames(saveAndOpen(bare)), (Tags{"META", "ASMG"}));
}

TEST(MediaChunkRoundTrip, BoneMaskAndBlendSpace)
{
    auto mask = fresh<BoneMaskAsset>(KE::AssetType::BoneMask);
    mask.json = R"({"bones":{"spine":1.0}})";
    BoneMaskAsset maskBack;
    decodeBoneMask(saveAndOpen(mask), maskBack);
    EXPECT_EQ(maskBack.json, mask.json);

    auto space = fresh<BlendSpaceAsset>(KE::AssetType::BlendSpace);
    space.json = R"({"samples":[]})";
    BlendSpaceAsset spaceBack;
    decodeBlendSpace(saveAndOpen(space), spaceBack);
    EXPECT_EQ(spaceBack.json, space.json);

    // Empty documents are written as META alone and read back empty.
    EXPECT_EQ(tagNames(saveAndOpen(fresh<BoneMaskAsset>(KE::AssetType::BoneMask))), (Tags{"META"}));
    EXPECT_EQ(tagNames(saveAndOpen(fresh<BlendSpaceAsset>(KE::AssetType::BlendSpace))), (Tags{"META"}));
}

TEST(MediaChunkRoundTrip, Sequence)
{
    auto sequence = fresh<SequenceAsset>(KE::AssetType::Sequence);
    sequence.duration = 8.0f;
    sequence.frameRate = 60.0f;
    sequence.bindings = {{1, "Door", {11, 12}}};
    SequenceTrack track;
    track.kind = SequenceTrackKind::Audio;
    track.binding = 1;
    track.audioSections = {{{5, 6}, 1.0f, 0.5f, 2.0f}};
    sequence.tracks = {track};

    const KAsset::Reader reader = saveAndOpen(sequence);
    EXPECT_EQ(tagNames(reader), (Tags{"META", "SEQU"}));
    SequenceAsset back;
    back.path = sequence.path;
    ASSERT_TRUE(decodeSequence(reader, back));
    EXPECT_EQ(back.duration, 8.0f);
    EXPECT_EQ(back.frameRate, 60.0f);
    EXPECT_EQ(back.bindings, sequence.bindings);
    EXPECT_EQ(back.tracks, sequence.tracks);
}

TEST(MediaChunkRoundTrip, EncoderRefusesARecordOfAnotherStruct)
{
    KAsset::Writer writer;
    for (auto type : {KE::AssetType::Audio, KE::AssetType::Sequence, KE::AssetType::BoneMask}) {
        RuntimeAsset plain;
        plain.type = type;
        EXPECT_FALSE(encodeMediaFamily(plain, writer));
    }
    FontAsset font;
    font.type = KE::AssetType::Audio; // a font struct labelled as audio
    EXPECT_FALSE(encodeMediaFamily(font, writer));
    font.type = KE::AssetType::Scene; // not a media type at all
    EXPECT_FALSE(encodeMediaFamily(font, writer));
    EXPECT_TRUE(writer.chunks().empty());
}

} // namespace
