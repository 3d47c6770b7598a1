#pragma once
// Components and helpers shared by the registry tests.

#include <entt/entt.hpp>

#include <iterator>
#include <string>
#include <vector>

namespace entt_test {

struct Position {
    int value = 0;
};
struct Name {
    std::string text;
};
struct Velocity {
    int value = 0;
};
struct Tag {};

// The entities a range yields, in its order.
template <typename Range>
std::vector<entt::entity> entitiesOf(const Range& range)
{
    std::vector<entt::entity> out;
    for (const entt::entity e : range)
        out.push_back(e);
    return out;
}

inline std::vector<entt::entity> createMany(entt::registry& registry, int count)
{
    std::vector<entt::entity> out;
    for (int i = 0; i < count; ++i)
        out.push_back(registry.create());
    return out;
}

} // namespace entt_test
