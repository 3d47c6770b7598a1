#pragma once
// Graphs built in code and a host Context that records every call the
// interpreter makes, for the Runner suites.

#include "KestrixCode/Context.h"
#include "KestrixCode/Graph.h"
#include "KestrixCode/NodeSignature.h"
#include "KestrixCode/Runner.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

using namespace KestrixCode;

// A short text for a value: "F:1.5", "I:3", "B:1", "S:abc", "O:7", "E:2",
// containers as "[...]", maps as "{k=v,...}", structs as "S<a,b>".
inline std::string describe(const Value& v)
{
    auto list = [](const std::vector<Value>& items) {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + describe(items[i]);
        return out;
    };
    if (v.ctr == ContainerKind::Map) {
        std::string out = "{";
        for (size_t i = 0; i < v.keys.size(); ++i)
            out += (i ? "," : "") + describe(v.keys[i]) + "=" +
                   (i < v.items.size() ? describe(v.items[i]) : "?");
        return out + "}";
    }
    if (v.arr)
        return "[" + list(v.items) + "]";
    char text[64];
    switch (v.type) {
    case PinType::Float:
        std::snprintf(text, sizeof text, "F:%g", static_cast<double>(v.f));
        return text;
    case PinType::Bool:
        return v.b ? "B:1" : "B:0";
    case PinType::Int:
        return "I:" + std::to_string(v.i);
    case PinType::String:
        return "S:" + v.s;
    case PinType::Object:
        return "O:" + std::to_string(v.ref);
    case PinType::Enum:
        return "E:" + std::to_string(v.i);
    case PinType::Struct:
        return "S<" + list(v.items) + ">";
    case PinType::Vec3:
        std::snprintf(text, sizeof text, "V3:%g,%g,%g", static_cast<double>(v.vec3.x),
                      static_cast<double>(v.vec3.y), static_cast<double>(v.vec3.z));
        return text;
    default:
        return "T" + std::to_string(static_cast<int>(v.type));
    }
}

inline Value fl(float f)
{
    Value v;
    v.f = f;
    return v;
}

inline Value floats(std::vector<float> values)
{
    Value v;
    v.arr = true;
    v.ctr = ContainerKind::Array;
    for (float f : values) {
        Value e;
        e.f = f;
        v.items.push_back(e);
    }
    return v;
}

inline Value ints(std::vector<int32_t> values, ContainerKind kind = ContainerKind::Array)
{
    Value v;
    v.type = PinType::Int;
    v.arr = true;
    v.ctr = kind;
    for (int32_t i : values)
        v.items.push_back(Value::ofInt(i));
    return v;
}

// Builds a graph node by node and wires pins by their index within a group.
struct GraphBuilder {
    Graph g;

    int32_t add(NodeType type, const std::function<void(Node&)>& setup = {})
    {
        Node n;
        n.type = type;
        if (setup)
            setup(n);
        return g.addNode(std::move(n));
    }
    Node& node(int32_t id) { return *g.findNode(id); }

    int32_t floatLit(float f)
    {
        return add(NodeType::FloatLiteral, [&](Node& n) { n.f[0] = f; });
    }
    int32_t intLit(int32_t i)
    {
        return add(NodeType::IntLiteral, [&](Node& n) { n.f[0] = static_cast<float>(i); });
    }
    int32_t stringLit(const std::string& s)
    {
        return add(NodeType::StringLiteral, [&](Node& n) { n.s = s; });
    }
    int32_t event(const std::string& name, int32_t elem = 0)
    {
        return add(NodeType::Event, [&](Node& n) {
            n.s = name;
            n.elem = elem;
        });
    }
    // A class-level (or, with scope, local) variable setter or getter of `type`.
    int32_t setVar(const std::string& name, PinType type = PinType::Float)
    {
        return add(NodeType::SetVariable, [&](Node& n) {
            n.s = name;
            n.propType = type;
        });
    }
    int32_t getVar(const std::string& name, PinType type = PinType::Float)
    {
        return add(NodeType::GetVariable, [&](Node& n) {
            n.s = name;
            n.propType = type;
        });
    }
    int32_t function(const std::string& name, std::vector<FuncParam> params = {},
                     std::vector<FuncParam> results = {})
    {
        return add(NodeType::Function, [&](Node& n) {
            n.s = name;
            n.params = std::move(params);
            n.results = std::move(results);
        });
    }

    void exec(int32_t src, int32_t out, int32_t dst)
    {
        const NodeSigCounts s = signatureCountsOf(node(src));
        g.links.push_back({src, s.execIn + out, dst, 0});
    }
    void data(int32_t src, int32_t out, int32_t dst, int32_t in)
    {
        const NodeSigCounts s = signatureCountsOf(node(src));
        const NodeSigCounts d = signatureCountsOf(node(dst));
        g.links.push_back({src, s.execIn + s.execOut + s.dataIn + out, dst, d.execIn + d.execOut + in});
    }
    // Links a chain of statements through their first exec outputs.
    void chain(const std::vector<int32_t>& ids)
    {
        for (size_t i = 1; i < ids.size(); ++i)
            exec(ids[i - 1], 0, ids[i]);
    }
};

inline FuncParam param(const std::string& name, PinType type)
{
    FuncParam p;
    p.name = name;
    p.type = type;
    return p;
}

// A Context whose callbacks record what the interpreter asked for. Variables
// and node state live here; the remaining callbacks answer from the fields.
struct RecordingHost {
    std::vector<std::string> calls;
    std::map<std::string, Value> vars;
    std::map<int32_t, Value> nodeState;
    std::vector<Value> engineResults;
    uint32_t createdObject = 0;
    int32_t createdWidget = 0;
    TraceHook trace;
    BreakHook breaks;
    SuspendHook suspend;

    void log(std::string text) { calls.push_back(std::move(text)); }

    // Every callback installed; `instance` 7, class "Hero", level 1.
    Context context()
    {
        Context c;
        c.getProperty = [this](int32_t e, const std::string& p) {
            log("getProperty " + std::to_string(e) + " " + p);
            return Value::ofString("prop");
        };
        c.setProperty = [this](int32_t e, const std::string& p, const Value& v) {
            log("setProperty " + std::to_string(e) + " " + p + " " + describe(v));
        };
        c.setPropertyOf = [this](uint32_t o, const std::string& e, const std::string& p, const Value& v) {
            log("setPropertyOf " + std::to_string(o) + " " + e + " " + p + " " + describe(v));
        };
        c.getVariable = [this](const std::string& name) {
            auto it = vars.find(name);
            return it == vars.end() ? Value() : it->second;
        };
        c.setVariable = [this](const std::string& name, const Value& v) {
            vars[name] = v;
            log("set " + name + " " + describe(v));
        };
        c.showSelf = [this] { log("showSelf"); };
        c.hideSelf = [this] { log("hideSelf"); };
        c.createWidget = [this](const std::string& w, const std::vector<SpawnValue>& values) {
            std::string text = "createWidget " + w;
            for (const SpawnValue& s : values)
                text += " " + s.name + "=" + describe(s.value);
            log(text);
            return createdWidget;
        };
        c.createObject = [this](const std::string& cls, const float* loc, const float* rot) {
            log("createObject " + cls +
                (loc ? " loc" + describe(Value::ofVec3({loc[0], loc[1], loc[2]})) : "") +
                (rot ? " rot" : ""));
            return createdObject;
        };
        c.emitEvent = [this](const std::string& e, const Value& v) { log("emit " + e + " " + describe(v)); };
        c.bindEvent = [this](uint32_t o, const std::string& e) {
            log("bind " + std::to_string(o) + " " + e);
        };
        c.callFunctionOf = [this](uint32_t o, const std::string& f, const std::vector<Value>& args) {
            std::string text = "callFunctionOf " + std::to_string(o) + " " + f;
            for (const Value& a : args)
                text += " " + describe(a);
            log(text);
            return std::vector<Value>{Value::ofInt(99)};
        };
        c.getSelf = [] { return Value::ofRef(7); };
        c.engineCall = [this](const std::string& api, const std::vector<Value>& args) {
            std::string text = "engineCall " + api;
            for (const Value& a : args)
                text += " " + describe(a);
            log(text);
            return engineResults;
        };
        c.startDelay = [this](int32_t node, float seconds, bool realTime) {
            char text[96];
            std::snprintf(text, sizeof text, "startDelay %d %g %d", node, static_cast<double>(seconds),
                          realTime);
            log(text);
        };
        c.isValid = [](uint32_t o) { return o == 7; };
        c.isA = [this](uint32_t o, const std::string& cls) {
            log("isA " + std::to_string(o) + " " + cls);
            return cls == "Hero";
        };
        c.getNodeState = [this](int32_t node) {
            auto it = nodeState.find(node);
            return it == nodeState.end() ? Value() : it->second;
        };
        c.setNodeState = [this](int32_t node, const Value& v) { nodeState[node] = v; };
        c.instance = 7;
        c.classKey = "Hero";
        c.level = 1;
        c.traceHook = &trace;
        c.breakHook = &breaks;
        c.suspendHook = &suspend;
        return c;
    }
    std::shared_ptr<const Context> shared() { return std::make_shared<const Context>(context()); }
};

} // namespace ke::test
