// The input family's per-frame action states, mode and binding service.

#include "KestrixScene/EngineApi/InputApi.h"

#include <utility>

namespace KE::api::input {
namespace {

struct State {
    BindingService service;
    std::vector<ActionState> actions;
    int mode = GameOnly;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void setBindingService(BindingService service)
{
    state().service = std::move(service);
}

const BindingService& bindingService()
{
    return state().service;
}

void setActions(std::vector<ActionState> actions)
{
    state().actions = std::move(actions);
}

const std::vector<ActionState>& actions()
{
    return state().actions;
}

void clearActions()
{
    state().actions.clear();
}

int mode()
{
    return state().mode;
}

void setMode(int mode)
{
    state().mode = mode;
}

} // namespace KE::api::input
