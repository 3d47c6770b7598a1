// The equaliser's JSON form: {"bands": [...], "enabled": bool}.

#include "Project/AudioEq.h"

#include "Project/JsonNumber.h"
#include "Project/JsonWarn.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace KE {
namespace {

constexpr const char* kOwner = "Audio equaliser";

void warn(const std::string& member, const char* problem, const char* consequence)
{
    warnJsonMember(Log::Cat::Audio, kOwner, member, problem, consequence);
}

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

AudioEqBandType bandTypeFromJson(const nlohmann::json& band, const std::string& where)
{
    auto it = band.find("type");
    if (it == band.end())
        return AudioEqBandType::Peak;
    if (it->is_string()) {
        const auto& name = it->get_ref<const std::string&>();
        for (auto type : {AudioEqBandType::Peak, AudioEqBandType::LowShelf, AudioEqBandType::HighShelf,
                          AudioEqBandType::LowPass, AudioEqBandType::HighPass}) {
            if (name == bandTypeName(type))
                return type;
        }
    }
    warn(where + ".type", "names no band type", "the band is a peak band");
    return AudioEqBandType::Peak;
}

// The member as a 32-bit float when it is a finite number, else `fallback`;
// then clamped to [lo, hi].
float clampedNumber(const nlohmann::json& obj, const char* key, const std::string& where, float fallback,
                    float lo, float hi)
{
    float value = fallback;
    auto it = obj.find(key);
    if (it != obj.end()) {
        if (it->is_number())
            value = narrowToFloat(it->get<double>());
        else
            warn(where + "." + key, "is not a number", "the default is used");
    }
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
    if (!in.is_object()) {
        if (!in.is_null())
            warn("", "is not a JSON object", "the equaliser is flat");
        return;
    }
    if (auto it = in.find("enabled"); it != in.end()) {
        if (it->is_boolean())
            enabled = it->get<bool>();
        else
            warn("enabled", "is not a boolean", "the equaliser stays on");
    }
    auto list = in.find("bands");
    if (list == in.end())
        return;
    if (!list->is_array()) {
        warn("bands", "is not an array", "the equaliser has no bands");
        return;
    }
    size_t index = 0;
    for (const auto& element : *list) {
        const std::string where = "bands[" + std::to_string(index++) + "]";
        if (bands.size() >= kMaxBands) {
            warn(where, "is beyond the eighth band", "it and the bands after it are ignored");
            break;
        }
        if (!element.is_object()) {
            warn(where, "is not an object", "it is skipped");
            continue;
        }
        AudioEqBand band;
        band.type = bandTypeFromJson(element, where);
        band.freq = clampedNumber(element, "freq", where, 1000.0f, 10.0f, 22000.0f);
        band.gainDb = clampedNumber(element, "gainDb", where, 0.0f, -24.0f, 24.0f);
        band.q = clampedNumber(element, "q", where, 0.7071f, 0.1f, 24.0f);
        if (auto on = element.find("enabled"); on != element.end() && !on->is_boolean()) {
            warn(where + ".enabled", "is not a boolean", "the band is on");
        } else {
            band.enabled = on == element.end() || on->get<bool>();
        }
        bands.push_back(band);
    }
}

} // namespace KE
