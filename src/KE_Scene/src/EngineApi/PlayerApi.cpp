// The local players' controllers and their possessions.

#include "KestrixScene/EngineApi/PlayerApi.h"

#include <unordered_map>
#include <utility>

namespace KE::api::player {
namespace {

struct State {
    std::vector<uint32_t> controllers;
    std::unordered_map<uint32_t, uint32_t> possessed;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void setControllers(std::vector<uint32_t> controllers)
{
    state().controllers = std::move(controllers);
}

const std::vector<uint32_t>& controllers()
{
    return state().controllers;
}

void possess(uint32_t controller, uint32_t instance)
{
    if (instance == 0)
        state().possessed.erase(controller);
    else
        state().possessed[controller] = instance;
}

uint32_t possessed(uint32_t controller)
{
    const auto it = state().possessed.find(controller);
    return it == state().possessed.end() ? 0 : it->second;
}

void clear()
{
    state().controllers.clear();
    state().possessed.clear();
}

} // namespace KE::api::player
