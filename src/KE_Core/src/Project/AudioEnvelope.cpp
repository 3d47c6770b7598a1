// The gain envelope: evaluation, slicing, application to sample blocks and
// its JSON form.

#include "Project/AudioEdit.h"

#include "Project/JsonNumber.h"
#include "Project/JsonWarn.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KE {
namespace {

constexpr const char* kOwner = "Audio envelope";

const char* interpName(AudioCurveInterp interp)
{
    switch (interp) {
    case AudioCurveInterp::Hold:
        return "hold";
    case AudioCurveInterp::Smooth:
        return "smooth";
    case AudioCurveInterp::Exponential:
        return "exponential";
    default:
        return "linear";
    }
}

AudioCurveInterp interpFromJson(const nlohmann::json& point, const std::string& where)
{
    auto it = point.find("interp");
    if (it == point.end())
        return AudioCurveInterp::Linear;
    if (it->is_string()) {
        const auto& name = it->get_ref<const std::string&>();
        for (auto interp : {AudioCurveInterp::Linear, AudioCurveInterp::Hold, AudioCurveInterp::Smooth,
                            AudioCurveInterp::Exponential}) {
            if (name == interpName(interp))
                return interp;
        }
    }
    warnJsonMember(Log::Cat::Audio, kOwner, where + ".interp", "names no curve", "the segment is linear");
    return AudioCurveInterp::Linear;
}

double toDb(float gain)
{
    return gain <= 1e-5f ? -100.0 : 20.0 * std::log10(static_cast<double>(gain));
}

// The interpolation of the segment from `p` to `n` at fraction u in [0, 1].
double segmentGain(const AudioEnvelopePoint& p, const AudioEnvelopePoint& n, double u)
{
    switch (p.interp) {
    case AudioCurveInterp::Hold:
        return p.gain;
    case AudioCurveInterp::Smooth:
        u = u * u * (3.0 - 2.0 * u);
        break;
    case AudioCurveInterp::Exponential: {
        if (u <= 0.0)
            return p.gain;
        const double from = toDb(p.gain);
        const double x = from + (toDb(n.gain) - from) * u;
        return x <= -100.0 ? 0.0 : std::pow(10.0, x / 20.0);
    }
    default:
        break;
    }
    return p.gain + (static_cast<double>(n.gain) - p.gain) * u;
}

// The interp of the last point before `t` (Linear when there is none).
AudioCurveInterp interpBefore(const std::vector<AudioEnvelopePoint>& points, double t)
{
    AudioCurveInterp interp = AudioCurveInterp::Linear;
    for (const AudioEnvelopePoint& p : points) {
        if (!(p.t < t))
            break;
        interp = p.interp;
    }
    return interp;
}

// Linear ramp from g0 at the block start to g1 at the next block start.
float rampAt(float g0, float g1, uint64_t offsetInBlock)
{
    return g0 +
           (g1 - g0) * static_cast<float>(offsetInBlock) / static_cast<float>(AudioEnvelope::kBlockFrames);
}

struct BlockGains {
    float g0;
    float g1;
};

BlockGains blockGains(const AudioEnvelope& envelope, uint64_t blockStart, double sampleRate)
{
    return {envelope.evalGain(static_cast<double>(blockStart) / sampleRate),
            envelope.evalGain(static_cast<double>(blockStart + AudioEnvelope::kBlockFrames) / sampleRate)};
}

// Calls scale(frameOffset, gain) for every frame, evaluating the envelope twice
// per run of frames within one block.
template <class Scale>
void forEachFrameGain(const AudioEnvelope& envelope, uint64_t frames, uint64_t firstFrame, double sampleRate,
                      Scale&& scale)
{
    constexpr uint64_t kMask = AudioEnvelope::kBlockFrames - 1;
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t frame = firstFrame + done;
        const uint64_t blockStart = frame & ~kMask;
        const uint64_t offset = frame - blockStart;
        const uint64_t run = std::min(AudioEnvelope::kBlockFrames - offset, frames - done);
        const BlockGains g = blockGains(envelope, blockStart, sampleRate);
        for (uint64_t k = 0; k < run; ++k)
            scale(done + k, rampAt(g.g0, g.g1, offset + k));
        done += run;
    }
}

} // namespace

void AudioEnvelope::sort()
{
    std::stable_sort(points.begin(), points.end(),
                     [](const AudioEnvelopePoint& a, const AudioEnvelopePoint& b) { return a.t < b.t; });
}

float AudioEnvelope::evalGain(double seconds) const
{
    if (points.empty())
        return 1.0f;
    // A NaN time counts as before the first point.
    if (!(seconds >= points.front().t))
        return points.front().gain;
    if (seconds >= points.back().t)
        return points.back().gain;
    auto next = std::upper_bound(points.begin(), points.end(), seconds,
                                 [](double t, const AudioEnvelopePoint& p) { return t < p.t; });
    if (next == points.begin() || next == points.end())
        return points.back().gain; // only when the points are not sorted
    const AudioEnvelopePoint& p = *(next - 1);
    const AudioEnvelopePoint& n = *next;
    const double u = std::clamp((seconds - p.t) / (n.t - p.t), 0.0, 1.0);
    return static_cast<float>(segmentGain(p, n, u));
}

AudioEnvelope AudioEnvelope::slice(double a, double b) const
{
    AudioEnvelope out;
    if (points.empty())
        return out;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    bool atLo = false;
    bool atHi = false;
    for (const AudioEnvelopePoint& p : points) {
        if (p.t >= lo && p.t <= hi) {
            out.points.push_back({p.t - lo, p.gain, p.interp});
            atLo = atLo || p.t == lo;
            atHi = atHi || p.t == hi;
        }
    }
    if (!atLo)
        out.points.insert(out.points.begin(), {0.0, evalGain(lo), interpBefore(points, lo)});
    if (!atHi)
        out.points.push_back({hi - lo, evalGain(hi), interpBefore(points, hi)});
    return out;
}

float AudioEnvelope::rampedGain(uint64_t frame, double sampleRate) const
{
    if (!(sampleRate > 0.0) || points.empty())
        return 1.0f;
    const uint64_t blockStart = frame & ~(kBlockFrames - 1);
    const BlockGains g = blockGains(*this, blockStart, sampleRate);
    return rampAt(g.g0, g.g1, frame - blockStart);
}

void AudioEnvelope::apply(float* samples, uint64_t frames, int32_t channels, uint64_t firstFrame,
                          double sampleRate) const
{
    if (!(sampleRate > 0.0) || channels < 1 || !samples || points.empty() || frames == 0)
        return;
    const auto stride = static_cast<uint64_t>(channels);
    forEachFrameGain(*this, frames, firstFrame, sampleRate, [&](uint64_t f, float gain) {
        float* frame = samples + f * stride;
        for (uint64_t c = 0; c < stride; ++c)
            frame[c] *= gain;
    });
}

uint64_t AudioEnvelope::applyPcm16(int16_t* samples, uint64_t frames, int32_t channels, uint64_t firstFrame,
                                   double sampleRate) const
{
    if (!(sampleRate > 0.0) || channels < 1 || !samples || points.empty() || frames == 0)
        return 0;
    const auto stride = static_cast<uint64_t>(channels);
    uint64_t clipped = 0;
    forEachFrameGain(*this, frames, firstFrame, sampleRate, [&](uint64_t f, float gain) {
        int16_t* frame = samples + f * stride;
        for (uint64_t c = 0; c < stride; ++c) {
            // std::round rounds halves away from zero.
            const double scaled = std::round(static_cast<double>(gain) * frame[c]);
            if (scaled > std::numeric_limits<int16_t>::max()) {
                frame[c] = std::numeric_limits<int16_t>::max();
                ++clipped;
            } else if (scaled < std::numeric_limits<int16_t>::min()) {
                frame[c] = std::numeric_limits<int16_t>::min();
                ++clipped;
            } else {
                frame[c] = static_cast<int16_t>(scaled);
            }
        }
    });
    return clipped;
}

void AudioEnvelope::toJson(nlohmann::json& out) const
{
    out = nlohmann::json::array();
    for (const auto& p : points)
        out.push_back({{"t", p.t}, {"gain", p.gain}, {"interp", interpName(p.interp)}});
}

void AudioEnvelope::fromJson(const nlohmann::json& in)
{
    points.clear();
    if (!in.is_array()) {
        if (!in.is_null())
            warnJsonMember(Log::Cat::Audio, kOwner, "", "is not an array", "the clip plays at full gain");
        return;
    }
    size_t index = 0;
    for (const auto& element : in) {
        const std::string where = "[" + std::to_string(index++) + "]";
        if (!element.is_object()) {
            warnJsonMember(Log::Cat::Audio, kOwner, where, "is not an object", "the point is dropped");
            continue;
        }
        auto t = element.find("t");
        if (t == element.end() || !t->is_number() || !std::isfinite(t->get<double>())) {
            warnJsonMember(Log::Cat::Audio, kOwner, where, "has no finite time \"t\"",
                           "the point is dropped");
            continue;
        }
        AudioEnvelopePoint point;
        point.t = std::max(t->get<double>(), 0.0);
        if (auto gain = element.find("gain"); gain != element.end()) {
            if (gain->is_number())
                point.gain = narrowToFloat(gain->get<double>());
            else
                warnJsonMember(Log::Cat::Audio, kOwner, where + ".gain", "is not a number", "the gain is 1");
        }
        if (!std::isfinite(point.gain))
            point.gain = 1.0f;
        point.gain = std::clamp(point.gain, 0.0f, 4.0f);
        point.interp = interpFromJson(element, where);
        points.push_back(point);
    }
    sort();
}

} // namespace KE
