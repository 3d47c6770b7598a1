#pragma once
// Scene documents for the cell tests: a root with id [7, 1] and records added
// by small numeric ids, each listed in its parent's "children".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace ke::test {

inline nlohmann::json cid(uint64_t lo)
{
    return nlohmann::json::array({uint64_t{7}, lo});
}

// A placed mesh at (x, 0, z): a static, streamable entity.
inline nlohmann::json placed(double x, double z, nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json c = {{"transform", {{"position", {x, 0.0, z}}}}, {"mesh", nlohmann::json::object()}};
    c.update(extra);
    return c;
}

struct SceneDoc {
    nlohmann::json doc;

    SceneDoc()
    {
        doc = {{"version", "1.1"},
               {"entities", nlohmann::json::array({{{"uuid", cid(1)},
                                                    {"name", "World"},
                                                    {"parent", nullptr},
                                                    {"children", nlohmann::json::array()},
                                                    {"components", nlohmann::json::object()}}})}};
    }

    nlohmann::json& at(uint64_t id)
    {
        for (auto& r : doc["entities"]) {
            if (r["uuid"] == cid(id))
                return r;
        }
        throw std::out_of_range("no record " + std::to_string(id));
    }

    SceneDoc& add(uint64_t id, uint64_t parent, nlohmann::json components = nlohmann::json::object())
    {
        doc["entities"].push_back({{"uuid", cid(id)},
                                   {"name", "E" + std::to_string(id)},
                                   {"parent", cid(parent)},
                                   {"children", nlohmann::json::array()},
                                   {"components", std::move(components)}});
        at(parent)["children"].push_back(cid(id));
        return *this;
    }
};

} // namespace ke::test
