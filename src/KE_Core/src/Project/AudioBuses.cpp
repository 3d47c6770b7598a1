#include "Project/AudioBuses.h"

#include "Project/JsonNumber.h"
#include "Project/JsonWarn.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace KE {
namespace {

constexpr const char* kOwner = "Audio buses";
constexpr const char* kSteamAudioName = "steamaudio";

struct SteamOption {
    const char* key;
    bool AudioSteamOptions::*member;
};
constexpr SteamOption kSteamOptions[] = {
    {"airAbsorption", &AudioSteamOptions::airAbsorption},
    {"occlusion", &AudioSteamOptions::occlusion},
    {"reflections", &AudioSteamOptions::reflections},
    {"pathing", &AudioSteamOptions::pathing},
};

void warn(const std::string& member, const char* problem, const char* consequence)
{
    warnJsonMember(Log::Cat::Audio, kOwner, member, problem, consequence);
}

void readSteam(const nlohmann::json& in, AudioSteamOptions& steam)
{
    for (const SteamOption& option : kSteamOptions) {
        auto it = in.find(option.key);
        if (it == in.end())
            continue;
        if (it->is_boolean())
            steam.*option.member = it->get<bool>();
        else
            warn(std::string("steam.") + option.key, "is not a boolean", "the option stays off");
    }
}

void readBus(const nlohmann::json& element, const std::string& where, AudioBusConfig& config)
{
    if (!element.is_object()) {
        warn(where, "is not an object", "it is skipped");
        return;
    }
    auto name = element.find("name");
    if (name == element.end() || !name->is_string()) {
        warn(where, "has no name string", "it is skipped");
        return;
    }
    float volume = 1.0f;
    if (auto v = element.find("volume"); v != element.end()) {
        if (v->is_number())
            volume = saturateToFloat(v->get<double>());
        else
            warn(where + ".volume", "is not a number", "the volume is 1");
    }
    if (!config.add(name->get<std::string>(), volume)) {
        warn(where, "has an empty name or one an earlier bus has", "it is skipped");
        return;
    }
    if (auto eq = element.find("eq"); eq != element.end())
        config.buses.back().eq.fromJson(*eq);
}

} // namespace

const AudioBusDef* AudioBusConfig::find(const std::string& name) const
{
    auto it = std::find_if(buses.begin(), buses.end(), [&](const AudioBusDef& b) { return b.name == name; });
    return it == buses.end() ? nullptr : &*it;
}

AudioBusDef* AudioBusConfig::find(const std::string& name)
{
    return const_cast<AudioBusDef*>(std::as_const(*this).find(name));
}

bool AudioBusConfig::add(const std::string& name, float volume)
{
    if (name.empty() || find(name))
        return false;
    AudioBusDef bus;
    bus.name = name;
    bus.volume = (std::isnan(volume) || volume < 0.0f) ? 0.0f : volume;
    buses.push_back(std::move(bus));
    return true;
}

bool AudioBusConfig::remove(const std::string& name)
{
    auto it = std::find_if(buses.begin(), buses.end(), [&](const AudioBusDef& b) { return b.name == name; });
    if (it == buses.end())
        return false;
    buses.erase(it);
    return true;
}

bool AudioBusConfig::isDefault() const
{
    return buses.empty() && master == 1.0f && spatial == AudioSpatialBackend::Builtin &&
           steam == AudioSteamOptions{};
}

void AudioBusConfig::toJson(nlohmann::json& out) const
{
    if (!out.is_object())
        out = nlohmann::json::object();
    out["master"] = master;
    if (spatial == AudioSpatialBackend::SteamAudio)
        out["spatial"] = kSteamAudioName;
    nlohmann::json options = nlohmann::json::object();
    for (const SteamOption& option : kSteamOptions) {
        if (steam.*option.member)
            options[option.key] = true;
    }
    if (!options.empty())
        out["steam"] = std::move(options);

    nlohmann::json list = nlohmann::json::array();
    for (const AudioBusDef& bus : buses) {
        nlohmann::json element = {{"name", bus.name}, {"volume", bus.volume}};
        if (!(bus.eq.enabled && bus.eq.bands.empty()))
            bus.eq.toJson(element["eq"]);
        list.push_back(std::move(element));
    }
    out["buses"] = std::move(list);
}

void AudioBusConfig::fromJson(const nlohmann::json& in)
{
    *this = AudioBusConfig{};
    if (!in.is_object()) {
        if (!in.is_null())
            warn("", "is not a JSON object", "the defaults are used");
        return;
    }
    if (auto it = in.find("master"); it != in.end()) {
        if (it->is_number())
            master = std::max(saturateToFloat(it->get<double>()), 0.0f);
        else
            warn("master", "is not a number", "the master volume is 1");
    }
    if (auto it = in.find("spatial"); it != in.end()) {
        if (it->is_string() && it->get_ref<const std::string&>() == kSteamAudioName)
            spatial = AudioSpatialBackend::SteamAudio;
        else
            warn("spatial", "is not \"steamaudio\"", "the built-in spatialiser is used");
    }
    if (auto it = in.find("steam"); it != in.end()) {
        if (it->is_object())
            readSteam(*it, steam);
        else
            warn("steam", "is not an object", "every Steam Audio option stays off");
    }
    if (auto it = in.find("buses"); it != in.end()) {
        if (!it->is_array()) {
            warn("buses", "is not an array", "there are no buses");
            return;
        }
        size_t index = 0;
        for (const auto& element : *it)
            readBus(element, "buses[" + std::to_string(index++) + "]", *this);
    }
}

} // namespace KE
