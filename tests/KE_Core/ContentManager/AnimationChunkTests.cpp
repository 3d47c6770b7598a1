// Animation clip and property clip chunks: exact layouts, the key-order
// warning, notifies, and payloads that end early or lie about their counts.

#include "AssetChunkTestSupport.h"

#include "ContentManager/MediaChunkTags.h"
#include "ContentManager/MediaFamilyDecode.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace KE::AssetChunks;
using KAsset::Bytes;
using KAsset::Writer;
using ke::test::containerWith;
using ke::test::saveAndOpen;

AnimationClipAsset decodeClip(const Bytes& anim)
{
    return ke::test::decodeChunk(decodeAnimationClip, KAsset::kTagAnimation, anim);
}

AnimationClipAsset decodeNotifies(const Bytes& anot)
{
    return ke::test::decodeChunk(decodeAnimationClip, KAsset::kTagAnimationNotifies, anot);
}

PropertyAnimClipAsset decodeProperty(const Bytes& panm)
{
    return ke::test::decodeChunk(decodePropertyAnimClip, KAsset::kTagPropertyAnimation, panm);
}

TEST(AnimationChunkTest, ClipLayoutsAreByteExact)
{
    AnimationClipAsset clip;
    clip.type = KE::AssetType::AnimationClip;
    clip.duration = 2.0f;
    clip.channels = {{5, 1, {0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    clip.rootMotion = false;
    const KAsset::Reader reader = saveAndOpen(clip);
    const Bytes anim = {0, 0, 0, 0x40, 1, 0, 0, 0,                // duration, channel count
                        5, 0, 0, 0,    1,                         // joint, kind
                        1, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0x3F, // times
                        4, 0, 0, 0,    0, 0, 0, 0,                // value count
                        0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0x80, 0x3F};
    EXPECT_EQ(reader.find(KAsset::kTagAnimation)->data, anim);
    // No notifies and no root motion: the flag and a zero count.
    EXPECT_EQ(reader.find(KAsset::kTagAnimationNotifies)->data, (Bytes{0, 0, 0, 0, 0}));

    clip.rootMotion = true;
    clip.notifies = {{"Hit", 1.0f, 0.0f}};
    const Bytes anot = {1, 1, 0, 0, 0, 3, 0, 0, 0, 'H', 'i', 't', 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
    EXPECT_EQ(saveAndOpen(clip).find(KAsset::kTagAnimationNotifies)->data, anot);
}

TEST(AnimationChunkTest, PropertyLayoutIsByteExact)
{
    PropertyAnimClipAsset clip;
    clip.type = KE::AssetType::PropertyAnimClip;
    clip.duration = 1.0f;
    clip.channels = {{PropTarget::Opacity, {0.0f}, {2.0f}}};
    const Bytes panm = {0, 0, 0x80, 0x3F, 1, 0, 0, 0, 14,              // duration, count, target
                        1, 0, 0,    0,    0, 0, 0, 0, 0,  0, 0, 0,     // times
                        1, 0, 0,    0,    0, 0, 0, 0, 0,  0, 0, 0x40}; // values
    EXPECT_EQ(saveAndOpen(clip).find(KAsset::kTagPropertyAnimation)->data, panm);
}

class AnimationKeyOrderTest : public ke::test::LogTest {};

TEST_F(AnimationKeyOrderTest, ChannelsWithBackwardTimesAreCountedInOneWarning)
{
    const struct {
        std::vector<std::vector<float>> channelTimes;
        int expected; // 0: no warning
    } cases[] = {
        {{{0.0f, 0.5f, 0.4f}}, 1},
        {{{0.0f, 0.5f, 0.5f}}, 0}, // equal times are in order
        {{{1.0f, 0.0f}, {0.0f, 1.0f}, {3.0f, 2.0f, 1.0f}}, 2},
        {{{}, {0.0f}}, 0},
    };
    for (const auto& c : cases) {
        AnimationClipAsset clip;
        clip.type = KE::AssetType::AnimationClip;
        clip.name = "Walk";
        for (const auto& times : c.channelTimes)
            clip.channels.push_back({0, 0, times, std::vector<float>(times.size() * 3, 0.0f)});

        ke::test::CaptureSink sink;
        AnimationClipAsset back;
        back.name = "Walk";
        back.path = "Anim/walk.kasset";
        decodeAnimationClip(saveAndOpen(clip), back);
        EXPECT_EQ(back.channels, clip.channels); // never reordered
        if (c.expected == 0) {
            EXPECT_EQ(sink.count("out of order"), 0);
        } else {
            EXPECT_EQ(sink.count("out of order"), 1);
            EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                                 "Animation clip 'Walk': " + std::to_string(c.expected) +
                                     " channel(s) have keyframe times out of order — those channels will "
                                     "sample the wrong keys"));
        }
    }
}

TEST(AnimationChunkTest, NotifyPayloads)
{
    Bytes two;
    Writer::appendU8(two, 1);
    Writer::appendU32(two, 3); // claims three, holds two complete notifies
    for (const char* name : {"A", "Bee"}) {
        Writer::appendString(two, name);
        Writer::appendFloat(two, 0.5f);
        Writer::appendFloat(two, 0.25f);
    }
    Bytes cut = two;
    cut.resize(cut.size() - 2); // the second notify's duration no longer fits

    const struct {
        Bytes anot;
        bool rootMotion;
        size_t notifies;
    } cases[] = {
        {{}, true, 0},  {{0}, false, 0}, {{7}, true, 0}, {{0, 1, 0, 0}, false, 0},
        {two, true, 2}, {cut, true, 1},
    };
    for (const auto& c : cases) {
        const AnimationClipAsset clip = decodeNotifies(c.anot);
        EXPECT_EQ(clip.rootMotion, c.rootMotion);
        ASSERT_EQ(clip.notifies.size(), c.notifies);
        if (c.notifies > 0) {
            EXPECT_EQ(clip.notifies[0], (AnimationNotify{"A", 0.5f, 0.25f}));
        }
    }
    AnimationClipAsset withoutChunk;
    decodeAnimationClip(containerWith({}), withoutChunk);
    EXPECT_TRUE(withoutChunk.rootMotion);
    EXPECT_TRUE(withoutChunk.notifies.empty());
}

TEST(AnimationChunkTest, ShortAnimPayloadsKeepDefaultsPastTheEnd)
{
    Bytes head;
    Writer::appendFloat(head, 3.0f);
    Writer::appendU32(head, 2);
    Writer::appendU32(head, 7); // first channel: joint only

    // Every counted channel exists; what the payload lacks keeps its default.
    const AnimationClipAsset jointOnly = decodeClip(head);
    EXPECT_EQ(jointOnly.duration, 3.0f);
    EXPECT_EQ(jointOnly.channels, (std::vector<AnimationChannel>{{7, 0, {}, {}}, {}}));

    EXPECT_EQ(decodeClip({0, 0, 0x40}).duration, 0.0f);
    EXPECT_TRUE(decodeClip({0, 0, 0x80, 0x3F, 1, 0}).channels.empty());
}

TEST(AnimationChunkTest, AListThatDoesNotFitConsumesOnlyItsCount)
{
    Bytes anim;
    Writer::appendFloat(anim, 1.0f);
    Writer::appendU32(anim, 1);
    Writer::appendU32(anim, 4);
    Writer::appendU8(anim, 2);
    Writer::appendU64(anim, 1000); // times: far more than remain
    Writer::appendVec(anim, std::vector<float>{7.0f});

    const AnimationClipAsset clip = decodeClip(anim);
    ASSERT_EQ(clip.channels.size(), 1u);
    EXPECT_EQ(clip.channels[0], (AnimationChannel{4, 2, {}, {7.0f}}));
}

// A count far beyond the payload makes default channels only up to a fixed
// allowance, never as many as it claims.
TEST(AnimationChunkTest, LyingChannelCountStaysBounded)
{
    Bytes anim;
    Writer::appendFloat(anim, 1.0f);
    Writer::appendU32(anim, 0xFFFFFFFFu);
    Writer::appendU32(anim, 2);
    Writer::appendU8(anim, 0);
    Writer::appendVec(anim, std::vector<float>{0.0f});
    Writer::appendVec(anim, std::vector<float>{1.0f, 2.0f, 3.0f});

    const AnimationClipAsset clip = decodeClip(anim);
    ASSERT_FALSE(clip.channels.empty());
    EXPECT_LE(clip.channels.size(), 65536u);
    EXPECT_EQ(clip.channels[0], (AnimationChannel{2, 0, {0.0f}, {1.0f, 2.0f, 3.0f}}));
    EXPECT_EQ(clip.channels.back(), AnimationChannel{});
}

TEST(AnimationChunkTest, PropertyChannelsEndAtTheFirstUnusableOne)
{
    auto channel = [](Bytes& out, uint8_t target, std::vector<float> times, std::vector<float> values) {
        Writer::appendU8(out, target);
        Writer::appendVec(out, times);
        Writer::appendVec(out, values);
    };
    Bytes panm;
    Writer::appendFloat(panm, 2.0f);
    Writer::appendU32(panm, 4);
    channel(panm, 0, {}, {}); // no keys is allowed
    channel(panm, 3, {0.0f, 1.0f}, {5.0f, 6.0f});
    channel(panm, 4, {0, 1, 2, 3}, {0, 1, 2}); // unequal: ends the list
    channel(panm, 5, {0.0f}, {1.0f});

    PropertyAnimClipAsset clip = decodeProperty(panm);
    EXPECT_EQ(clip.duration, 2.0f);
    EXPECT_EQ(clip.channels,
              (std::vector<PropertyAnimChannel>{{PropTarget::PositionX, {}, {}},
                                                {PropTarget::RotationX, {0.0f, 1.0f}, {5.0f, 6.0f}}}));

    // A count above the channels present stops where a target byte is missing.
    Bytes shortCount;
    Writer::appendFloat(shortCount, 1.0f);
    Writer::appendU32(shortCount, 0xFFFFFFFFu);
    channel(shortCount, 9, {1.0f}, {0.5f});
    clip = decodeProperty(shortCount);
    ASSERT_EQ(clip.channels.size(), 1u);
    EXPECT_EQ(clip.channels[0].target, PropTarget::ColorR);

    // A values list that does not fit leaves it empty, which no longer matches the times.
    Bytes lying;
    Writer::appendFloat(lying, 1.0f);
    Writer::appendU32(lying, 1);
    Writer::appendU8(lying, 1);
    Writer::appendVec(lying, std::vector<float>{0.0f});
    Writer::appendU64(lying, 50);
    EXPECT_TRUE(decodeProperty(lying).channels.empty());
    EXPECT_TRUE(decodeProperty({}).channels.empty());
}

} // namespace
