// The equaliser's biquads, their magnitude response and neutrality.

#include "Project/AudioEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using KE::AudioEq;
using KE::AudioEqBand;
using KE::AudioEqBandType;
using KE::biquadCoefficients;
using KE::BiquadCoeffs;

AudioEqBand band(AudioEqBandType type, float freq, float gainDb, float q = 0.7071f)
{
    return {type, freq, gainDb, q, true};
}

TEST(AudioEqTest, IdentityCases)
{
    const BiquadCoeffs identity;
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::Peak, 1000, 6), 0.0), identity);
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::Peak, 1000, 0.0005f), 48000.0), identity);
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::LowShelf, 1000, -0.0009f), 48000.0), identity);
    EXPECT_EQ(biquadCoefficients(band(static_cast<AudioEqBandType>(9), 1000, 6), 48000.0), identity);
    AudioEqBand off = band(AudioEqBandType::LowPass, 1000, 0);
    off.enabled = false;
    EXPECT_EQ(biquadCoefficients(off, 48000.0), identity);
    EXPECT_FALSE(biquadCoefficients(band(AudioEqBandType::LowPass, 1000, 0), 48000.0).isIdentity());

    for (double f : {0.0, 20.0, 1000.0, 23999.0})
        EXPECT_EQ(identity.magnitudeDb(f, 48000.0), 0.0);
    EXPECT_EQ(identity.magnitudeDb(1000.0, 0.0), 0.0);
}

TEST(AudioEqTest, ShapesHaveTheirCookbookResponse)
{
    constexpr double fs = 48000.0;
    const BiquadCoeffs peak = biquadCoefficients(band(AudioEqBandType::Peak, 1000, 6), fs);
    EXPECT_NEAR(peak.magnitudeDb(1000, fs), 6.0, 1e-9);
    EXPECT_NEAR(peak.magnitudeDb(20, fs), 0.0, 0.05);

    const BiquadCoeffs low = biquadCoefficients(band(AudioEqBandType::LowShelf, 200, -12), fs);
    EXPECT_NEAR(low.magnitudeDb(10, fs), -12.0, 0.1);
    EXPECT_NEAR(low.magnitudeDb(200, fs), -6.0, 0.01); // half the gain at the corner
    EXPECT_NEAR(low.magnitudeDb(15000, fs), 0.0, 0.05);

    const BiquadCoeffs high = biquadCoefficients(band(AudioEqBandType::HighShelf, 5000, 9), fs);
    EXPECT_NEAR(high.magnitudeDb(23000, fs), 9.0, 0.1);
    EXPECT_NEAR(high.magnitudeDb(30, fs), 0.0, 0.05);

    const BiquadCoeffs lowPass = biquadCoefficients(band(AudioEqBandType::LowPass, 1000, 0), fs);
    EXPECT_NEAR(lowPass.magnitudeDb(1000, fs), 20 * std::log10(0.7071), 0.01); // Q 0.7071: -3 dB
    EXPECT_NEAR(lowPass.magnitudeDb(10, fs), 0.0, 0.01);
    EXPECT_GE(lowPass.magnitudeDb(24000, fs), -240.0); // a zero of the filter, floored
    EXPECT_EQ(lowPass.magnitudeDb(24000, fs), -240.0);

    const BiquadCoeffs highPass = biquadCoefficients(band(AudioEqBandType::HighPass, 1000, 0), fs);
    EXPECT_NEAR(highPass.magnitudeDb(20000, fs), 0.0, 0.05);
    EXPECT_LT(highPass.magnitudeDb(50, fs), -40.0);
}

TEST(AudioEqTest, ParametersAreBroughtIntoRange)
{
    // 30 kHz is lowered to 22 kHz at 48 kHz and to 0.49 x 16 kHz at 16 kHz.
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::LowPass, 30000, 0), 48000.0),
              biquadCoefficients(band(AudioEqBandType::LowPass, 22000, 0), 48000.0));
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::LowPass, 30000, 0), 16000.0),
              biquadCoefficients(band(AudioEqBandType::LowPass, 7840, 0), 16000.0));
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::Peak, 1, 40, 0.01f), 48000.0),
              biquadCoefficients(band(AudioEqBandType::Peak, 10, 24, 0.1f), 48000.0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(biquadCoefficients(band(AudioEqBandType::HighPass, nan, nan, nan), 48000.0),
              biquadCoefficients(band(AudioEqBandType::HighPass, 1000, 0, 0.7071f), 48000.0));
    EXPECT_TRUE(biquadCoefficients(band(AudioEqBandType::Peak, 1000, nan), 48000.0).isIdentity());
}

TEST(AudioEqTest, ResponseSumsBandsAndNeutrality)
{
    AudioEq eq;
    EXPECT_TRUE(eq.isNeutral());
    eq.bands = {band(AudioEqBandType::Peak, 1000, 6), band(AudioEqBandType::Peak, 1000, 3),
                band(AudioEqBandType::Peak, 1000, 0)};
    EXPECT_NEAR(eq.responseDb(1000, 48000.0), 9.0, 1e-9);
    EXPECT_FALSE(eq.isNeutral());
    eq.enabled = false;
    EXPECT_EQ(eq.responseDb(1000, 48000.0), 0.0);
    EXPECT_TRUE(eq.isNeutral());

    AudioEq quiet;
    quiet.bands = {band(AudioEqBandType::Peak, 1000, 0.0005f),
                   band(AudioEqBandType::HighShelf, 1000, std::numeric_limits<float>::infinity())};
    EXPECT_TRUE(quiet.isNeutral());
    quiet.bands.push_back(band(AudioEqBandType::LowPass, 1000, 0));
    EXPECT_FALSE(quiet.isNeutral()); // a low pass changes the sound at 0 dB
    quiet.bands.back().enabled = false;
    EXPECT_TRUE(quiet.isNeutral());
}

} // namespace
