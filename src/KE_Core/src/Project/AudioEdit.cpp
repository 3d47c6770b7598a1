#include "Project/AudioEdit.h"

#include "Project/JsonNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace KE {
namespace {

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

AudioCurveInterp interpFromJson(const nlohmann::json& point)
{
    auto it = point.find("interp");
    if (it == point.end() || !it->is_string())
        return AudioCurveInterp::Linear;
    const auto& name = it->get_ref<const std::string&>();
    for (auto interp : {AudioCurveInterp::Hold, AudioCurveInterp::Smooth, AudioCurveInterp::Exponential}) {
        if (name == interpName(interp))
            return interp;
    }
    return AudioCurveInterp::Linear;
}

void readUnsigned(const nlohmann::json& obj, const char* key, uint64_t& out)
{
    auto it = obj.find(key);
    if (it != obj.end() && it->is_number_unsigned())
        out = it->get<uint64_t>();
}

} // namespace

void AudioEnvelope::sort()
{
    std::stable_sort(points.begin(), points.end(),
                     [](const AudioEnvelopePoint& a, const AudioEnvelopePoint& b) { return a.t < b.t; });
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
    if (!in.is_array())
        return;
    for (const auto& element : in) {
        if (!element.is_object())
            continue;
        auto t = element.find("t");
        if (t == element.end() || !t->is_number())
            continue;
        AudioEnvelopePoint point;
        point.t = t->get<double>();
        if (!std::isfinite(point.t))
            continue;
        point.t = std::max(point.t, 0.0);
        if (auto gain = element.find("gain"); gain != element.end() && gain->is_number())
            point.gain = narrowToFloat(gain->get<double>());
        if (!std::isfinite(point.gain))
            point.gain = 1.0f;
        point.gain = std::clamp(point.gain, 0.0f, 4.0f);
        point.interp = interpFromJson(element);
        points.push_back(point);
    }
    sort();
}

bool AudioEdit::isDefault() const
{
    return trim == AudioTrim{} && envelope.points.empty() && bus.empty() && eq.enabled && eq.bands.empty();
}

void AudioEdit::toJson(nlohmann::json& out) const
{
    nlohmann::json envelopeJson;
    envelope.toJson(envelopeJson);
    nlohmann::json eqJson;
    eq.toJson(eqJson);
    out = nlohmann::json{{"version", 1},
                         {"trim", {{"start", trim.start}, {"end", trim.end}}},
                         {"envelope", std::move(envelopeJson)},
                         {"bus", bus},
                         {"eq", std::move(eqJson)}};
}

void AudioEdit::fromJson(const nlohmann::json& in)
{
    *this = AudioEdit{};
    if (!in.is_object())
        return;
    if (auto it = in.find("trim"); it != in.end() && it->is_object()) {
        readUnsigned(*it, "start", trim.start);
        readUnsigned(*it, "end", trim.end);
    }
    if (auto it = in.find("envelope"); it != in.end())
        envelope.fromJson(*it);
    if (auto it = in.find("bus"); it != in.end() && it->is_string())
        bus = it->get<std::string>();
    if (auto it = in.find("eq"); it != in.end())
        eq.fromJson(*it);
}

std::string AudioEdit::toChunkText() const
{
    nlohmann::json doc;
    toJson(doc);
    // A bus name that is not valid UTF-8 must not make a save throw: such bytes
    // are written as U+FFFD.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool AudioEdit::fromChunkText(const std::string& text)
{
    *this = AudioEdit{};
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    fromJson(doc);
    return true;
}

} // namespace KE
