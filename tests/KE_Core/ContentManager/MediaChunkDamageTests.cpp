// Damaged media payloads: every truncation and a spread of corrupted bytes in
// each chunk of each media type decode without crashing, without reading past
// the payload and without allocating beyond it, and keep the values that lie
// before the damage.

#include "AssetChunkTestSupport.h"

#include "ContentManager/MediaFamilyDecode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace KE::AssetChunks;

struct MediaCase {
    const char* name;
    std::function<std::unique_ptr<RuntimeAsset>()> make;
    // Decodes a container into a fresh record; false when the asset is refused.
    std::function<bool(const KAsset::Reader&)> decode;
};

template <class T>
std::function<bool(const KAsset::Reader&)> decoder(void (*fn)(const KAsset::Reader&, T&))
{
    return [fn](const KAsset::Reader& reader) {
        T record;
        fn(reader, record);
        return true;
    };
}

std::vector<MediaCase> mediaCases()
{
    return {
        {"Audio",
         [] {
             auto a = std::make_unique<AudioAsset>();
             a->type = KE::AssetType::Audio;
             a->sampleRate = 22050;
             a->channels = 1;
             a->data = {1, 2, 3, 4};
             a->edit.bus = "FX";
             a->edit.envelope.points = {{0.0, 0.5f, KE::AudioCurveInterp::Hold}};
             return a;
         },
         decoder(decodeAudio)},
        {"Font",
         [] {
             auto f = std::make_unique<FontAsset>();
             f->type = KE::AssetType::Font;
             f->pixelSize = 32;
             f->faceData = {5, 6, 7};
             return f;
         },
         decoder(decodeFont)},
        {"AnimationClip",
         [] {
             auto c = std::make_unique<AnimationClipAsset>();
             c->type = KE::AssetType::AnimationClip;
             c->duration = 1.0f;
             c->channels = {{1, 0, {0.0f, 1.0f}, {0, 0, 0, 1, 1, 1}}, {2, 1, {0.0f}, {0, 0, 0, 1}}};
             c->notifies = {{"A", 0.1f, 0.0f}, {"Span", 0.5f, 0.25f}};
             return c;
         },
         decoder(decodeAnimationClip)},
        {"PropertyAnimClip",
         [] {
             auto c = std::make_unique<PropertyAnimClipAsset>();
             c->type = KE::AssetType::PropertyAnimClip;
             c->duration = 2.0f;
             c->channels = {{PropTarget::ScaleX, {0.0f, 2.0f}, {1.0f, 3.0f}},
                            {PropTarget::Visible, {1.0f}, {0.0f}}};
             return c;
         },
         decoder(decodePropertyAnimClip)},
        {"AnimatorStateMachine",
         [] {
             auto m = std::make_unique<AnimatorStateMachineAsset>();
             m->type = KE::AssetType::AnimatorStateMachine;
             m->json = R"({"states":[]})";
             m->syncJson = "{}";
             return m;
         },
         decoder(decodeAnimatorStateMachine)},
        {"BoneMask",
         [] {
             auto m = std::make_unique<BoneMaskAsset>();
             m->type = KE::AssetType::BoneMask;
             m->json = R"({"weights":{}})";
             return m;
         },
         decoder(decodeBoneMask)},
        {"BlendSpace",
         [] {
             auto b = std::make_unique<BlendSpaceAsset>();
             b->type = KE::AssetType::BlendSpace;
             b->json = R"({"samples":[]})";
             return b;
         },
         decoder(decodeBlendSpace)},
        {"Sequence",
         [] {
             auto s = std::make_unique<SequenceAsset>();
             s->type = KE::AssetType::Sequence;
             s->duration = 3.0f;
             SequenceTrack track;
             track.kind = SequenceTrackKind::Property;
             track.times = {0.0f, 1.0f};
             track.values = {2.0f, 3.0f};
             s->tracks = {track};
             return s;
         },
         [](const KAsset::Reader& reader) {
             SequenceAsset s;
             return decodeSequence(reader, s);
         }},
    };
}

TEST(MediaChunkDamage, TruncatedAndCorruptedPayloadsDecodeSafely)
{
    for (const MediaCase& c : mediaCases()) {
        const KAsset::Reader original = ke::test::saveAndOpen(*c.make());
        ASSERT_TRUE(c.decode(original)) << c.name;
        ke::test::forEachDamagedContainer(ke::test::chunksOf(original), c.make()->type,
                                          [&](const KAsset::Reader& damaged, const std::string& what) {
                                              SCOPED_TRACE(std::string(c.name) + ", " + what);
                                              c.decode(damaged);
                                          });
    }
}

// The container with chunk `index` replaced by `payload`.
KAsset::Reader withPayload(const KAsset::Reader& original, size_t index, const KAsset::Bytes& payload)
{
    ke::test::ChunkList chunks = ke::test::chunksOf(original);
    chunks[index].second = payload;
    return ke::test::containerWith(chunks);
}

// Every cut of a property clip keeps exactly the channels that fit whole, and
// every cut of the notify chunk the notifies that fit whole.
TEST(MediaChunkDamage, TruncationKeepsTheWholeValuesBeforeTheCut)
{
    PropertyAnimClipAsset clip;
    clip.type = KE::AssetType::PropertyAnimClip;
    clip.channels = {{PropTarget::PositionY, {0.0f}, {1.0f}},
                     {PropTarget::ScaleZ, {0.0f, 1.0f}, {2.0f, 3.0f}}};
    const KAsset::Reader full = ke::test::saveAndOpen(clip);
    const KAsset::Bytes panm = full.chunks[1].data;
    const size_t firstEnd = 8 + 1 + 12 + 12;
    for (size_t length = 0; length < panm.size(); ++length) {
        PropertyAnimClipAsset back;
        decodePropertyAnimClip(withPayload(full, 1, KAsset::Bytes(panm.begin(), panm.begin() + length)),
                               back);
        // A cut inside a channel's target byte or counts can leave a channel
        // with empty lists only when both lists are missing.
        const std::vector<PropertyAnimChannel> whole(clip.channels.begin(),
                                                     clip.channels.begin() + (length >= firstEnd ? 1 : 0));
        ASSERT_GE(back.channels.size(), whole.size()) << length;
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), back.channels.begin())) << length;
        for (const auto& channel : back.channels)
            EXPECT_EQ(channel.times.size(), channel.values.size()) << length;
    }

    AnimationClipAsset anim;
    anim.type = KE::AssetType::AnimationClip;
    anim.notifies = {{"One", 0.5f, 0.0f}, {"Two", 1.0f, 0.5f}};
    const KAsset::Reader animFull = ke::test::saveAndOpen(anim);
    const KAsset::Bytes anot = animFull.chunks[2].data;
    for (size_t length = 0; length < anot.size(); ++length) {
        AnimationClipAsset back;
        decodeAnimationClip(withPayload(animFull, 2, KAsset::Bytes(anot.begin(), anot.begin() + length)),
                            back);
        const size_t whole = length >= 5 + 15 + 15 ? 2 : length >= 5 + 15 ? 1 : 0;
        EXPECT_EQ(back.notifies.size(), whole) << length;
        EXPECT_TRUE(std::equal(back.notifies.begin(), back.notifies.end(), anim.notifies.begin())) << length;
    }
}

} // namespace
