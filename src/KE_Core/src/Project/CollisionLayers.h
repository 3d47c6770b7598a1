#pragma once
// The project's collision layers: sixteen named channels and the symmetric
// matrix of which pairs collide. Scenes store a layer by its number, so a
// layer keeps its number for good; renaming relabels it and remaps nothing.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>

namespace KE {

struct CollisionLayerConfig {
    static constexpr int kLayerCount = 16;

    std::array<std::string, kLayerCount> names;
    // [a][b] true: layers a and b collide. Every setter writes [b][a] too.
    std::array<std::array<bool, kLayerCount>, kLayerCount> matrix;

    // Layers 0 to 4 named Default, Player, Trigger, Character, Terrain; all pairs collide.
    CollisionLayerConfig();

    // The default name of a layer ("" for 5 to 15 and out-of-range indices).
    static const char* defaultLayerName(int index);

    // The stored name, or "Layer <index>" when it is empty or the index lies
    // outside 0 to 15.
    std::string layerName(int index) const;
    // An index outside 0 to 15 is ignored; an empty name is stored as it is.
    void setLayerName(int index, std::string name);

    // True when either index lies outside 0 to 15.
    bool collides(int a, int b) const;
    // Sets both mirrored cells; ignored when either index lies outside 0 to 15.
    void setCollides(int a, int b, bool value);

    bool isDefault() const;

    // {"blocked": [[a, b], ...], "names": {"<layer>": name}}, each member only
    // when it holds something; a default record writes an empty object.
    void toJson(nlohmann::json& out) const;
    // Resets to the defaults, then reads what is usable; unusable members are
    // skipped with a warning. Never throws.
    void fromJson(const nlohmann::json& in);

    friend bool operator==(const CollisionLayerConfig&, const CollisionLayerConfig&) = default;
};

} // namespace KE
