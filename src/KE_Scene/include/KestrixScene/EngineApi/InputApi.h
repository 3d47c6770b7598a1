#pragma once
// The input family's state that hosts feed: this frame's action states, the
// input mode and the rebinding service the local-player host installs.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace KE::api::input {

struct ActionState {
    std::string name;
    bool held = false;
    bool justPressed = false;
    bool justReleased = false;
    float x = 0.0f;
    float y = 0.0f;
};

// Seven rebinding callbacks; an empty service (every member empty) uninstalls.
struct BindingService {
    std::function<bool(const std::string& action, const std::string& device)> begin;
    std::function<void()> cancel;
    std::function<bool()> isRebinding;
    std::function<std::string()> conflict;
    std::function<std::string(const std::string& action, const std::string& device)> bindingName;
    std::function<void()> reset;
    std::function<bool()> save;
};

enum Mode : int { GameOnly = 0, GameAndUI = 1, UIOnly = 2 };

void setBindingService(BindingService service);
const BindingService& bindingService();
void setActions(std::vector<ActionState> actions);
const std::vector<ActionState>& actions();
void clearActions();
int mode();
void setMode(int mode);

} // namespace KE::api::input
