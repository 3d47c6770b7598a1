#pragma once
// PlayerHost: the local players of play time. At begin it builds the
// project's actions and base mapping from the input assets, creates one
// PlayerController instance per controller class, gives every local player
// its own mapping with its saved binding overrides and installs itself as the
// input family's binding service. Each frame it updates the players'
// mappings, runs interactive rebinding, ticks the controllers, fires input
// events to controllers, possessed instances or characters, and publishes
// the action states. Main thread only.

#include "Application/BindingOverrides.h"
#include "Application/InputMapping.h"
#include "KestrixCode/KestrixCode.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ContentManager;
class EntityHost;
class ScriptContext;

namespace KestrixCode {
class Runtime;
}

class PlayerHost {
public:
    struct ActionInfo {
        std::string name;
        int kind = 0; // 0 button, 1 axis, 2 two-dimensional axis
        bool runWhilePaused = false;
    };
    struct LocalPlayer {
        InputDevices devices;
        InputMapping mapping;
        KE::BindingOverrides overrides;
        KE::BindingCapture capture;
        std::string rebindAction;
        std::string conflictText;
        bool mappingDirty = false;
    };

    PlayerHost() = default;
    ~PlayerHost();
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    void begin(KestrixCode::Runtime* runtime, ContentManager* content, EntityHost* entities);
    void end();
    // Borrowed; a null context disables script callbacks.
    void setTextScripts(ScriptContext* scripts, const std::unordered_map<uint32_t, uint64_t>* entityScripts);
    void tick(const Input& input, float dt, const MouseFrame& mouse, bool inputLocked);
    void addCharacter(uint32_t instance);
    void pruneDeadCharacters();
    void fireInputEvent(size_t player, const std::string& event, const KestrixCode::Value& value);

    bool isRebinding() const;
    bool rebindBegin(const std::string& action, const std::string& device, size_t player);
    void rebindCancel();
    std::string rebindConflict(size_t player) const;
    std::string bindingName(const std::string& action, const std::string& device, size_t player) const;
    void resetBindings(size_t player);
    bool saveBindings();
    const InputMapping& mapping(size_t player) const;
    const KE::BindingOverrides& bindingOverrides(size_t player) const;
    void rebuildMapping(LocalPlayer& player, const Input& input, const MouseFrame& mouse);
    static std::string bindingsPrefsKey(size_t player);

    KestrixCode::Runtime* runtime = nullptr;
    ScriptContext* textScripts = nullptr;
    const std::unordered_map<uint32_t, uint64_t>* entityScripts = nullptr;
    InputMapping baseMapping;
    std::vector<std::string> contexts;
    std::vector<ActionInfo> actions;
    std::vector<uint32_t> controllers;
    std::vector<uint32_t> characters;
    std::vector<LocalPlayer> players;
    bool serviceInstalled = false;

private:
    void uninstall();
};
