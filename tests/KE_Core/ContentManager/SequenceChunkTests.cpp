// Loading the SEQU chunk: readable documents register, unreadable ones refuse
// the asset, and dropped entries are reported once.

#include "AssetChunkTestSupport.h"

#include "ContentManager/MediaChunkTags.h"
#include "ContentManager/MediaFamilyDecode.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

using KE::AssetChunks::decodeSequence;
using ke::test::bytesOf;
using ke::test::containerWith;

class SequenceChunkTest : public ke::test::LogTest {
protected:
    SequenceChunkTest() { sequence.path = "Cine/intro.kasset"; }

    bool decode(const KAsset::Reader& reader) { return decodeSequence(reader, sequence); }

    ke::test::CaptureSink sink;
    SequenceAsset sequence;
};

TEST_F(SequenceChunkTest, WithoutTheChunkTheSequenceRegistersWithDefaults)
{
    sequence.duration = 5.0f;
    sequence.frameRate = 12.0f;
    EXPECT_TRUE(decode(containerWith({})));
    EXPECT_EQ(sequence.duration, 0.0f);
    EXPECT_EQ(sequence.frameRate, 30.0f);
    EXPECT_TRUE(sequence.tracks.empty());
    EXPECT_TRUE(sink.records.empty());
}

TEST_F(SequenceChunkTest, UnreadableDocumentRefusesTheAsset)
{
    int i = 0;
    for (const char* text : {"not json", "", "[1]", R"({"duration":"x"})"}) {
        // A path per case: the log folds identical consecutive lines.
        sequence.path = "Cine/bad" + std::to_string(++i) + ".kasset";
        EXPECT_FALSE(decode(containerWith({{KAsset::kTagSequence, bytesOf(text)}}))) << text;
        EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Error,
                             "Sequence '" + sequence.path +
                                 "': the SEQU chunk is not a readable JSON document — not loaded, so a save "
                                 "cannot overwrite it"))
            << text;
    }
}

TEST_F(SequenceChunkTest, DroppedEntriesAreReportedInOneWarning)
{
    const struct {
        const char* text;
        const char* message; // null: no warning
    } cases[] = {
        {R"({"tracks":[{"kind":"event"}]})", nullptr},
        {R"({"tracks":[{"kind":"laser"}]})",
         "Sequence 'Cine/intro.kasset': 1 entry this build cannot use (unknown track kind or target, keys "
         "without values) — skipped"},
        {R"({"tracks":[{"kind":"laser"},{"kind":"property","target":1,"times":[1]}]})",
         "Sequence 'Cine/intro.kasset': 2 entries this build cannot use (unknown track kind or target, keys "
         "without values) — skipped"},
    };
    for (const auto& c : cases) {
        ke::test::CaptureSink local;
        EXPECT_TRUE(decode(containerWith({{KAsset::kTagSequence, bytesOf(c.text)}})));
        if (c.message) {
            EXPECT_EQ(local.records.size(), 1u);
            EXPECT_TRUE(local.has(KE::Log::Cat::Asset, KE::LogLevel::Warning, c.message)) << c.text;
        } else {
            EXPECT_TRUE(local.records.empty());
        }
    }
    ASSERT_EQ(sequence.tracks.size(), 0u); // the last document kept none of its tracks
}

TEST_F(SequenceChunkTest, TheFirstChunkIsRead)
{
    ASSERT_TRUE(decode(containerWith(
        {{KAsset::kTagSequence, bytesOf(R"({"duration":4})")}, {KAsset::kTagSequence, bytesOf("broken")}})));
    EXPECT_EQ(sequence.duration, 4.0f);
    EXPECT_EQ(sequence.frameRate, 30.0f);
}

} // namespace
