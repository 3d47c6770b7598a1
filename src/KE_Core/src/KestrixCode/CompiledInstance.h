#pragma once
// The base of every compiled KestrixCode class. The engine and the generated
// game-logic library are built separately from this one declaration, so the
// order and signatures of the virtual operations and the field order of the
// reflection records must not change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "KestrixCode/Context.h"
#include "KestrixCode/KestrixCode.h"

namespace KestrixCode {

struct CompiledVarInfo {
    const char* name = nullptr;
    PinType type = PinType::Float;
    bool isContainer = false;
    int32_t access = 0; // 0 public
    bool rep = false;
    bool repNotify = false;
    bool saveGame = false;
    const char* pullSrc = nullptr;
    const char* pullVar = nullptr;
    const char* pullMember = nullptr;
    const char* pullClass = nullptr;
    bool bind = false;
    const char* bindRef = nullptr;
    bool notifyChange = false;
};

struct CompiledEventInfo {
    const char* name = nullptr;
    int32_t element = 0;
    int32_t argType = -1; // negative: no argument
    const char* argTypeName = nullptr;
};

struct CompiledFuncInfo {
    const char* name = nullptr;
    uint8_t runOn = 0;
    bool anyClient = false;
    const PinType* paramTypes = nullptr;
    size_t paramCount = 0;
    const bool* paramIsArray = nullptr;
};

// Every default answers "nothing here"; each engine-event handler forwards to
// `fireEvent` with the event's name, element and payload.
class CompiledInstance {
public:
    CompiledInstance() = default;
    CompiledInstance(const CompiledInstance&) = delete;
    CompiledInstance& operator=(const CompiledInstance&) = delete;
    virtual ~CompiledInstance();

    virtual const char* classKey() const = 0;
    virtual const void* classTag() const;
    virtual const char* baseClassKey() const;
    virtual const std::vector<const char*>& classChain() const;
    virtual const std::vector<CompiledVarInfo>& varInfos() const;
    virtual const std::vector<CompiledEventInfo>& eventInfos() const;
    virtual const std::vector<CompiledFuncInfo>& funcInfos() const;

    virtual void onPreConstruct();
    virtual void onConstruct();
    virtual void onDestruct();
    virtual void onTick(float dt);
    virtual void onBeginPlay();
    virtual void onClicked(int elem);
    virtual void onPressed(int elem);
    virtual void onReleased(int elem);
    virtual void onHovered(int elem);
    virtual void onUnhovered(int elem);
    virtual void onMouseEnter(int elem);
    virtual void onMouseLeave(int elem);
    virtual void onFocused(int elem);
    virtual void onUnfocused(int elem);
    virtual void onTextChanged(int elem, const std::string& text);
    virtual void onTextCommitted(int elem, const std::string& text);
    virtual void onValueChanged(int elem, float value);
    virtual void onCheckChanged(int elem, bool checked);
    virtual void onSelectionChanged(int elem, int index);
    virtual void onDateChanged(int elem, const std::string& date);
    virtual void onColorChanged(int elem, const glm::vec4& colour);
    virtual void onRowBind(int elem, int row);
    virtual void onRowActivated(int elem, int row);
    virtual void onHeaderClicked(int elem, int column);
    virtual void onNodeToggled(int elem, int node);
    virtual void onRightClicked(int elem);
    virtual void onFileDropped(int elem, const std::string& path);
    virtual void onTrayItem(int elem, const std::string& item);
    virtual void onMenuItem(int elem, const std::string& item);
    virtual void onWindowClosed(int elem, int window);
    virtual void onHttpResponse(int elem, int request);
    virtual void onFileChanged(int elem, const std::string& path);
    virtual void onTimer(int elem, int timer);
    virtual void onLinkClicked(int elem, const std::string& target);
    virtual void onDragStarted(int elem);
    virtual void onDragMoved(int elem, const glm::vec2& position);
    virtual void onDragEnded(int elem, bool dropped);
    virtual void onDragEnter(int elem, const std::string& payload);
    virtual void onDragLeave(int elem);
    virtual void onDrop(int elem, const std::string& payload);
    virtual void onAnimationFinished(int elem, const std::string& animation);
    virtual void onClipFinished(const std::string& clip);
    virtual void onDismissed();
    virtual void onInit();
    virtual void onShutdown();
    virtual void onWindowFocusChanged(bool focused);
    virtual void onCheatDetected(int code);
    virtual void onPlayerJoined(int player);
    virtual void onPlayerLeft(int player);
    virtual void onConnected();
    virtual void onDisconnected(int reason);
    virtual void onSessionStarted();
    virtual void onSessionEnded();
    virtual void onLevelLoaded();
    virtual void onLevelUnloaded();
    virtual void onBeginOverlap(int other);
    virtual void onEndOverlap(int other);
    virtual void onHit(int other);
    virtual void onHitEnd(int other);
    virtual void onAnimationNotify(const std::string& notify);
    virtual void onAnimationNotifyBegin(const std::string& notify);
    virtual void onAnimationNotifyEnd(const std::string& notify);

    virtual bool extractOnDestruct(Value& out) const;
    virtual void fireEvent(const std::string& name, int elem, const Value& arg);
    virtual bool callFunction(const std::string& function, bool requirePublic, const std::vector<Value>& args,
                              std::vector<Value>* results);
    virtual void resumeFrom(int nodeId);
    virtual Value getVariable(const std::string& name) const;
    virtual bool setVariable(const std::string& name, const Value& v);
    virtual void reseedVariables();
    virtual void collectRefs(std::vector<uint32_t>& out) const;

    // Set once by the runtime right after the instance got its id.
    void bindContext(Context&& ctx) { m_ctx = std::move(ctx); }

    // The host context of level 0, through which generated code reaches the
    // runtime, the world and the script API.
    Context m_ctx;
};

// Frees a compiled object through the library that allocated it; with a null
// `destroy` the object is left alone.
struct CompiledDeleter {
    void (*destroy)(CompiledInstance*) = nullptr;

    void operator()(CompiledInstance* p) const
    {
        if (p && destroy)
            destroy(p);
    }
};

} // namespace KestrixCode
