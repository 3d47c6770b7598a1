#include "Project/AudioEq.h"

#include "Project/JsonNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace KE {
namespace {

const char* bandTypeName(AudioEqBandType type)
{
    switch (type) {
    case AudioEqBandType::LowShelf:
        return "lowShelf";
    case AudioEqBandType::HighShelf:
        return "highShelf";
    case AudioEqBandType::LowPass:
        return "lowPass";
    case AudioEqBandType::HighPass:
        return "highPass";
    default:
        return "peak";
    }
}

AudioEqBandType bandTypeFromJson(const nlohmann::json& band)
{
    auto it = band.find("type");
    if (it == band.end() || !it->is_string())
        return AudioEqBandType::Peak;
    const auto& name = it->get_ref<const std::string&>();
    for (auto type : {AudioEqBandType::LowShelf, AudioEqBandType::HighShelf, AudioEqBandType::LowPass,
                      AudioEqBandType::HighPass}) {
        if (name == bandTypeName(type))
            return type;
    }
    return AudioEqBandType::Peak;
}

// The member as a 32-bit float when it is a finite number, else `fallback`;
// then clamped to [lo, hi].
float clampedNumber(const nlohmann::json& obj, const char* key, float fallback, float lo, float hi)
{
    float value = fallback;
    auto it = obj.find(key);
    if (it != obj.end() && it->is_number())
        value = narrowToFloat(it->get<double>());
    if (!std::isfinite(value))
        value = fallback;
    return std::clamp(value, lo, hi);
}

} // namespace

void AudioEq::toJson(nlohmann::json& out) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& band : bands) {
        list.push_back({{"type", bandTypeName(band.type)},
                        {"freq", band.freq},
                        {"gainDb", band.gainDb},
                        {"q", band.q},
                        {"enabled", band.enabled}});
    }
    out = nlohmann::json{{"enabled", enabled}, {"bands", std::move(list)}};
}

void AudioEq::fromJson(const nlohmann::json& in)
{
    enabled = true;
    bands.clear();
    if (!in.is_object())
        return;
    if (auto it = in.find("enabled"); it != in.end() && it->is_boolean())
        enabled = it->get<bool>();
    auto list = in.find("bands");
    if (list == in.end() || !list->is_array())
        return;
    for (const auto& element : *list) {
        if (bands.size() >= kMaxBands)
            break;
        if (!element.is_object())
            continue;
        AudioEqBand band;
        band.type = bandTypeFromJson(element);
        band.freq = clampedNumber(element, "freq", 1000.0f, 10.0f, 22000.0f);
        band.gainDb = clampedNumber(element, "gainDb", 0.0f, -24.0f, 24.0f);
        band.q = clampedNumber(element, "q", 0.7071f, 0.1f, 24.0f);
        auto on = element.find("enabled");
        band.enabled = on == element.end() || !on->is_boolean() || on->get<bool>();
        bands.push_back(band);
    }
}

} // namespace KE
