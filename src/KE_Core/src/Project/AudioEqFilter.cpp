// The equaliser's filter maths: Robert Bristow-Johnson's Audio EQ Cookbook
// biquads in their Q form, normalised by a0, and their magnitude response.

#include "Project/AudioEq.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace KE {
namespace {

bool isGainShape(AudioEqBandType type)
{
    return type == AudioEqBandType::Peak || type == AudioEqBandType::LowShelf ||
           type == AudioEqBandType::HighShelf;
}

} // namespace

BiquadCoeffs biquadCoefficients(const AudioEqBand& band, double sampleRate)
{
    if (!(sampleRate > 0.0) || !band.enabled)
        return {};
    double gain = std::isfinite(band.gainDb) ? band.gainDb : 0.0;
    gain = std::clamp(gain, -24.0, 24.0);
    if (isGainShape(band.type) && std::fabs(gain) < 0.001)
        return {};

    double freq = std::isfinite(band.freq) ? band.freq : 1000.0;
    freq = std::max(freq, 10.0);
    freq = std::min(freq, std::min(0.49 * sampleRate, 22000.0));
    double q = std::isfinite(band.q) ? band.q : static_cast<double>(0.7071f);
    q = std::max(q, static_cast<double>(0.1f));
    q = std::min(q, 24.0);

    const double w0 = 2.0 * std::numbers::pi * freq / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double A = std::pow(10.0, gain / 40.0);
    const double s = 2.0 * std::sqrt(A) * alpha;

    double b0, b1, b2, a0, a1, a2;
    switch (band.type) {
    case AudioEqBandType::Peak:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / A;
        break;
    case AudioEqBandType::LowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * cosW + s);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosW - s);
        a0 = (A + 1.0) + (A - 1.0) * cosW + s;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
        a2 = (A + 1.0) + (A - 1.0) * cosW - s;
        break;
    case AudioEqBandType::HighShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * cosW + s);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosW - s);
        a0 = (A + 1.0) - (A - 1.0) * cosW + s;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
        a2 = (A + 1.0) - (A - 1.0) * cosW - s;
        break;
    case AudioEqBandType::LowPass:
        b0 = (1.0 - cosW) / 2.0;
        b1 = 1.0 - cosW;
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    case AudioEqBandType::HighPass:
        b0 = (1.0 + cosW) / 2.0;
        b1 = -(1.0 + cosW);
        b2 = b0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha;
        break;
    default:
        return {};
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double BiquadCoeffs::magnitudeDb(double freqHz, double sampleRate) const
{
    if (!(sampleRate > 0.0))
        return 0.0;
    const double w = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const std::complex<double> z = std::polar(1.0, -w);
    const std::complex<double> z2 = z * z;
    const std::complex<double> h = (b0 + b1 * z + b2 * z2) / (1.0 + a1 * z + a2 * z2);
    const double magnitude = std::abs(h);
    if (!(magnitude > 1e-12))
        return -240.0;
    return 20.0 * std::log10(magnitude);
}

double AudioEq::responseDb(double freqHz, double sampleRate) const
{
    if (!enabled)
        return 0.0;
    double sum = 0.0;
    for (const AudioEqBand& band : bands) {
        const BiquadCoeffs c = biquadCoefficients(band, sampleRate);
        if (!c.isIdentity())
            sum += c.magnitudeDb(freqHz, sampleRate);
    }
    return sum;
}

bool AudioEq::isNeutral() const
{
    if (!enabled)
        return true;
    return std::none_of(bands.begin(), bands.end(), [](const AudioEqBand& band) {
        if (!band.enabled)
            return false;
        if (!isGainShape(band.type))
            return true;
        return std::isfinite(band.gainDb) && std::fabs(static_cast<double>(band.gainDb)) >= 0.001;
    });
}

} // namespace KE
