#include "Project/CollisionLayers.h"

#include "Project/JsonWarn.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace KE {
namespace {

constexpr const char* kOwner = "Collision layers";

bool inRange(int index)
{
    return index >= 0 && index < CollisionLayerConfig::kLayerCount;
}

// The layer number of a "names" key, read the way C's atoi reads text (blanks,
// one sign, digits up to the first non-digit, no digits gives 0) but without
// its overflow: large numbers stop growing once they are out of range anyway.
int layerFromKey(const std::string& key)
{
    size_t i = 0;
    while (i < key.size() && (key[i] == ' ' || (key[i] >= '\t' && key[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-'))
        negative = key[i++] == '-';
    int value = 0;
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
        if (value < 1000)
            value = value * 10 + (key[i] - '0');
    }
    return negative ? -value : value;
}

void readNames(const nlohmann::json& names, CollisionLayerConfig& config)
{
    // The object keeps its keys in byte order, so a later key for the same
    // layer wins.
    for (const auto& [key, value] : names.items()) {
        if (!value.is_string()) {
            warnJsonMember(Log::Cat::Config, kOwner, "names." + key, "is not a string", "it is skipped");
            continue;
        }
        const int layer = layerFromKey(key);
        if (!inRange(layer)) {
            warnJsonMember(Log::Cat::Config, kOwner, "names." + key, "names no layer from 0 to 15",
                           "it is skipped");
            continue;
        }
        config.names[static_cast<size_t>(layer)] = value.get<std::string>();
    }
}

// A JSON integer (not a number stored as floating point) from 0 to 15.
bool layerNumber(const nlohmann::json& j, int& out)
{
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v >= static_cast<uint64_t>(CollisionLayerConfig::kLayerCount))
            return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v < 0 || v >= CollisionLayerConfig::kLayerCount)
            return false;
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

void readBlocked(const nlohmann::json& blocked, CollisionLayerConfig& config)
{
    size_t index = 0;
    for (const auto& pair : blocked) {
        int a = 0;
        int b = 0;
        if (pair.is_array() && pair.size() == 2 && layerNumber(pair[0], a) && layerNumber(pair[1], b)) {
            config.setCollides(a, b, false);
        } else {
            warnJsonMember(Log::Cat::Config, kOwner, "blocked[" + std::to_string(index) + "]",
                           "is not a pair of layer numbers from 0 to 15", "it is skipped");
        }
        ++index;
    }
}

} // namespace

CollisionLayerConfig::CollisionLayerConfig()
{
    for (int i = 0; i < kLayerCount; ++i)
        names[static_cast<size_t>(i)] = defaultLayerName(i);
    for (auto& row : matrix)
        row.fill(true);
}

const char* CollisionLayerConfig::defaultLayerName(int index)
{
    static constexpr const char* kNames[] = {"Default", "Player", "Trigger", "Character", "Terrain"};
    if (index < 0 || index >= static_cast<int>(std::size(kNames)))
        return "";
    return kNames[index];
}

std::string CollisionLayerConfig::layerName(int index) const
{
    if (inRange(index) && !names[static_cast<size_t>(index)].empty())
        return names[static_cast<size_t>(index)];
    return "Layer " + std::to_string(index);
}

void CollisionLayerConfig::setLayerName(int index, std::string name)
{
    if (inRange(index))
        names[static_cast<size_t>(index)] = std::move(name);
}

bool CollisionLayerConfig::collides(int a, int b) const
{
    if (!inRange(a) || !inRange(b))
        return true;
    return matrix[static_cast<size_t>(a)][static_cast<size_t>(b)];
}

void CollisionLayerConfig::setCollides(int a, int b, bool value)
{
    if (!inRange(a) || !inRange(b))
        return;
    matrix[static_cast<size_t>(a)][static_cast<size_t>(b)] = value;
    matrix[static_cast<size_t>(b)][static_cast<size_t>(a)] = value;
}

bool CollisionLayerConfig::isDefault() const
{
    return *this == CollisionLayerConfig{};
}

void CollisionLayerConfig::toJson(nlohmann::json& out) const
{
    out = nlohmann::json::object();
    nlohmann::json changed = nlohmann::json::object();
    for (int i = 0; i < kLayerCount; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        if (name != defaultLayerName(i))
            changed[std::to_string(i)] = name;
    }
    if (!changed.empty())
        out["names"] = std::move(changed);

    nlohmann::json blocked = nlohmann::json::array();
    for (int a = 0; a < kLayerCount; ++a) {
        for (int b = a; b < kLayerCount; ++b) {
            if (!matrix[static_cast<size_t>(a)][static_cast<size_t>(b)])
                blocked.push_back({a, b});
        }
    }
    if (!blocked.empty())
        out["blocked"] = std::move(blocked);
}

void CollisionLayerConfig::fromJson(const nlohmann::json& in)
{
    *this = CollisionLayerConfig{};
    if (!in.is_object()) {
        if (!in.is_null())
            warnJsonMember(Log::Cat::Config, kOwner, "", "is not a JSON object", "the defaults are used");
        return;
    }
    if (auto it = in.find("names"); it != in.end()) {
        if (it->is_object())
            readNames(*it, *this);
        else
            warnJsonMember(Log::Cat::Config, kOwner, "names", "is not an object",
                           "the default names are kept");
    }
    if (auto it = in.find("blocked"); it != in.end()) {
        if (it->is_array())
            readBlocked(*it, *this);
        else
            warnJsonMember(Log::Cat::Config, kOwner, "blocked", "is not an array",
                           "every pair of layers collides");
    }
}

} // namespace KE
