// The per-clip audio edit record and its AUED text.

#include "LogCapture.h"
#include "Project/AudioEdit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using KE::AudioCurveInterp;
using KE::AudioEdit;
using KE::AudioEqBandType;

AudioEdit richEdit()
{
    AudioEdit edit;
    edit.trim = {120, 48000};
    edit.envelope.points = {{0.0, 1.0f, AudioCurveInterp::Linear},
                            {0.5, 0.25f, AudioCurveInterp::Hold},
                            {1.25, 4.0f, AudioCurveInterp::Smooth},
                            {2.0, 0.0f, AudioCurveInterp::Exponential}};
    edit.bus = "Music/Ambience";
    edit.eq.enabled = false;
    edit.eq.bands = {{AudioEqBandType::Peak, 1000.0f, -3.5f, 0.7071f, true},
                     {AudioEqBandType::LowShelf, 80.0f, 6.0f, 1.0f, false},
                     {AudioEqBandType::HighShelf, 9000.0f, -24.0f, 0.5f, true},
                     {AudioEqBandType::LowPass, 22000.0f, 0.0f, 24.0f, true},
                     {AudioEqBandType::HighPass, 10.0f, 0.0f, 0.1f, true}};
    return edit;
}

TEST(AudioEditTest, ChunkTextRoundTripsEveryMember)
{
    const AudioEdit edit = richEdit();
    AudioEdit back;
    back.bus = "stale";
    ASSERT_TRUE(back.fromChunkText(edit.toChunkText()));
    EXPECT_EQ(back, edit);
}

TEST(AudioEditTest, DefaultEditTextIsCompactWithSortedKeys)
{
    EXPECT_EQ(
        AudioEdit{}.toChunkText(),
        R"({"bus":"","envelope":[],"eq":{"bands":[],"enabled":true},"trim":{"end":0,"start":0},"version":1})");

    AudioEdit edit;
    edit.envelope.points = {{0.5, 0.1f, AudioCurveInterp::Hold}};
    edit.eq.bands = {{AudioEqBandType::HighPass, 200.0f, 0.0f, 0.7f, true}};
    const std::string text = edit.toChunkText();
    EXPECT_NE(text.find(R"("envelope":[{"gain":0.10000000149011612,"interp":"hold","t":0.5}])"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(R"({"enabled":true,"freq":200.0,"gainDb":0.0,"q":0.699999988079071,"type":"highPass"})"),
        std::string::npos)
        << text;
}

TEST(AudioEditTest, IsDefaultOnlyForTheNeutralEdit)
{
    EXPECT_TRUE(AudioEdit{}.isDefault());
    AudioEdit trimmed;
    trimmed.trim.end = 10;
    AudioEdit routed;
    routed.bus = "SFX";
    AudioEdit eqOff; // a disabled equaliser alone is an edit and must be stored
    eqOff.eq.enabled = false;
    AudioEdit enveloped;
    enveloped.envelope.points.push_back({});
    for (const AudioEdit* e : {&trimmed, &routed, &eqOff, &enveloped})
        EXPECT_FALSE(e->isDefault());
}

TEST(AudioEditTest, UnreadableTextGivesTheDefaultEditAndFalse)
{
    for (const char* text : {"{", "", "[1,2]", "\"edit\"", "null", "{\"bus\":"}) {
        AudioEdit edit = richEdit();
        EXPECT_FALSE(edit.fromChunkText(text)) << text;
        EXPECT_TRUE(edit.isDefault()) << text;
    }
    AudioEdit edit = richEdit();
    EXPECT_TRUE(edit.fromChunkText("{}"));
    EXPECT_TRUE(edit.isDefault());
}

TEST(AudioEditTest, MembersOfTheWrongTypeAreSkippedOneByOne)
{
    KE::Log::setConsoleEnabled(false);
    ke::test::CaptureSink sink;
    AudioEdit edit;
    ASSERT_TRUE(edit.fromChunkText(
        R"({"trim":{"start":-5,"end":1.5},"bus":7,"envelope":"x","eq":{"enabled":"no","bands":{}}})"));
    EXPECT_TRUE(edit.isDefault());
    EXPECT_TRUE(sink.has(KE::Log::Cat::Audio, KE::LogLevel::Warning,
                         "Audio edit: 'bus' is not a string — the clip plays on the master bus"));
    EXPECT_EQ(sink.count(KE::Log::Cat::Audio, KE::LogLevel::Warning, ""), 6);

    ASSERT_TRUE(edit.fromChunkText(R"({"trim":{"start":"3","end":900},"bus":"Voice"})"));
    EXPECT_EQ(edit.trim.start, 0u);
    EXPECT_EQ(edit.trim.end, 900u);
    EXPECT_EQ(edit.bus, "Voice");
}

TEST(AudioEditTest, EnvelopePointsAreCleanedAndSorted)
{
    AudioEdit edit;
    ASSERT_TRUE(edit.fromChunkText(R"({"envelope":[
        {"t":2,"gain":7,"interp":"smooth"},
        {"gain":0.5},
        {"t":"1"},
        5,
        {"t":-3,"gain":-1,"interp":"Hold"},
        {"t":1,"gain":"loud","interp":"exponential"},
        {"t":1,"gain":0.5,"interp":"hold"}]})"));
    const auto& p = edit.envelope.points;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (KE::AudioEnvelopePoint{0.0, 0.0f, AudioCurveInterp::Linear}));
    EXPECT_EQ(p[1], (KE::AudioEnvelopePoint{1.0, 1.0f, AudioCurveInterp::Exponential}));
    EXPECT_EQ(p[2], (KE::AudioEnvelopePoint{1.0, 0.5f, AudioCurveInterp::Hold})); // equal times keep order
    EXPECT_EQ(p[3], (KE::AudioEnvelopePoint{2.0, 4.0f, AudioCurveInterp::Smooth}));
}

TEST(AudioEditTest, EqualiserBandsAreClampedAndCapped)
{
    nlohmann::json bands = nlohmann::json::array();
    bands.push_back({{"type", "LowPass"}, {"freq", 30000}, {"gainDb", -90}, {"q", 0}, {"enabled", 1}});
    bands.push_back("not a band");
    bands.push_back({{"type", "highShelf"}, {"freq", 1e300}, {"gainDb", 1e300}, {"q", 50}});
    for (int i = 0; i < 10; ++i)
        bands.push_back({{"type", "lowShelf"}, {"freq", 100 + i}});
    const nlohmann::json doc = {{"eq", {{"enabled", false}, {"bands", bands}}}};

    AudioEdit edit;
    ASSERT_TRUE(edit.fromChunkText(doc.dump()));
    const auto& eq = edit.eq;
    EXPECT_FALSE(eq.enabled);
    ASSERT_EQ(eq.bands.size(), KE::AudioEq::kMaxBands);
    EXPECT_EQ(eq.bands[0], (KE::AudioEqBand{AudioEqBandType::Peak, 22000.0f, -24.0f, 0.1f, true}));
    // Numbers beyond the float range are not finite: they take the defaults.
    EXPECT_EQ(eq.bands[1], (KE::AudioEqBand{AudioEqBandType::HighShelf, 1000.0f, 0.0f, 24.0f, true}));
    EXPECT_EQ(eq.bands[2].type, AudioEqBandType::LowShelf);
    EXPECT_EQ(eq.bands[7].freq, 105.0f);
}

TEST(AudioEditTest, InvalidUtf8BusStillSerialises)
{
    AudioEdit edit;
    edit.bus = std::string("Bus\xff\xfe", 5);
    std::string text;
    ASSERT_NO_THROW(text = edit.toChunkText());
    AudioEdit back;
    ASSERT_TRUE(back.fromChunkText(text));
    EXPECT_FALSE(back.bus.empty());
}

} // namespace
