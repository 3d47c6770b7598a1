// Local players: input assets, controllers, rebinding and input events.

#include "KestrixScene/PlayerHost.h"

#include "KestrixScene/EngineApi/InputApi.h"
#include "KestrixScene/EngineApi/PlayerApi.h"
#include "KestrixScene/EngineApi/PrefsApi.h"
#include "KestrixScene/EngineApi/TimeApi.h"
#include "KestrixScene/EntityHost.h"

#include "Application/InputActionAssets.h"
#include "ContentManager/ContentManager.h"
#include "Diagnostics/Log.h"
#include "KestrixCode/ClassResolve.h"
#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/Runtime.h"

#include <algorithm>
#include <utility>

namespace {

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

KestrixCode::Value floatValue(float f)
{
    KestrixCode::Value v;
    v.f = f;
    return v;
}

void logInput(KE::LogLevel level, const std::string& text)
{
    if (KE::Log::enabled(KE::Log::Cat::Input, level))
        KE::Log::write(KE::Log::Cat::Input, level, __FILE__, __LINE__, __func__, "%s", text.c_str());
}

} // namespace

PlayerHost::~PlayerHost()
{
    uninstall();
}

void PlayerHost::uninstall()
{
    if (serviceInstalled) {
        KE::api::input::setBindingService(KE::api::input::BindingService{});
        serviceInstalled = false;
    }
}

void PlayerHost::begin(KestrixCode::Runtime* rt, ContentManager* content, EntityHost* entities)
{
    end();
    runtime = rt;
    if (!runtime || !content)
        return;

    for (const KE::UUID& id : content->discoverAssets(KE::AssetType::InputAction)) {
        const InputActionAsset* asset = content->getInputAction(id);
        if (!asset)
            continue;
        ActionInfo info;
        info.kind = KE::inputActionIsAxis2D(asset->json) ? 2 : KE::inputActionIsAxis(asset->json) ? 1 : 0;
        info.name = KE::inputActionNameFromPath(asset->path);
        info.runWhilePaused = KE::inputActionRunsWhilePaused(asset->json);
        actions.push_back(std::move(info));
    }

    std::vector<std::pair<std::string, std::string>> mappingContexts;
    for (const KE::UUID& id : content->discoverAssets(KE::AssetType::InputMappingContext))
        if (const InputMappingContextAsset* asset = content->getInputMappingContext(id))
            mappingContexts.emplace_back(asset->path, asset->json);
    std::sort(mappingContexts.begin(), mappingContexts.end());
    size_t bindingEntries = 0;
    for (const auto& [path, text] : mappingContexts) {
        bindingEntries += KE::applyInputMappingContext(baseMapping, text, KE::MappingMerge::Merge);
        contexts.push_back(path);
    }

    std::vector<std::string> classPaths;
    for (const KE::UUID& id : content->discoverAssets(KE::AssetType::KestrixCodeClass))
        if (const KestrixCodeClassAsset* asset = content->getKestrixCodeClass(id))
            classPaths.push_back(asset->path);
    std::sort(classPaths.begin(), classPaths.end());
    size_t characterClasses = 0;
    for (const std::string& path : classPaths) {
        KestrixCode::ResolvedClass resolved = KestrixCode::resolveClassAsset(*content, path);
        if (!resolved.ok)
            continue;
        if (KestrixCode::engineClassIsA(resolved.engineBase, "PlayerCharacter")) {
            ++characterClasses;
            continue;
        }
        if (!KestrixCode::engineClassIsA(resolved.engineBase, "PlayerController"))
            continue;
        KestrixCode::ClassIdentity identity{path, resolved.engineBase, resolved.ancestors};
        uint32_t id = 0;
        if (KestrixCode::CompiledPtr compiled = KestrixCode::compiledClasses().create(path))
            id = runtime->addCompiled(std::move(compiled), KestrixCode::HostBindings{}, std::move(identity));
        else
            id = runtime->addLevels(std::move(resolved.levels), KestrixCode::HostBindings{},
                                    std::move(identity));
        if (id != 0)
            controllers.push_back(id);
    }

    const size_t count = std::max<size_t>(controllers.size(), 1);
    players.resize(count);
    for (size_t i = 0; i < count; ++i) {
        LocalPlayer& p = players[i];
        if (controllers.size() >= 2) {
            p.devices.pad = static_cast<int32_t>(i);
            p.devices.keyboardMouse = i == 0;
        }
        p.mapping = baseMapping;
        const std::string text = KE::api::prefs::getString(KE::api::Ctx{}, bindingsPrefsKey(i), "");
        if (!text.empty() && p.overrides.fromJson(text) && !p.overrides.entries.empty()) {
            p.overrides.applyTo(p.mapping);
            logInput(KE::LogLevel::Info, "PlayerHost: player " + std::to_string(i + 1) + ": " +
                                             std::to_string(p.overrides.entries.size()) +
                                             " action(s) with the player's own bindings");
        } else {
            p.overrides.entries.clear();
        }
    }
    if (controllers.size() >= 2)
        logInput(KE::LogLevel::Info,
                 "PlayerHost: " + std::to_string(count) +
                     " local players - controller N reads pad slot N, the first one also the "
                     "keyboard and mouse");

    KE::api::input::BindingService service;
    service.begin = [this](const std::string& action, const std::string& device) {
        return rebindBegin(action, device, 0);
    };
    service.cancel = [this] { rebindCancel(); };
    service.isRebinding = [this] { return isRebinding(); };
    service.conflict = [this] { return rebindConflict(0); };
    service.bindingName = [this](const std::string& action, const std::string& device) {
        return bindingName(action, device, 0);
    };
    service.reset = [this] { resetBindings(0); };
    service.save = [this] {
        saveBindings();
        return true;
    };
    KE::api::input::setBindingService(std::move(service));
    serviceInstalled = true;
    KE::api::player::setControllers(controllers);

    if (entities)
        for (const auto& [entity, instance] : entities->instanceByEntity)
            if (KestrixCode::engineClassIsA(runtime->baseClassOf(instance), "PlayerCharacter"))
                addCharacter(instance);

    for (uint32_t id : controllers) {
        runtime->fireConstruct(id);
        runtime->fireBeginPlay(id);
    }

    if (!controllers.empty() || characterClasses > 0)
        logInput(KE::LogLevel::Info, "PlayerHost: spawned " + std::to_string(controllers.size()) +
                                         " controller(s), " + std::to_string(actions.size()) +
                                         " action(s), " + std::to_string(bindingEntries) +
                                         " binding entrie(s)");
    if (characterClasses > 0)
        logInput(KE::LogLevel::Info,
                 std::to_string(characterClasses) +
                     " PlayerCharacter classes found, none spawned automatically - spawn one from your "
                     "PlayerController with Create Object");
    else if (controllers.empty())
        logInput(
            KE::LogLevel::Warning,
            "PlayerHost: no PlayerController and no PlayerCharacter class in this project - no KestrixCode "
            "player will respond to input (Lua/Python entity scripts still receive "
            "onInputPressed/onInputReleased/onInputAxis). For a KestrixCode player create them in the "
            "Content Browser under Gameplay, then spawn the character from the controller's Begin Play with "
            "Create Object and take it over with Possess");
}

void PlayerHost::end()
{
    KE::api::player::clear();
    if (runtime)
        for (uint32_t id : controllers)
            runtime->destroy(id);
    controllers.clear();
    characters.clear();
    actions.clear();
    baseMapping.clear();
    contexts.clear();
    players.clear();
    uninstall();
    runtime = nullptr;
    textScripts = nullptr;
    entityScripts = nullptr;
    KE::api::input::clearActions();
}

void PlayerHost::setTextScripts(ScriptContext* scripts, const std::unordered_map<uint32_t, uint64_t>* map)
{
    textScripts = scripts;
    entityScripts = map;
}

void PlayerHost::tick(const Input& input, float dt, const MouseFrame& mouse, bool inputLocked)
{
    if (!runtime)
        return;
    const bool armedAtStart = isRebinding();
    for (size_t i = 0; i < players.size(); ++i) {
        LocalPlayer& p = players[i];
        const std::string prefix = players.size() >= 2 ? "Player " + std::to_string(i + 1) + ": " : "";
        const int32_t result = p.capture.update(input, mouse, p.devices);
        if (result == KE::BindingCapture::kBound) {
            const ActionBinding binding = p.capture.captured;
            const std::vector<std::string> others = KE::bindingConflicts(p.mapping, p.rebindAction, binding);
            p.conflictText = joined(others, ", ");
            p.overrides.set(p.rebindAction, p.capture.device, {binding});
            p.mappingDirty = true;
            const std::string shown = KE::bindingDisplayName(binding);
            logInput(KE::LogLevel::Info, prefix + "Rebound " + p.rebindAction + " to " + shown);
            if (!others.empty())
                logInput(KE::LogLevel::Warning, prefix + shown + " is now bound to " + p.rebindAction +
                                                    " and also to " + p.conflictText);
        } else if (result == KE::BindingCapture::kCancelled) {
            logInput(KE::LogLevel::Info, prefix + "Rebinding " + p.rebindAction + " cancelled");
        }
        if (p.mappingDirty)
            rebuildMapping(p, input, mouse);
    }
    for (LocalPlayer& p : players)
        p.mapping.tick(input, mouse, p.devices);
    for (uint32_t id : controllers)
        runtime->fireTick(id, dt);

    const bool open = !armedAtStart && !isRebinding();
    const bool restricted =
        KE::api::input::mode() == KE::api::input::UIOnly || KE::api::time::isPaused() || inputLocked;
    // Lua and Python callbacks need the script host, which is not part of
    // this library yet; they are delivered once it exists.
    std::vector<KE::api::input::ActionState> states;
    states.reserve(actions.size());
    for (const ActionInfo& action : actions) {
        KE::api::input::ActionState state;
        state.name = action.name;
        if (open && (!restricted || action.runWhilePaused)) {
            for (size_t i = 0; i < players.size(); ++i) {
                const InputMapping& m = players[i].mapping;
                if (action.kind == 0) {
                    const bool down = m.justPressed(action.name);
                    const bool up = m.justReleased(action.name);
                    if (down)
                        fireInputEvent(i, action.name + ".Pressed", floatValue(0.0f));
                    if (up)
                        fireInputEvent(i, action.name + ".Released", floatValue(0.0f));
                    if (i == 0) {
                        state.held = m.isPressed(action.name);
                        state.justPressed = down;
                        state.justReleased = up;
                    }
                } else if (action.kind == 1) {
                    const float value = m.axisValue(action.name);
                    fireInputEvent(i, action.name + ".Axis", floatValue(value));
                    if (i == 0)
                        state.x = value;
                } else {
                    float x = 0.0f;
                    float y = 0.0f;
                    m.axis2DValue(action.name, x, y);
                    fireInputEvent(i, action.name + ".Axis2D", KestrixCode::Value::ofVec2({x, y}));
                    if (i == 0) {
                        state.x = x;
                        state.y = y;
                    }
                }
            }
        }
        states.push_back(std::move(state));
    }
    KE::api::input::setActions(std::move(states));
}

void PlayerHost::addCharacter(uint32_t instance)
{
    if (instance == 0)
        return;
    pruneDeadCharacters();
    if (std::find(characters.begin(), characters.end(), instance) == characters.end())
        characters.push_back(instance);
}

void PlayerHost::pruneDeadCharacters()
{
    if (!runtime) {
        characters.clear();
        return;
    }
    std::erase_if(characters, [this](uint32_t id) { return !runtime->alive(id); });
}

void PlayerHost::fireInputEvent(size_t player, const std::string& event, const KestrixCode::Value& value)
{
    if (!runtime)
        return;
    if (controllers.empty()) {
        pruneDeadCharacters();
        const std::vector<uint32_t> targets = characters;
        for (uint32_t id : targets)
            runtime->fireEvent(id, event, 0, value);
        return;
    }
    if (player >= controllers.size())
        return;
    const uint32_t controller = controllers[player];
    runtime->fireEvent(controller, event, 0, value);
    const uint32_t pawn = KE::api::player::possessed(controller);
    if (pawn != 0 && runtime->alive(pawn))
        runtime->fireEvent(pawn, event, 0, value);
}

bool PlayerHost::isRebinding() const
{
    for (const LocalPlayer& p : players)
        if (p.capture.phase != KE::BindingCapture::CapturePhase::Idle)
            return true;
    return false;
}

bool PlayerHost::rebindBegin(const std::string& action, const std::string& device, size_t player)
{
    if (!runtime || player >= players.size())
        return false;
    KE::BindingDevice parsed;
    if (!KE::bindingDeviceFromName(device, parsed)) {
        logInput(KE::LogLevel::Warning,
                 "Rebind: unknown device \"" + device + "\" - use \"keyboard\" or \"gamepad\"");
        return false;
    }
    LocalPlayer& p = players[player];
    if (parsed == KE::BindingDevice::KeyboardMouse && !p.devices.keyboardMouse) {
        logInput(KE::LogLevel::Warning,
                 "Rebind: player " + std::to_string(player + 1) + " has no keyboard - only player 1 does");
        return false;
    }
    const auto info =
        std::find_if(actions.begin(), actions.end(), [&](const ActionInfo& a) { return a.name == action; });
    if (info == actions.end()) {
        logInput(KE::LogLevel::Warning, "Rebind: no input action named \"" + action + "\"");
        return false;
    }
    if (info->kind != 0) {
        logInput(KE::LogLevel::Warning,
                 "Rebind: \"" + action + "\" is an axis - only button actions can be rebound so far");
        return false;
    }
    p.rebindAction = action;
    p.conflictText.clear();
    p.capture.arm(parsed);
    return true;
}

void PlayerHost::rebindCancel()
{
    for (LocalPlayer& p : players) {
        if (p.capture.phase != KE::BindingCapture::CapturePhase::Idle)
            logInput(KE::LogLevel::Info, "Rebinding " + p.rebindAction + " cancelled");
    }
    for (LocalPlayer& p : players)
        p.capture.cancel();
}

std::string PlayerHost::rebindConflict(size_t player) const
{
    return player < players.size() ? players[player].conflictText : std::string();
}

std::string PlayerHost::bindingName(const std::string& action, const std::string& device, size_t player) const
{
    KE::BindingDevice parsed;
    if (player >= players.size() || !KE::bindingDeviceFromName(device, parsed))
        return {};
    const std::vector<ActionBinding>* bindings = players[player].mapping.actionBindings(action);
    if (!bindings)
        return {};
    std::vector<std::string> names;
    for (const ActionBinding& b : *bindings)
        if (KE::bindingBelongsTo(b, parsed))
            names.push_back(KE::bindingDisplayName(b));
    return joined(names, " / ");
}

void PlayerHost::resetBindings(size_t player)
{
    if (player >= players.size())
        return;
    LocalPlayer& p = players[player];
    p.capture.cancel();
    p.overrides.entries.clear();
    p.conflictText.clear();
    p.mappingDirty = true;
}

bool PlayerHost::saveBindings()
{
    for (size_t i = 0; i < players.size(); ++i) {
        if (!players[i].overrides.entries.empty())
            KE::api::prefs::setString(KE::api::Ctx{}, bindingsPrefsKey(i), players[i].overrides.toJson());
        else
            KE::api::prefs::remove(KE::api::Ctx{}, bindingsPrefsKey(i));
    }
    return true;
}

const InputMapping& PlayerHost::mapping(size_t player) const
{
    static const InputMapping empty;
    return player < players.size() ? players[player].mapping : empty;
}

const KE::BindingOverrides& PlayerHost::bindingOverrides(size_t player) const
{
    static const KE::BindingOverrides empty;
    return player < players.size() ? players[player].overrides : empty;
}

void PlayerHost::rebuildMapping(LocalPlayer& player, const Input& input, const MouseFrame& mouse)
{
    player.mapping = baseMapping;
    player.overrides.applyTo(player.mapping);
    player.mapping.tick(input, mouse, player.devices);
    player.mappingDirty = false;
}

std::string PlayerHost::bindingsPrefsKey(size_t player)
{
    return "input.overrides." + std::to_string(player);
}
