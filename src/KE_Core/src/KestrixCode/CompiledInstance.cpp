#include "KestrixCode/CompiledInstance.h"

#include <utility>

namespace KestrixCode {

namespace {

Value payload()
{
    return Value();
}

Value payload(PinType type, float f)
{
    Value v;
    v.type = type;
    v.f = f;
    return v;
}

Value payloadInt(int i)
{
    Value v;
    v.type = PinType::Int;
    v.i = i;
    return v;
}

Value payloadBool(bool b)
{
    Value v;
    v.type = PinType::Bool;
    v.b = b;
    return v;
}

Value payloadString(const std::string& s)
{
    Value v;
    v.type = PinType::String;
    v.s = s;
    return v;
}

Value payloadVec2(const glm::vec2& p)
{
    Value v;
    v.type = PinType::Vec2;
    v.vec2 = p;
    return v;
}

Value payloadColor(const glm::vec4& c)
{
    Value v;
    v.type = PinType::Color;
    v.color = c;
    return v;
}

const std::vector<const char*> kNoChain;
const std::vector<CompiledVarInfo> kNoVars;
const std::vector<CompiledEventInfo> kNoEvents;
const std::vector<CompiledFuncInfo> kNoFuncs;

} // namespace

CompiledInstance::~CompiledInstance() = default;

const void* CompiledInstance::classTag() const
{
    return nullptr;
}
const char* CompiledInstance::baseClassKey() const
{
    return "";
}
const std::vector<const char*>& CompiledInstance::classChain() const
{
    return kNoChain;
}
const std::vector<CompiledVarInfo>& CompiledInstance::varInfos() const
{
    return kNoVars;
}
const std::vector<CompiledEventInfo>& CompiledInstance::eventInfos() const
{
    return kNoEvents;
}
const std::vector<CompiledFuncInfo>& CompiledInstance::funcInfos() const
{
    return kNoFuncs;
}

void CompiledInstance::onPreConstruct()
{
    fireEvent("PreConstruct", 0, payload());
}
void CompiledInstance::onConstruct()
{
    fireEvent("Construct", 0, payload());
}
void CompiledInstance::onDestruct()
{
    fireEvent("Destruct", 0, payload());
}
void CompiledInstance::onTick(float dt)
{
    fireEvent("Tick", 0, payload(PinType::Float, dt));
}
void CompiledInstance::onBeginPlay()
{
    fireEvent("BeginPlay", 0, payload());
}
void CompiledInstance::onClicked(int elem)
{
    fireEvent("OnClicked", elem, payload());
}
void CompiledInstance::onPressed(int elem)
{
    fireEvent("OnPressed", elem, payload());
}
void CompiledInstance::onReleased(int elem)
{
    fireEvent("OnReleased", elem, payload());
}
void CompiledInstance::onHovered(int elem)
{
    fireEvent("OnHovered", elem, payload());
}
void CompiledInstance::onUnhovered(int elem)
{
    fireEvent("OnUnhovered", elem, payload());
}
void CompiledInstance::onMouseEnter(int elem)
{
    fireEvent("OnMouseEnter", elem, payload());
}
void CompiledInstance::onMouseLeave(int elem)
{
    fireEvent("OnMouseLeave", elem, payload());
}
void CompiledInstance::onFocused(int elem)
{
    fireEvent("OnFocused", elem, payload());
}
void CompiledInstance::onUnfocused(int elem)
{
    fireEvent("OnUnfocused", elem, payload());
}
void CompiledInstance::onTextChanged(int elem, const std::string& text)
{
    fireEvent("OnTextChanged", elem, payloadString(text));
}
void CompiledInstance::onTextCommitted(int elem, const std::string& text)
{
    fireEvent("OnTextCommitted", elem, payloadString(text));
}
void CompiledInstance::onValueChanged(int elem, float value)
{
    fireEvent("OnValueChanged", elem, payload(PinType::Float, value));
}
void CompiledInstance::onCheckChanged(int elem, bool checked)
{
    fireEvent("OnCheckChanged", elem, payloadBool(checked));
}
void CompiledInstance::onSelectionChanged(int elem, int index)
{
    fireEvent("OnSelectionChanged", elem, payloadInt(index));
}
void CompiledInstance::onDateChanged(int elem, const std::string& date)
{
    fireEvent("OnDateChanged", elem, payloadString(date));
}
void CompiledInstance::onColorChanged(int elem, const glm::vec4& colour)
{
    fireEvent("OnColorChanged", elem, payloadColor(colour));
}
void CompiledInstance::onRowBind(int elem, int row)
{
    fireEvent("OnRowBind", elem, payloadInt(row));
}
void CompiledInstance::onRowActivated(int elem, int row)
{
    fireEvent("OnRowActivated", elem, payloadInt(row));
}
void CompiledInstance::onHeaderClicked(int elem, int column)
{
    fireEvent("OnHeaderClicked", elem, payloadInt(column));
}
void CompiledInstance::onNodeToggled(int elem, int node)
{
    fireEvent("OnNodeToggled", elem, payloadInt(node));
}
void CompiledInstance::onRightClicked(int elem)
{
    fireEvent("OnRightClicked", elem, payload());
}
void CompiledInstance::onFileDropped(int elem, const std::string& path)
{
    fireEvent("OnFileDropped", elem, payloadString(path));
}
void CompiledInstance::onTrayItem(int elem, const std::string& item)
{
    fireEvent("OnTrayItem", elem, payloadString(item));
}
void CompiledInstance::onMenuItem(int elem, const std::string& item)
{
    fireEvent("OnMenuItem", elem, payloadString(item));
}
void CompiledInstance::onWindowClosed(int elem, int window)
{
    fireEvent("OnWindowClosed", elem, payloadInt(window));
}
void CompiledInstance::onHttpResponse(int elem, int request)
{
    fireEvent("OnHttpResponse", elem, payloadInt(request));
}
void CompiledInstance::onFileChanged(int elem, const std::string& path)
{
    fireEvent("OnFileChanged", elem, payloadString(path));
}
void CompiledInstance::onTimer(int elem, int timer)
{
    fireEvent("OnTimer", elem, payloadInt(timer));
}
void CompiledInstance::onLinkClicked(int elem, const std::string& target)
{
    fireEvent("OnLinkClicked", elem, payloadString(target));
}
void CompiledInstance::onDragStarted(int elem)
{
    fireEvent("OnDragStarted", elem, payload());
}
void CompiledInstance::onDragMoved(int elem, const glm::vec2& position)
{
    fireEvent("OnDragMoved", elem, payloadVec2(position));
}
void CompiledInstance::onDragEnded(int elem, bool dropped)
{
    fireEvent("OnDragEnded", elem, payloadBool(dropped));
}
void CompiledInstance::onDragEnter(int elem, const std::string& payload)
{
    fireEvent("OnDragEnter", elem, payloadString(payload));
}
void CompiledInstance::onDragLeave(int elem)
{
    fireEvent("OnDragLeave", elem, payload());
}
void CompiledInstance::onDrop(int elem, const std::string& payload)
{
    fireEvent("OnDrop", elem, payloadString(payload));
}
void CompiledInstance::onAnimationFinished(int elem, const std::string& animation)
{
    fireEvent("OnAnimationFinished", elem, payloadString(animation));
}
void CompiledInstance::onClipFinished(const std::string& clip)
{
    fireEvent("OnClipFinished", 0, payloadString(clip));
}
void CompiledInstance::onDismissed()
{
    fireEvent("OnDismissed", 0, payload());
}
void CompiledInstance::onInit()
{
    fireEvent("OnInit", 0, payload());
}
void CompiledInstance::onShutdown()
{
    fireEvent("OnShutdown", 0, payload());
}
void CompiledInstance::onWindowFocusChanged(bool focused)
{
    fireEvent("OnWindowFocusChanged", 0, payloadBool(focused));
}
void CompiledInstance::onCheatDetected(int code)
{
    fireEvent("OnCheatDetected", 0, payloadInt(code));
}
void CompiledInstance::onPlayerJoined(int player)
{
    fireEvent("OnPlayerJoined", 0, payloadInt(player));
}
void CompiledInstance::onPlayerLeft(int player)
{
    fireEvent("OnPlayerLeft", 0, payloadInt(player));
}
void CompiledInstance::onConnected()
{
    fireEvent("OnConnected", 0, payload());
}
void CompiledInstance::onDisconnected(int reason)
{
    fireEvent("OnDisconnected", 0, payloadInt(reason));
}
void CompiledInstance::onSessionStarted()
{
    fireEvent("OnSessionStarted", 0, payload());
}
void CompiledInstance::onSessionEnded()
{
    fireEvent("OnSessionEnded", 0, payload());
}
void CompiledInstance::onLevelLoaded()
{
    fireEvent("OnLevelLoaded", 0, payload());
}
void CompiledInstance::onLevelUnloaded()
{
    fireEvent("OnLevelUnloaded", 0, payload());
}
void CompiledInstance::onBeginOverlap(int other)
{
    fireEvent("OnBeginOverlap", 0, payloadInt(other));
}
void CompiledInstance::onEndOverlap(int other)
{
    fireEvent("OnEndOverlap", 0, payloadInt(other));
}
void CompiledInstance::onHit(int other)
{
    fireEvent("OnHit", 0, payloadInt(other));
}
void CompiledInstance::onHitEnd(int other)
{
    fireEvent("OnHitEnd", 0, payloadInt(other));
}
void CompiledInstance::onAnimationNotify(const std::string& notify)
{
    fireEvent("OnAnimationNotify", 0, payloadString(notify));
}
void CompiledInstance::onAnimationNotifyBegin(const std::string& notify)
{
    fireEvent("OnAnimationNotifyBegin", 0, payloadString(notify));
}
void CompiledInstance::onAnimationNotifyEnd(const std::string& notify)
{
    fireEvent("OnAnimationNotifyEnd", 0, payloadString(notify));
}

bool CompiledInstance::extractOnDestruct(Value&) const
{
    return false;
}
void CompiledInstance::fireEvent(const std::string&, int, const Value&)
{
}
bool CompiledInstance::callFunction(const std::string&, bool, const std::vector<Value>&, std::vector<Value>*)
{
    return false;
}
void CompiledInstance::resumeFrom(int)
{
}
Value CompiledInstance::getVariable(const std::string&) const
{
    return Value();
}
bool CompiledInstance::setVariable(const std::string&, const Value&)
{
    return false;
}
void CompiledInstance::reseedVariables()
{
}
void CompiledInstance::collectRefs(std::vector<uint32_t>&) const
{
}

} // namespace KestrixCode
