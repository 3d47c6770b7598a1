#include "Project/AudioEdit.h"

#include "Project/AudioBuses.h"
#include "Project/JsonWarn.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace KE {
namespace {

constexpr const char* kOwner = "Audio edit";

void warn(const std::string& member, const char* problem, const char* consequence)
{
    warnJsonMember(Log::Cat::Audio, kOwner, member, problem, consequence);
}

// A non-negative whole number in the JSON; anything else keeps `out`.
void readFrame(const nlohmann::json& trim, const char* key, uint64_t& out)
{
    auto it = trim.find(key);
    if (it == trim.end())
        return;
    if (it->is_number_unsigned())
        out = it->get<uint64_t>();
    else
        warn(std::string("trim.") + key, "is not a frame number", "the clip is not trimmed there");
}

} // namespace

std::pair<uint64_t, uint64_t> AudioTrim::resolve(uint64_t frames) const
{
    const uint64_t s = std::min(start, frames);
    const uint64_t e = (end >= 1 && end <= frames) ? end : frames;
    if (s < e)
        return {s, e};
    return {0, frames};
}

AudioTrim AudioTrim::fromRange(uint64_t startFrame, uint64_t endFrame, uint64_t frames)
{
    if (startFrame >= std::min(endFrame, frames))
        return {};
    return {startFrame, endFrame < frames ? endFrame : 0};
}

bool AudioEdit::isDefault() const
{
    return trim == AudioTrim{} && envelope.points.empty() && bus.empty() && eq.enabled && eq.bands.empty();
}

AudioEdit AudioEdit::forRange(double a, double b) const
{
    AudioEdit edit;
    edit.envelope = envelope.slice(a, b);
    edit.bus = bus;
    edit.eq = eq;
    return edit;
}

std::string AudioEdit::resolveBus(const std::string& first, const std::string& second,
                                  const std::function<bool(const std::string&)>& exists)
{
    if (!exists)
        return {};
    if (!first.empty() && exists(first))
        return first;
    if (!second.empty() && exists(second))
        return second;
    return {};
}

std::string AudioEdit::resolveBus(const std::string& first, const std::string& second,
                                  const AudioBusConfig& buses)
{
    return resolveBus(first, second,
                      [&buses](const std::string& name) { return buses.find(name) != nullptr; });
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
    if (auto it = in.find("trim"); it != in.end()) {
        if (it->is_object()) {
            readFrame(*it, "start", trim.start);
            readFrame(*it, "end", trim.end);
        } else {
            warn("trim", "is not an object", "the clip is not trimmed");
        }
    }
    if (auto it = in.find("envelope"); it != in.end())
        envelope.fromJson(*it);
    if (auto it = in.find("bus"); it != in.end()) {
        if (it->is_string())
            bus = it->get<std::string>();
        else
            warn("bus", "is not a string", "the clip plays on the master bus");
    }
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
