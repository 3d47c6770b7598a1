#include "AnimationFormats/SequenceJson.h"

#include "AnimationFormats/UuidJson.h"
#include "Project/JsonNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace KE {
namespace {

using nlohmann::json;

const char* const kKindNames[] = {"property", "skeletal", "cameraCut", "event", "audio"};

// A member of a type the reader cannot convert fails the whole read.
struct WrongType : std::runtime_error {
    WrongType() : std::runtime_error("sequence member of the wrong type") {}
};

// Floats are saturated to the float range: a huge number would otherwise read
// as infinity, which JSON writes as null and the next read would refuse.
// Numbers and booleans convert (true is 1); anything else is a type error.
double asDouble(const json& value)
{
    if (value.is_number() || value.is_boolean())
        return value.get<double>();
    throw WrongType();
}

int64_t asInt(const json& value)
{
    if (value.is_number_unsigned())
        return static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX));
    if (value.is_number_integer())
        return value.get<int64_t>();
    return saturateToInt64(asDouble(value));
}

uint64_t asU64(const json& value)
{
    if (value.is_number_integer())
        return value.get<uint64_t>(); // negative integers wrap, as in any unsigned read
    const double d = asDouble(value);
    if (!(d > 0.0))
        return 0;
    return d >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(d);
}

float floatOr(const json& obj, const char* key, float fallback)
{
    auto it = obj.find(key);
    return it == obj.end() ? fallback : saturateToFloat(asDouble(*it));
}

std::string stringOr(const json& obj, const char* key)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return {};
    if (!it->is_string())
        throw WrongType();
    return it->get<std::string>();
}

bool boolOr(const json& obj, const char* key, bool fallback)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (!it->is_boolean())
        throw WrongType();
    return it->get<bool>();
}

// A UUID object {"hi", "lo"}; zero when absent or not an object.
UUID uuidOf(const json& obj, const char* key)
{
    UUID id;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_object())
        return id;
    if (auto hi = it->find("hi"); hi != it->end())
        id.hi = asU64(*hi);
    if (auto lo = it->find("lo"); lo != it->end())
        id.lo = asU64(*lo);
    return id;
}

// A JSON integer (not a floating-point number) from 0 to 65534.
std::optional<uint16_t> slotValue(const json& value)
{
    if (value.is_number_unsigned() && value.get<uint64_t>() < kSequenceUnbound)
        return static_cast<uint16_t>(value.get<uint64_t>());
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const int64_t v = value.get<int64_t>();
        if (v >= 0 && v < kSequenceUnbound)
            return static_cast<uint16_t>(v);
    }
    return std::nullopt;
}

uint16_t getBinding(const json& obj)
{
    auto it = obj.find("binding");
    if (it == obj.end())
        return kSequenceUnbound;
    return slotValue(*it).value_or(kSequenceUnbound);
}

// The member's leading numbers, up to the first element that is not one.
std::vector<float> floats(const json& obj, const char* key)
{
    std::vector<float> out;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_array())
        return out;
    for (const auto& element : *it) {
        if (!element.is_number())
            break;
        out.push_back(saturateToFloat(element.get<double>()));
    }
    return out;
}

// Iterates a list member: an array gives its elements, an object its member
// values, null nothing, and any other value is one element.
template <class Fn>
void forEachEntry(const json& obj, const char* key, int& skipped, Fn&& read)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    for (const auto& element : *it) {
        if (element.is_object())
            read(element);
        else
            ++skipped;
    }
}

std::vector<SequenceCameraCut> parseCameraCuts(const json& track, int& skipped)
{
    std::vector<SequenceCameraCut> cuts;
    forEachEntry(track, "cuts", skipped, [&](const json& c) {
        SequenceCameraCut cut;
        cut.time = floatOr(c, "time", 0.0f);
        cut.binding = getBinding(c);
        cut.blendIn = floatOr(c, "blendIn", 0.0f);
        if (!(cut.blendIn >= 0.0f))
            cut.blendIn = 0.0f;
        auto curve = c.find("curve");
        const int64_t value = curve == c.end() ? 1 : asInt(*curve);
        cut.curve = value == 0 ? 0 : value == 2 ? 2 : 1;
        cuts.push_back(cut);
    });
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const SequenceCameraCut& a, const SequenceCameraCut& b) { return a.time < b.time; });
    return cuts;
}

// False when the track is dropped (and counted by the caller).
bool readTrack(const json& t, SequenceTrack& track, int& skipped)
{
    const std::string kind = stringOr(t, "kind");
    auto named = std::find(std::begin(kKindNames), std::end(kKindNames), kind);
    if (named == std::end(kKindNames))
        return false;
    track.kind = static_cast<SequenceTrackKind>(named - std::begin(kKindNames));
    track.binding = getBinding(t);
    switch (track.kind) {
    case SequenceTrackKind::Property: {
        auto target = t.find("target");
        const int64_t value = target == t.end() ? -1 : asInt(*target);
        if (value < 0 || value > static_cast<int64_t>(PropTarget::Visible))
            return false;
        track.target = static_cast<PropTarget>(value);
        track.times = floats(t, "times");
        track.values = floats(t, "values");
        return track.times.size() == track.values.size();
    }
    case SequenceTrackKind::Skeletal:
        forEachEntry(t, "sections", skipped, [&](const json& s) {
            SequenceSkeletalSection section;
            section.clipId = uuidOf(s, "clipId");
            section.start = floatOr(s, "start", 0.0f);
            section.end = floatOr(s, "end", 0.0f);
            section.clipOffset = floatOr(s, "clipOffset", 0.0f);
            section.playRate = floatOr(s, "playRate", 1.0f);
            section.loop = boolOr(s, "loop", false);
            track.sections.push_back(section);
        });
        return true;
    case SequenceTrackKind::CameraCut:
        track.cuts = parseCameraCuts(t, skipped);
        return true;
    case SequenceTrackKind::Event:
        forEachEntry(t, "events", skipped, [&](const json& e) {
            AnimationNotify event;
            event.name = stringOr(e, "name");
            event.time = floatOr(e, "time", 0.0f);
            event.duration = floatOr(e, "duration", 0.0f);
            track.events.push_back(std::move(event));
        });
        return true;
    case SequenceTrackKind::Audio:
        forEachEntry(t, "sections", skipped, [&](const json& s) {
            SequenceAudioSection section;
            section.assetId = uuidOf(s, "assetId");
            section.start = floatOr(s, "start", 0.0f);
            section.volume = floatOr(s, "volume", 1.0f);
            section.pitch = floatOr(s, "pitch", 1.0f);
            track.audioSections.push_back(section);
        });
        return true;
    }
    return false;
}

// A JSON array of `toJson` of every item.
template <class T, class ToJson>
json jsonList(const std::vector<T>& items, ToJson toJson)
{
    json out = json::array();
    for (const T& item : items)
        out.push_back(toJson(item));
    return out;
}

json floatArray(const std::vector<float>& values)
{
    return jsonList(values, [](float v) { return json(v); });
}

json trackToJson(const SequenceTrack& track)
{
    json out = json::object();
    const auto kind = static_cast<size_t>(track.kind);
    out["kind"] = kind < std::size(kKindNames) ? kKindNames[kind] : "";
    if (track.binding != kSequenceUnbound)
        out["binding"] = track.binding;
    switch (track.kind) {
    case SequenceTrackKind::Property:
        out["target"] = static_cast<unsigned>(track.target);
        out["times"] = floatArray(track.times);
        out["values"] = floatArray(track.values);
        break;
    case SequenceTrackKind::Skeletal:
        out["sections"] = jsonList(track.sections, [](const SequenceSkeletalSection& s) {
            return json{{"clipId", graph::uuidToJson(s.clipId)},
                        {"start", s.start},
                        {"end", s.end},
                        {"clipOffset", s.clipOffset},
                        {"playRate", s.playRate},
                        {"loop", s.loop}};
        });
        break;
    case SequenceTrackKind::CameraCut:
        out["cuts"] = jsonList(track.cuts, [](const SequenceCameraCut& c) {
            json cut = {{"time", c.time}, {"blendIn", c.blendIn}, {"curve", c.curve}};
            if (c.binding != kSequenceUnbound)
                cut["binding"] = c.binding;
            return cut;
        });
        break;
    case SequenceTrackKind::Event:
        out["events"] = jsonList(track.events, [](const AnimationNotify& e) {
            return json{{"name", e.name}, {"time", e.time}, {"duration", e.duration}};
        });
        break;
    case SequenceTrackKind::Audio:
        out["sections"] = jsonList(track.audioSections, [](const SequenceAudioSection& s) {
            return json{{"assetId", graph::uuidToJson(s.assetId)},
                        {"start", s.start},
                        {"volume", s.volume},
                        {"pitch", s.pitch}};
        });
        break;
    }
    return out;
}

} // namespace

std::string sequenceToJson(const SequenceAsset& asset)
{
    json bindings = jsonList(asset.bindings, [](const SequenceBinding& b) {
        return json{{"slot", b.slot}, {"name", b.name}, {"entityId", graph::uuidToJson(b.entityId)}};
    });
    json doc = {{"version", 1},
                {"duration", asset.duration},
                {"frameRate", asset.frameRate},
                {"bindings", std::move(bindings)},
                {"tracks", jsonList(asset.tracks, trackToJson)}};
    // Names that are not valid UTF-8 must not make a save throw: such bytes are
    // written as U+FFFD.
    return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

bool sequenceFromJson(const std::string& text, SequenceAsset& asset, int* skipped)
{
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    try {
        int dropped = 0;
        float duration = floatOr(doc, "duration", 0.0f);
        float frameRate = floatOr(doc, "frameRate", 30.0f);

        std::vector<SequenceBinding> bindings;
        if (auto list = doc.find("bindings"); list != doc.end() && list->is_array()) {
            for (const auto& b : *list) {
                std::optional<uint16_t> slot;
                if (b.is_object()) {
                    if (auto s = b.find("slot"); s != b.end())
                        slot = slotValue(*s);
                }
                if (!slot) {
                    ++dropped;
                    continue;
                }
                bindings.push_back({*slot, stringOr(b, "name"), uuidOf(b, "entityId")});
            }
        }

        std::vector<SequenceTrack> tracks;
        if (auto list = doc.find("tracks"); list != doc.end() && list->is_array()) {
            for (const auto& t : *list) {
                SequenceTrack track;
                if (t.is_object() && readTrack(t, track, dropped))
                    tracks.push_back(std::move(track));
                else
                    ++dropped;
            }
        }

        asset.duration = duration >= 0.0f ? duration : 0.0f;
        asset.frameRate = frameRate > 0.0f ? frameRate : 30.0f;
        asset.bindings = std::move(bindings);
        asset.tracks = std::move(tracks);
        if (skipped)
            *skipped = dropped;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void sequenceAssetRefs(const SequenceAsset& asset, std::vector<UUID>& out)
{
    auto add = [&out](const UUID& id) {
        if (!id.isNull() && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    };
    for (const auto& track : asset.tracks) {
        for (const auto& s : track.sections)
            add(s.clipId);
        for (const auto& s : track.audioSections)
            add(s.assetId);
    }
}

} // namespace KE
