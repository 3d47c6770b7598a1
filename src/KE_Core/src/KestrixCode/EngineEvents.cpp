#include "KestrixCode/EngineEvents.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace KestrixCode {

namespace {

struct InternTable {
    std::mutex mutex;
    std::vector<std::string> names{std::string()}; // id 0 is the empty name
    std::unordered_map<std::string, uint32_t> ids;
};

InternTable& internTable()
{
    static InternTable table;
    return table;
}

// The classes from the root down to `className`; empty for an unknown class.
std::vector<const EngineClassDesc*> classChain(const std::string& className)
{
    std::vector<const EngineClassDesc*> chain;
    const EngineClassDesc* c = findEngineClass(className);
    while (c && chain.size() <= engineClasses().size()) {
        chain.push_back(c);
        c = c->base[0] != '\0' ? findEngineClass(c->base) : nullptr;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

} // namespace

const std::vector<EngineEventDesc>& engineEvents()
{
    static const std::vector<EngineEventDesc> events = {
        {"PreConstruct", "onPreConstruct", PinType::Exec, false},
        {"Construct", "onConstruct", PinType::Exec, false},
        {"Destruct", "onDestruct", PinType::Exec, false},
        {"Tick", "onTick", PinType::Float, false},
        {"BeginPlay", "onBeginPlay", PinType::Exec, false},
        {"OnClicked", "onClicked", PinType::Exec, true},
        {"OnPressed", "onPressed", PinType::Exec, true},
        {"OnReleased", "onReleased", PinType::Exec, true},
        {"OnHovered", "onHovered", PinType::Exec, true},
        {"OnUnhovered", "onUnhovered", PinType::Exec, true},
        {"OnMouseEnter", "onMouseEnter", PinType::Exec, true},
        {"OnMouseLeave", "onMouseLeave", PinType::Exec, true},
        {"OnFocused", "onFocused", PinType::Exec, true},
        {"OnUnfocused", "onUnfocused", PinType::Exec, true},
        {"OnTextChanged", "onTextChanged", PinType::String, true},
        {"OnTextCommitted", "onTextCommitted", PinType::String, true},
        {"OnValueChanged", "onValueChanged", PinType::Float, true},
        {"OnCheckChanged", "onCheckChanged", PinType::Bool, true},
        {"OnSelectionChanged", "onSelectionChanged", PinType::Int, true},
        {"OnDateChanged", "onDateChanged", PinType::String, true},
        {"OnColorChanged", "onColorChanged", PinType::Color, true},
        {"OnAnimationFinished", "onAnimationFinished", PinType::String, true},
        {"OnClipFinished", "onClipFinished", PinType::String, false},
        {"OnRowBind", "onRowBind", PinType::Int, true},
        {"OnRowActivated", "onRowActivated", PinType::Int, true},
        {"OnHeaderClicked", "onHeaderClicked", PinType::Int, true},
        {"OnNodeToggled", "onNodeToggled", PinType::Int, true},
        {"OnRightClicked", "onRightClicked", PinType::Exec, true},
        {"OnFileDropped", "onFileDropped", PinType::String, true},
        {"OnTrayItem", "onTrayItem", PinType::String, true},
        {"OnMenuItem", "onMenuItem", PinType::String, true},
        {"OnWindowClosed", "onWindowClosed", PinType::Int, true},
        {"OnHttpResponse", "onHttpResponse", PinType::Int, true},
        {"OnFileChanged", "onFileChanged", PinType::String, true},
        {"OnTimer", "onTimer", PinType::Int, true},
        {"OnLinkClicked", "onLinkClicked", PinType::String, true},
        {"OnDragStarted", "onDragStarted", PinType::Exec, true},
        {"OnDragMoved", "onDragMoved", PinType::Vec2, true},
        {"OnDragEnded", "onDragEnded", PinType::Bool, true},
        {"OnDragEnter", "onDragEnter", PinType::String, true},
        {"OnDragLeave", "onDragLeave", PinType::Exec, true},
        {"OnDrop", "onDrop", PinType::String, true},
        {"OnDismissed", "onDismissed", PinType::Exec, false},
        {"OnInit", "onInit", PinType::Exec, false},
        {"OnShutdown", "onShutdown", PinType::Exec, false},
        {"OnWindowFocusChanged", "onWindowFocusChanged", PinType::Bool, false},
        {"OnCheatDetected", "onCheatDetected", PinType::Int, false},
        {"OnPlayerJoined", "onPlayerJoined", PinType::Int, false},
        {"OnPlayerLeft", "onPlayerLeft", PinType::Int, false},
        {"OnConnected", "onConnected", PinType::Exec, false},
        {"OnDisconnected", "onDisconnected", PinType::Int, false},
        {"OnSessionStarted", "onSessionStarted", PinType::Exec, false},
        {"OnSessionEnded", "onSessionEnded", PinType::Exec, false},
        {"OnLevelLoaded", "onLevelLoaded", PinType::Exec, false},
        {"OnLevelUnloaded", "onLevelUnloaded", PinType::Exec, false},
        {"OnBeginOverlap", "onBeginOverlap", PinType::Int, false},
        {"OnEndOverlap", "onEndOverlap", PinType::Int, false},
        {"OnHit", "onHit", PinType::Int, false},
        {"OnHitEnd", "onHitEnd", PinType::Int, false},
        {"OnAnimationNotify", "onAnimationNotify", PinType::String, false},
        {"OnAnimationNotifyBegin", "onAnimationNotifyBegin", PinType::String, false},
        {"OnAnimationNotifyEnd", "onAnimationNotifyEnd", PinType::String, false},
    };
    return events;
}

const EngineEventDesc* findEngineEvent(const std::string& name)
{
    for (const EngineEventDesc& e : engineEvents())
        if (name == e.name)
            return &e;
    return nullptr;
}

const std::vector<EngineClassDesc>& engineClasses()
{
    static const std::vector<EngineClassDesc> classes = {
        {"Object", "", {"Construct", "Destruct"}, {}},
        {"Entity",
         "Object",
         {"BeginPlay", "Tick", "OnBeginOverlap", "OnEndOverlap", "OnHit", "OnHitEnd", "OnAnimationNotify",
          "OnAnimationNotifyBegin", "OnAnimationNotifyEnd", "OnCheatDetected"},
         {{"Get Owning Entity", "entity.owned", nullptr}}},
        {"PlayerCharacter", "Entity", {}, {{"Get Controller", "player.controllerOf", nullptr}}},
        {"PlayerController",
         "Entity",
         {},
         {{"Possess", "player.possess", nullptr},
          {"Un Possess", "player.unpossess", nullptr},
          {"Get Possessed Character", "player.possessed", nullptr}}},
    };
    return classes;
}

const EngineClassDesc* findEngineClass(const std::string& name)
{
    const std::string& wanted = name.empty() ? std::string("Object") : name;
    for (const EngineClassDesc& c : engineClasses())
        if (wanted == c.name)
            return &c;
    return nullptr;
}

bool engineClassIsA(const std::string& className, const std::string& ancestor)
{
    const std::string self = className.empty() ? "Object" : className;
    const std::string target = ancestor.empty() ? "Object" : ancestor;
    if (self == target)
        return true;
    const EngineClassDesc* c = findEngineClass(self);
    // The table is acyclic; the bound only guards against a future edit.
    for (size_t steps = 0; c && steps <= engineClasses().size(); ++steps) {
        if (c->base[0] == '\0')
            return false;
        if (target == c->base)
            return true;
        c = findEngineClass(c->base);
    }
    return false;
}

std::vector<const char*> engineClassEvents(const std::string& className)
{
    std::vector<const char*> out;
    for (const EngineClassDesc* c : classChain(className))
        out.insert(out.end(), c->events.begin(), c->events.end());
    return out;
}

std::vector<EngineClassMember> engineClassMembers(const std::string& className)
{
    std::vector<EngineClassMember> out;
    for (const EngineClassDesc* c : classChain(className))
        out.insert(out.end(), c->members.begin(), c->members.end());
    return out;
}

uint32_t eventId(const std::string& name)
{
    if (name.empty())
        return 0;
    InternTable& table = internTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.ids.find(name);
    if (it != table.ids.end())
        return it->second;
    const auto id = static_cast<uint32_t>(table.names.size());
    table.names.push_back(name);
    table.ids.emplace(name, id);
    return id;
}

std::string eventName(uint32_t id)
{
    InternTable& table = internTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return id != 0 && id < table.names.size() ? table.names[id] : std::string();
}

} // namespace KestrixCode
