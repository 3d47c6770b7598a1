// Audio and font chunks: the data tag chosen by the encoding, which data
// chunk wins on load, the edit chunk, and short payloads.

#include "AssetChunkTestSupport.h"

#include "ContentManager/MediaChunkTags.h"
#include "ContentManager/MediaFamilyDecode.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace KE::AssetChunks;
using KAsset::Bytes;
using ke::test::containerWith;
using ke::test::saveAndOpen;
using ke::test::tagNames;
using Tags = std::vector<std::string>;

AudioAsset audioWith(AudioEncoding encoding)
{
    AudioAsset audio;
    audio.type = KE::AssetType::Audio;
    audio.path = "Sounds/hit.kasset";
    audio.encoding = encoding;
    audio.data = {9, 8, 7};
    return audio;
}

TEST(AudioChunkTest, EncodingChoosesTheDataTagAndAumiHoldsItRaw)
{
    const struct {
        uint8_t encoding;
        const char* tag;
    } cases[] = {{0, "PCMD"}, {1, "OGGD"}, {2, "MP3D"}, {3, "FLCD"}, {7, "PCMD"}};
    for (const auto& c : cases) {
        AudioAsset audio = audioWith(static_cast<AudioEncoding>(c.encoding));
        audio.sampleRate = 48000;
        audio.channels = 1;
        const KAsset::Reader reader = saveAndOpen(audio);
        EXPECT_EQ(tagNames(reader), (Tags{"META", "AUMI", c.tag})) << int(c.encoding);
        const Bytes aumi = {0x80, 0xBB, 0, 0, 1, 0, 0, 0, c.encoding, 0, 0, 0};
        EXPECT_EQ(reader.find(KAsset::kTagAudioInfo)->data, aumi);
        EXPECT_EQ(reader.chunks[2].data, audio.data);
    }
}

TEST(AudioChunkTest, EncodedDataWinsOverPcmWhateverTheChunkOrder)
{
    const Bytes pcm = {1}, ogg = {2}, mp3 = {3}, flac = {4};
    const struct {
        std::vector<std::pair<uint32_t, Bytes>> chunks;
        AudioEncoding encoding;
        Bytes data;
    } cases[] = {
        {{{KAsset::kTagAudioPcm, pcm}, {KAsset::kTagAudioOgg, ogg}}, AudioEncoding::Vorbis, ogg},
        {{{KAsset::kTagAudioFlac, flac}, {KAsset::kTagAudioMp3, mp3}}, AudioEncoding::Mp3, mp3},
        {{{KAsset::kTagAudioPcm, pcm}, {KAsset::kTagAudioFlac, flac}}, AudioEncoding::Flac, flac},
        {{{KAsset::kTagAudioPcm, pcm}, {KAsset::kTagAudioPcm, {5}}}, AudioEncoding::Pcm16, pcm},
        {{}, AudioEncoding::Pcm16, {}},
    };
    for (const auto& c : cases) {
        AudioAsset audio;
        decodeAudio(containerWith(c.chunks), audio);
        EXPECT_EQ(audio.encoding, c.encoding);
        EXPECT_EQ(audio.data, c.data);
    }
}

TEST(AudioChunkTest, ShortInfoPayloadsKeepTheDefaults)
{
    const struct {
        Bytes aumi;
        uint32_t sampleRate, channels;
    } cases[] = {
        {{}, 0, 0},
        {{0x44, 0xAC, 0}, 0, 0},
        {{0x44, 0xAC, 0, 0, 2, 0}, 44100, 0},
        {{0x44, 0xAC, 0, 0, 2, 0, 0, 0}, 44100, 2},
    };
    for (const auto& c : cases) {
        AudioAsset audio;
        decodeAudio(containerWith({{KAsset::kTagAudioInfo, c.aumi}}), audio);
        EXPECT_EQ(audio.sampleRate, c.sampleRate);
        EXPECT_EQ(audio.channels, c.channels);
    }
}

TEST(AudioChunkTest, EditChunkIsWrittenOnlyForANonDefaultEdit)
{
    EXPECT_EQ(tagNames(saveAndOpen(audioWith(AudioEncoding::Pcm16))), (Tags{"META", "AUMI", "PCMD"}));

    AudioAsset audio = audioWith(AudioEncoding::Pcm16);
    audio.edit.eq.enabled = false;
    const KAsset::Reader reader = saveAndOpen(audio);
    ASSERT_EQ(tagNames(reader), (Tags{"META", "AUMI", "PCMD", "AUED"}));
    EXPECT_EQ(ke::test::bytesOf(audio.edit.toChunkText()), reader.chunks[3].data);
}

class AudioEditChunkTest : public ke::test::LogTest {};

TEST_F(AudioEditChunkTest, UnreadableEditWarnsOnceAndPlaysUnedited)
{
    ke::test::CaptureSink sink;
    AudioAsset audio;
    audio.path = "Sounds/hit.kasset";
    decodeAudio(
        containerWith({{KAsset::kTagAudioPcm, {1, 2}}, {KAsset::kTagAudioEdit, ke::test::bytesOf("{")}}),
        audio);
    EXPECT_TRUE(audio.edit.isDefault());
    EXPECT_EQ(audio.data, (Bytes{1, 2}));
    EXPECT_EQ(sink.count("unreadable edit chunk"), 1);
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                         "Audio 'Sounds/hit.kasset': unreadable edit chunk, playing it unedited"));
}

TEST_F(AudioEditChunkTest, OnlyTheFirstEditChunkIsRead)
{
    ke::test::CaptureSink sink;
    AudioAsset audio;
    decodeAudio(containerWith({{KAsset::kTagAudioEdit, ke::test::bytesOf(R"({"bus":"First"})")},
                               {KAsset::kTagAudioEdit, ke::test::bytesOf("{")}}),
                audio);
    EXPECT_EQ(audio.edit.bus, "First");
    EXPECT_FALSE(sink.any(KE::LogLevel::Warning));
}

TEST(FontChunkTest, SizeIsReadOnlyFromAFullField)
{
    const struct {
        Bytes fnti;
        uint32_t pixelSize;
    } cases[] = {{{}, 0}, {{48, 0, 0}, 0}, {{64, 0, 0, 0}, 64}, {{64, 1, 0, 0, 99}, 320}};
    for (const auto& c : cases) {
        FontAsset font;
        decodeFont(containerWith({{KAsset::kTagFontInfo, c.fnti}, {KAsset::kTagFontData, {1, 2}}}), font);
        EXPECT_EQ(font.pixelSize, c.pixelSize);
        EXPECT_EQ(font.faceData, (Bytes{1, 2}));
    }
    FontAsset bare;
    decodeFont(containerWith({}), bare);
    EXPECT_EQ(bare.pixelSize, 0u);
    EXPECT_TRUE(bare.faceData.empty());
}

} // namespace
