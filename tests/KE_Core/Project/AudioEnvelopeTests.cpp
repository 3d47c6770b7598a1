// Trims, the gain envelope (evaluation, slicing, block-ramped application)
// and the edit operations built on them.

#include "Project/AudioBuses.h"
#include "Project/AudioEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using KE::AudioCurveInterp;
using KE::AudioEdit;
using KE::AudioEnvelope;
using KE::AudioTrim;

AudioEnvelope fade(AudioCurveInterp interp)
{
    AudioEnvelope e;
    e.points = {{0.0, 1.0f, interp}, {2.0, 0.0f, AudioCurveInterp::Linear}};
    return e;
}

AudioEnvelope constant(float gain)
{
    AudioEnvelope e;
    e.points = {{0.0, gain, AudioCurveInterp::Linear}};
    return e;
}

TEST(AudioTrimTest, ResolveAndFromRange)
{
    using Frames = std::pair<uint64_t, uint64_t>;
    const struct {
        AudioTrim trim;
        Frames expected;
    } cases[] = {
        {{0, 0}, {0, 1000}},      {{200, 100}, {0, 1000}}, {{200, 5000}, {200, 1000}}, {{1500, 0}, {0, 1000}},
        {{100, 300}, {100, 300}}, {{0, 1000}, {0, 1000}},  {{999, 0}, {999, 1000}},    {{1000, 0}, {0, 1000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.trim.resolve(1000), c.expected) << c.trim.start << ".." << c.trim.end;
    EXPECT_EQ((AudioTrim{5, 9}.resolve(0)), Frames(0, 0));

    EXPECT_EQ(AudioTrim::fromRange(100, 1000, 1000), (AudioTrim{100, 0}));
    EXPECT_EQ(AudioTrim::fromRange(100, 50, 1000), (AudioTrim{0, 0}));
    EXPECT_EQ(AudioTrim::fromRange(100, 500, 1000), (AudioTrim{100, 500}));
    EXPECT_EQ(AudioTrim::fromRange(100, 5000, 1000), (AudioTrim{100, 0}));
    EXPECT_EQ(AudioTrim::fromRange(1000, 5000, 1000), (AudioTrim{0, 0}));
}

TEST(AudioEnvelopeTest, EvaluatesEachCurve)
{
    EXPECT_EQ(AudioEnvelope{}.evalGain(3.0), 1.0f);

    const AudioEnvelope linear = fade(AudioCurveInterp::Linear);
    EXPECT_EQ(linear.evalGain(-1.0), 1.0f);
    EXPECT_EQ(linear.evalGain(1.0), 0.5f);
    EXPECT_EQ(linear.evalGain(2.0), 0.0f);
    EXPECT_EQ(linear.evalGain(9.0), 0.0f);
    EXPECT_EQ(linear.evalGain(std::nan("")), 1.0f);

    const AudioEnvelope smooth = fade(AudioCurveInterp::Smooth);
    EXPECT_EQ(smooth.evalGain(1.0), 0.5f);
    EXPECT_EQ(smooth.evalGain(0.5), 0.84375f);

    const AudioEnvelope exponential = fade(AudioCurveInterp::Exponential);
    EXPECT_FLOAT_EQ(exponential.evalGain(1.0), static_cast<float>(std::pow(10.0, -2.5)));
    EXPECT_EQ(exponential.evalGain(0.0), 1.0f);

    const AudioEnvelope hold = fade(AudioCurveInterp::Hold);
    EXPECT_EQ(hold.evalGain(1.999), 1.0f);
    EXPECT_EQ(hold.evalGain(2.0), 0.0f);

    // With two points at one time the later one starts the next segment.
    AudioEnvelope step;
    step.points = {{0.0, 0.0f}, {1.0, 0.2f}, {1.0, 1.0f}, {2.0, 0.0f}};
    EXPECT_EQ(step.evalGain(1.0), 1.0f);
    EXPECT_EQ(step.evalGain(1.5), 0.5f);
}

TEST(AudioEnvelopeTest, SlicesWithInterpolatedEnds)
{
    AudioEnvelope e;
    e.points = {{0.0, 0.0f, AudioCurveInterp::Linear},
                {2.0, 1.0f, AudioCurveInterp::Hold},
                {4.0, 0.0f, AudioCurveInterp::Smooth}};
    const AudioEnvelope cut = e.slice(3.0, 1.0);
    ASSERT_EQ(cut.points.size(), 3u);
    EXPECT_EQ(cut.points[0], (KE::AudioEnvelopePoint{0.0, 0.5f, AudioCurveInterp::Linear}));
    EXPECT_EQ(cut.points[1], (KE::AudioEnvelopePoint{1.0, 1.0f, AudioCurveInterp::Hold}));
    EXPECT_EQ(cut.points[2], (KE::AudioEnvelopePoint{2.0, 1.0f, AudioCurveInterp::Hold}));

    const AudioEnvelope exact = e.slice(2.0, 4.0); // points at both ends: nothing added
    ASSERT_EQ(exact.points.size(), 2u);
    EXPECT_EQ(exact.points[1], (KE::AudioEnvelopePoint{2.0, 0.0f, AudioCurveInterp::Smooth}));

    const AudioEnvelope before = e.slice(-2.0, -1.0);
    ASSERT_EQ(before.points.size(), 2u);
    EXPECT_EQ(before.points[0].interp, AudioCurveInterp::Linear);
    EXPECT_EQ(before.points[1].t, 1.0);
    EXPECT_TRUE(AudioEnvelope{}.slice(0.0, 5.0).points.empty());
}

TEST(AudioEnvelopeTest, AppliesGainRampedPer128FrameBlock)
{
    // 128 frames per second: the block boundaries fall on whole seconds.
    AudioEnvelope e;
    e.points = {{0.0, 0.0f}, {1.0, 1.0f}, {3.0, 1.0f}};
    constexpr double kRate = 128.0;
    EXPECT_EQ(e.rampedGain(0, kRate), 0.0f);
    EXPECT_EQ(e.rampedGain(64, kRate), 0.5f);
    EXPECT_EQ(e.rampedGain(200, kRate), 1.0f);
    EXPECT_EQ(e.rampedGain(64, 0.0), 1.0f);
    EXPECT_EQ(AudioEnvelope{}.rampedGain(64, kRate), 1.0f);

    // Two channels starting mid-block; every frame gets rampedGain of its index.
    std::vector<float> samples(2 * 150, 2.0f);
    e.apply(samples.data(), 150, 2, 100, kRate);
    for (uint64_t f = 0; f < 150; ++f) {
        const float expected = 2.0f * e.rampedGain(100 + f, kRate);
        ASSERT_EQ(samples[2 * f], expected) << f;
        ASSERT_EQ(samples[2 * f + 1], expected) << f;
    }

    std::vector<float> untouched(4, 2.0f);
    e.apply(untouched.data(), 2, 0, 0, kRate);
    e.apply(untouched.data(), 2, 2, 0, -1.0);
    e.apply(nullptr, 2, 2, 0, kRate);
    AudioEnvelope{}.apply(untouched.data(), 2, 2, 0, kRate);
    EXPECT_EQ(untouched, std::vector<float>(4, 2.0f));
}

TEST(AudioEnvelopeTest, Pcm16RoundsClampsAndCounts)
{
    std::vector<int16_t> loud = {10000, -10000, 100, -32768};
    EXPECT_EQ(constant(4.0f).applyPcm16(loud.data(), 2, 2, 0, 48000.0), 3u);
    EXPECT_EQ(loud, (std::vector<int16_t>{32767, -32768, 400, -32768}));

    std::vector<int16_t> halves = {3, -3, 1, -1};
    EXPECT_EQ(constant(0.5f).applyPcm16(halves.data(), 4, 1, 0, 48000.0), 0u);
    EXPECT_EQ(halves, (std::vector<int16_t>{2, -2, 1, -1})) << "halves round away from zero";

    std::vector<int16_t> same = {5, 6};
    EXPECT_EQ(constant(4.0f).applyPcm16(same.data(), 2, 1, 0, 0.0), 0u);
    EXPECT_EQ(constant(4.0f).applyPcm16(same.data(), 0, 1, 0, 48000.0), 0u);
    EXPECT_EQ(same, (std::vector<int16_t>{5, 6}));
}

TEST(AudioEditOpsTest, ForRangeAndResolveBus)
{
    AudioEdit edit;
    edit.trim = {10, 20};
    edit.envelope = fade(AudioCurveInterp::Linear);
    edit.bus = "Music";
    edit.eq.enabled = false;
    const AudioEdit cut = edit.forRange(0.5, 1.5);
    EXPECT_EQ(cut.trim, AudioTrim{});
    EXPECT_EQ(cut.bus, "Music");
    EXPECT_FALSE(cut.eq.enabled);
    ASSERT_EQ(cut.envelope.points.size(), 2u);
    EXPECT_EQ(cut.envelope.points[0].gain, 0.75f);
    EXPECT_EQ(cut.envelope.points[1].t, 1.0);

    KE::AudioBusConfig buses;
    buses.add("Music", 1.0f);
    buses.add("SFX", 1.0f);
    EXPECT_EQ(AudioEdit::resolveBus("SFX", "Music", buses), "SFX");
    EXPECT_EQ(AudioEdit::resolveBus("Gone", "Music", buses), "Music");
    EXPECT_EQ(AudioEdit::resolveBus("", "Gone", buses), "");
    EXPECT_EQ(AudioEdit::resolveBus("SFX", "Music", std::function<bool(const std::string&)>{}), "");
    EXPECT_EQ(AudioEdit::resolveBus("A", "B", [](const std::string& n) { return n == "B"; }), "B");
}

} // namespace
