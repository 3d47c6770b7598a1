// The sequence document: writing, reading with dropped-entry counting, and
// the assets a sequence depends on.

#include "AnimationFormats/SequenceJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cfloat>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

void expectSameContent(const SequenceAsset& a, const SequenceAsset& b)
{
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.bindings, b.bindings);
    EXPECT_EQ(a.tracks, b.tracks);
}

SequenceAsset richSequence()
{
    SequenceAsset s;
    s.duration = 12.5f;
    s.frameRate = 24.0f;
    s.bindings = {
        {0, "Hero", {0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull}}, {65534, "", {}}, {3, "Cam", {1, 2}}};

    SequenceTrack property;
    property.binding = 0;
    property.target = PropTarget::Visible;
    property.times = {0.0f, 0.1f, 2.0f};
    property.values = {1.0f, -3.25f, 1e30f};

    SequenceTrack skeletal;
    skeletal.kind = SequenceTrackKind::Skeletal;
    skeletal.sections = {{{7, 8}, 0.0f, 4.0f, 0.5f, 1.5f, true}, {{}, 4.0f, 6.0f, 0.0f, 1.0f, false}};

    SequenceTrack cuts;
    cuts.kind = SequenceTrackKind::CameraCut;
    cuts.cuts = {{0.0f, 3, 0.0f, 0}, {1.0f, kSequenceUnbound, 0.75f, 2}, {1.0f, 0, 0.0f, 1}};

    SequenceTrack events;
    events.kind = SequenceTrackKind::Event;
    events.binding = 3;
    events.events = {{"Footstep", 0.25f, 0.0f}, {"Shake", 1.0f, 0.5f}};

    SequenceTrack audio;
    audio.kind = SequenceTrackKind::Audio;
    audio.audioSections = {{{9, 9}, 2.0f, 0.8f, 1.2f}};

    SequenceTrack emptySkeletal;
    emptySkeletal.kind = SequenceTrackKind::Skeletal;

    s.tracks = {property, skeletal, cuts, events, audio, emptySkeletal};
    return s;
}

TEST(SequenceJsonTest, EveryTrackKindRoundTrips)
{
    const SequenceAsset original = richSequence();
    SequenceAsset back;
    int skipped = -1;
    ASSERT_TRUE(KE::sequenceFromJson(KE::sequenceToJson(original), back, &skipped));
    EXPECT_EQ(skipped, 0);
    expectSameContent(back, original);
}

TEST(SequenceJsonTest, WrittenTextIsPrettySortedAndWidened)
{
    EXPECT_EQ(KE::sequenceToJson(SequenceAsset{}), "{\n"
                                                   "  \"bindings\": [],\n"
                                                   "  \"duration\": 0.0,\n"
                                                   "  \"frameRate\": 30.0,\n"
                                                   "  \"tracks\": [],\n"
                                                   "  \"version\": 1\n"
                                                   "}");

    SequenceAsset s;
    s.bindings = {{2, "A", {0xFFFFFFFFFFFFFFFFull, 1}}};
    SequenceTrack cut;
    cut.kind = SequenceTrackKind::CameraCut;
    cut.cuts = {{0.1f, kSequenceUnbound, 0.0f, 1}};
    SequenceTrack unknown;
    unknown.kind = static_cast<SequenceTrackKind>(9);
    unknown.binding = 4;
    unknown.times = {1.0f};
    s.tracks = {cut, unknown};
    const json doc = json::parse(KE::sequenceToJson(s));
    EXPECT_EQ(doc["bindings"][0].dump(),
              R"({"entityId":{"hi":18446744073709551615,"lo":1},"name":"A","slot":2})");
    // An unbound track or cut carries no "binding".
    EXPECT_EQ(doc["tracks"][0].dump(),
              R"({"cuts":[{"blendIn":0.0,"curve":1,"time":0.10000000149011612}],"kind":"cameraCut"})");
    EXPECT_EQ(doc["tracks"][1].dump(), R"({"binding":4,"kind":""})");
}

struct ReadCase {
    const char* name;
    const char* text;
    int skipped;
    std::function<void(const SequenceAsset&)> check;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequenceReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SequenceReadTable, ReadsAndCountsDroppedEntries)
{
    const ReadCase& c = GetParam();
    SequenceAsset asset;
    int skipped = -1;
    ASSERT_TRUE(KE::sequenceFromJson(c.text, asset, &skipped));
    EXPECT_EQ(skipped, c.skipped);
    if (c.check)
        c.check(asset);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, SequenceReadTable,
    ::testing::Values(
        ReadCase{"Empty", "{}", 0,
                 [](const SequenceAsset& s) {
                     EXPECT_EQ(s.duration, 0.0f);
                     EXPECT_EQ(s.frameRate, 30.0f);
                     EXPECT_TRUE(s.bindings.empty());
                     EXPECT_TRUE(s.tracks.empty());
                 }},
        ReadCase{"ZeroFrameRate", R"({"frameRate":0,"duration":-1})", 0,
                 [](const SequenceAsset& s) {
                     EXPECT_EQ(s.frameRate, 30.0f);
                     EXPECT_EQ(s.duration, 0.0f);
                 }},
        ReadCase{"NegativeFrameRate", R"({"frameRate":-24,"version":"ignored"})", 0,
                 [](const SequenceAsset& s) { EXPECT_EQ(s.frameRate, 30.0f); }},
        ReadCase{"HugeNumbersStayFinite", R"({"duration":1e39})", 0,
                 [](const SequenceAsset& s) { EXPECT_EQ(s.duration, FLT_MAX); }},
        ReadCase{"BindingSlots",
                 R"({"bindings":[{"slot":3.0},{"slot":65535},{"slot":65534},{"slot":-1},{"name":"x"},7,
                                 {"slot":0,"name":"N","entityId":{"hi":5}},{"slot":1,"entityId":[1,2]}]})",
                 5,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.bindings.size(), 3u);
                     EXPECT_EQ(s.bindings[0].slot, 65534);
                     EXPECT_EQ(s.bindings[1], (SequenceBinding{0, "N", {5, 0}}));
                     EXPECT_TRUE(s.bindings[2].entityId.isNull());
                 }},
        ReadCase{"TrackKinds", R"({"tracks":[{"kind":"Property"},{"binding":1},3,{"kind":"event"},"x"]})", 4,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.tracks.size(), 1u);
                     EXPECT_EQ(s.tracks[0].kind, SequenceTrackKind::Event);
                     EXPECT_EQ(s.tracks[0].binding, kSequenceUnbound);
                 }},
        ReadCase{"PropertyTracks",
                 R"({"tracks":[
                     {"kind":"property","target":1,"times":[0,1],"values":[5]},
                     {"kind":"property","target":17,"times":[],"values":[]},
                     {"kind":"property","times":[0],"values":[1]},
                     {"kind":"property","target":16,"times":[0,1,"x",2],"values":[3,4]},
                     {"kind":"property","target":2,"times":"none","values":{"a":1}}]})",
                 3,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.tracks.size(), 2u);
                     EXPECT_EQ(s.tracks[0].target, PropTarget::Visible);
                     EXPECT_EQ(s.tracks[0].times, (std::vector<float>{0.0f, 1.0f}));
                     EXPECT_EQ(s.tracks[0].values, (std::vector<float>{3.0f, 4.0f}));
                     EXPECT_TRUE(s.tracks[1].times.empty());
                 }},
        ReadCase{"TrackBindings",
                 R"({"tracks":[{"kind":"event","binding":-1},{"kind":"event","binding":70000},
                               {"kind":"event","binding":2.0},{"kind":"event","binding":65534}]})",
                 0,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.tracks.size(), 4u);
                     for (int i = 0; i < 3; ++i)
                         EXPECT_EQ(s.tracks[i].binding, kSequenceUnbound) << i;
                     EXPECT_EQ(s.tracks[3].binding, 65534);
                     const json written = json::parse(KE::sequenceToJson(s));
                     EXPECT_FALSE(written["tracks"][1].contains("binding"));
                     EXPECT_EQ(written["tracks"][3]["binding"], 65534);
                 }},
        ReadCase{"CameraCuts",
                 R"({"tracks":[{"kind":"cameraCut","cuts":[
                     {"time":2,"curve":5,"blendIn":-0.5},
                     {"time":1,"binding":4,"curve":0},
                     7,
                     {"time":1,"curve":2,"blendIn":0.25}]}]})",
                 1,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.tracks.size(), 1u);
                     const auto& cuts = s.tracks[0].cuts;
                     ASSERT_EQ(cuts.size(), 3u);
                     EXPECT_EQ(cuts[0], (SequenceCameraCut{1.0f, 4, 0.0f, 0}));
                     EXPECT_EQ(cuts[1], (SequenceCameraCut{1.0f, kSequenceUnbound, 0.25f, 2}));
                     EXPECT_EQ(cuts[2], (SequenceCameraCut{2.0f, kSequenceUnbound, 0.0f, 1}));
                 }},
        ReadCase{"SectionContainers",
                 R"({"tracks":[
                     {"kind":"skeletal","sections":{"b":{"start":2},"a":{"start":1}}},
                     {"kind":"skeletal","sections":5},
                     {"kind":"skeletal","sections":null},
                     {"kind":"skeletal"},
                     {"kind":"audio","sections":[{"assetId":{"hi":1,"lo":2}},"x",{}]},
                     {"kind":"event","events":[{"name":"Hit","time":0.5,"duration":1},null]}]})",
                 3,
                 [](const SequenceAsset& s) {
                     ASSERT_EQ(s.tracks.size(), 6u);
                     ASSERT_EQ(s.tracks[0].sections.size(), 2u);
                     EXPECT_EQ(s.tracks[0].sections[0].start, 1.0f); // object members in key order
                     EXPECT_EQ(s.tracks[0].sections[1].playRate, 1.0f);
                     EXPECT_TRUE(s.tracks[1].sections.empty());
                     EXPECT_TRUE(s.tracks[2].sections.empty());
                     ASSERT_EQ(s.tracks[4].audioSections.size(), 2u);
                     EXPECT_EQ(s.tracks[4].audioSections[1], (SequenceAudioSection{{}, 0.0f, 1.0f, 1.0f}));
                     ASSERT_EQ(s.tracks[5].events.size(), 1u);
                     EXPECT_EQ(s.tracks[5].events[0], (AnimationNotify{"Hit", 0.5f, 1.0f}));
                 }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SequenceJsonTest, UnreadableDocumentsFailAndLeaveTheAssetUntouched)
{
    const SequenceAsset original = richSequence();
    for (const char* text : {"", "{", "[]", "\"text\"", "null", R"({"duration":"long"})",
                             R"({"frameRate":null})", R"({"bindings":[{"slot":1,"name":5}]})",
                             R"({"tracks":[{"kind":3}]})", R"({"tracks":[{"kind":"property","target":"x"}]})",
                             R"({"tracks":[{"kind":"skeletal","sections":[{"clipId":{"hi":"x"}}]}]})",
                             R"({"tracks":[{"kind":"skeletal","sections":[{"loop":1}]}]})",
                             R"({"tracks":[{"kind":"event","events":[{"name":["a"]}]}]})",
                             R"({"tracks":[{"kind":"cameraCut","cuts":[{"blendIn":"soft"}]}]})"}) {
        SequenceAsset asset = original;
        int skipped = 42;
        EXPECT_FALSE(KE::sequenceFromJson(text, asset, &skipped)) << text;
        EXPECT_EQ(skipped, 42) << text;
        expectSameContent(asset, original);
    }
}

TEST(SequenceJsonTest, ReadingKeepsTheAssetIdentityAndAcceptsANullCounter)
{
    SequenceAsset asset;
    asset.uuid = {1, 2};
    asset.name = "Intro";
    ASSERT_TRUE(KE::sequenceFromJson(R"({"duration":3,"tracks":[7]})", asset, nullptr));
    EXPECT_EQ(asset.duration, 3.0f);
    EXPECT_EQ(asset.uuid, (KE::UUID{1, 2}));
    EXPECT_EQ(asset.name, "Intro");
}

TEST(SequenceJsonTest, AssetRefsListEachClipAndSoundOnce)
{
    const KE::UUID clip{1, 1}, sound{2, 2}, earlier{3, 3};
    SequenceTrack skeletal;
    skeletal.kind = SequenceTrackKind::Skeletal;
    skeletal.sections = {{clip}, {{}}, {clip}, {earlier}};
    SequenceTrack audio;
    audio.kind = SequenceTrackKind::Audio;
    audio.audioSections = {{sound}, {sound}};
    SequenceAsset s;
    s.bindings = {{0, "Actor", {4, 4}}}; // bound entities are not assets
    s.tracks = {skeletal, audio};

    std::vector<KE::UUID> refs{earlier};
    KE::sequenceAssetRefs(s, refs);
    EXPECT_EQ(refs, (std::vector<KE::UUID>{earlier, clip, sound}));
}

} // namespace
