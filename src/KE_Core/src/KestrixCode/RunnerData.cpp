// Data evaluation: inputs are pulled through their wires when a statement or
// another data node needs them, and every read recomputes the producing node.
// This file resolves inputs and evaluates the run's own values, the reads
// through the Context, literals, math, logic and text.

#include <cmath>
#include <cstdio>
#include <utility>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

using detail::ofFloat;
using detail::typedDefault;

Value Runner::evalInput(const Node& node, int32_t input, int32_t depth)
{
    return pull(node, input, depth);
}

Value Runner::evalData(const Node& node, int32_t output, int32_t depth)
{
    return produce(node, output, depth);
}

Value Runner::pull(const Node& node, int32_t input, int32_t depth)
{
    if (const NodeInfo* ni = wiring(node))
        return pullFrom(*ni, node, input, depth);
    NodeInfo scratch;
    fillInfo(node, scratch);
    return pullFrom(scratch, node, input, depth);
}

Value Runner::pullFrom(const NodeInfo& ni, const Node& node, int32_t input, int32_t depth)
{
    if (input < 0 || input >= static_cast<int32_t>(ni.inputs.size())) {
        // Not one of the node's inputs: read as a Float, through whatever link ends at that pin.
        const int32_t pin = ni.layout.dataInStart + input;
        for (const Link& link : graph_.links) {
            if (link.dstNode != node.id || link.dstPin != pin)
                continue;
            if (const Node* src = findNode(link.srcNode))
                return coerce(produce(*src, link.srcPin - layoutOf(*src).dataOutStart, depth),
                              PinType::Float);
            break;
        }
        if (auto it = node.pinDefaults.find(input); it != node.pinDefaults.end())
            return coerce(it->second, PinType::Float);
        return Value();
    }

    const InputInfo& in = ni.inputs[static_cast<size_t>(input)];
    const PinType type = in.desc.type;
    if (in.source >= 0) {
        Value v = produce(graph_.nodes[static_cast<size_t>(in.source)], in.sourceOutput, depth);
        detail::coerceInPlace(v, type);
        return v;
    }
    if (in.pinDefault)
        return coerce(*in.pinDefault, type);
    Value v = typedDefault(type);
    if (in.desc.arr) {
        v.arr = true;
        v.ctr = (in.desc.ctr == ContainerKind::Set || in.desc.ctr == ContainerKind::Map)
                    ? in.desc.ctr
                    : ContainerKind::Array;
        if (in.desc.typeName)
            v.typeName = in.desc.typeName;
        if (v.ctr == ContainerKind::Map) {
            v.keyType = in.desc.keyType;
            if (in.desc.keyTypeName)
                v.keyTypeName = in.desc.keyTypeName;
        }
    }
    return v;
}

const Value* Runner::argumentInPlace(const Node& node, int32_t input, int32_t depth)
{
    const NodeInfo* ni = wiring(node);
    if (!ni || input < 0 || input >= static_cast<int32_t>(ni->inputs.size()))
        return nullptr;
    const InputInfo& in = ni->inputs[static_cast<size_t>(input)];
    if (in.source < 0 || depth > kMaxDepth || steps_ >= kMaxSteps)
        return nullptr;
    const Node& src = graph_.nodes[static_cast<size_t>(in.source)];
    if (src.type != NodeType::Function)
        return nullptr;
    const Value* v = frameArg(src, in.sourceOutput);
    if (!v || !(v->arr || v->type == in.desc.type))
        return nullptr;
    ++steps_; // the evaluation of the Function node's output
    return v;
}

bool Runner::inputLinked(const Node& node, int32_t input) const
{
    const int32_t pin = computeLayout(node).dataInStart + input;
    for (const Link& link : graph_.links)
        if (link.dstNode == node.id && link.dstPin == pin && indexOf(link.srcNode) >= 0)
            return true;
    return false;
}

Value Runner::produce(const Node& node, int32_t output, int32_t depth)
{
    if (!enterData(depth))
        return Value();
    detail::SiteScope site(*ctx_, node.id);
    return evalKind(node, output, depth);
}

Value Runner::evalKind(const Node& node, int32_t output, int32_t depth)
{
    switch (node.type) {
    case NodeType::Event:
        return coerce(eventArg_, node.propType);
    case NodeType::InputAction:
        return coerce(eventArg_, node.propType == PinType::Vec2 ? PinType::Vec2 : PinType::Float);
    case NodeType::Function: {
        const Value* v = frameArg(node, output);
        return v ? *v : Value();
    }
    case NodeType::CallFunction:
    case NodeType::CallFunctionRef:
    case NodeType::ForEach:
    case NodeType::ForEachSet:
    case NodeType::ForEachMap: {
        const Value* v = storedOutput(node, output);
        return v ? *v : Value();
    }
    case NodeType::EngineCall:
        if (node.hasArg) {
            const Value* v = storedOutput(node, output);
            return v ? *v : Value();
        }
        return evalContextRead(node, output, depth);
    case NodeType::CreateWidget:
    case NodeType::CreateObject:
    case NodeType::Cast: {
        auto it = outputs_.find(node.id);
        if (it == outputs_.end() || it->second.empty())
            return Value::ofRef(0);
        return it->second.front();
    }
    case NodeType::FlipFlop:
    case NodeType::GetProperty:
    case NodeType::GetPropertyRef:
    case NodeType::GetRef:
    case NodeType::GetVariable:
    case NodeType::GetSelf:
    case NodeType::GetGameInstance:
    case NodeType::IsValid:
        return evalContextRead(node, output, depth);
    case NodeType::SetProperty:
    case NodeType::SetVariable:
        return coerce(pull(node, 0, depth + 1), node.propType);
    case NodeType::SetRef:
        return coerce(pull(node, 1, depth + 1), node.propType);
    case NodeType::SetPropertyRef:
        return coerce(pull(node, 2, depth + 1), node.propType);
    case NodeType::Reroute:
        return pull(node, 0, depth + 1);
    case NodeType::FloatLiteral:
    case NodeType::BoolLiteral:
    case NodeType::IntLiteral:
        return detail::toValue(literalScalar(node));
    case NodeType::StringLiteral:
    case NodeType::Vec2Literal:
    case NodeType::ColorLiteral:
    case NodeType::TransformLiteral:
    case NodeType::EnumValue:
        return evalLiteral(node);
    case NodeType::Add:
    case NodeType::Subtract:
    case NodeType::Multiply:
    case NodeType::Divide:
    case NodeType::Greater:
    case NodeType::Less:
    case NodeType::Equals:
    case NodeType::And:
    case NodeType::Or:
    case NodeType::Not:
        return detail::toValue(mathScalar(node, depth));
    case NodeType::Concat:
    case NodeType::ToString:
    case NodeType::MakeVector2:
    case NodeType::MakeVector3:
    case NodeType::MakeVector4:
    case NodeType::BreakVector2:
    case NodeType::BreakVector3:
    case NodeType::BreakVector4:
        return evalMath(node, output, depth);
    case NodeType::MakeArray:
    case NodeType::ArrayLength:
    case NodeType::ArrayGet:
    case NodeType::ArrayAppend:
    case NodeType::ArraySet:
    case NodeType::ArrayInsert:
    case NodeType::ArrayRemove:
    case NodeType::ArrayContains:
    case NodeType::ArrayIndexOf:
        return evalArray(node, output, depth);
    case NodeType::MakeSet:
    case NodeType::SetAdd:
    case NodeType::SetRemove:
    case NodeType::SetContains:
    case NodeType::SetLength:
    case NodeType::SetClear:
    case NodeType::SetToArray:
    case NodeType::SetFromArray:
    case NodeType::SetUnion:
    case NodeType::SetIntersect:
    case NodeType::SetDifference:
        return evalSet(node, output, depth);
    case NodeType::MakeMap:
    case NodeType::MapSet:
    case NodeType::MapRemove:
    case NodeType::MapContains:
    case NodeType::MapLength:
    case NodeType::MapClear:
    case NodeType::MapGet:
    case NodeType::MapKeys:
    case NodeType::MapValues:
    case NodeType::BreakMap:
    case NodeType::MakeMapFromArrays:
    case NodeType::MapFindByValue:
    case NodeType::MapRemoveByValue:
        return evalMap(node, output, depth);
    case NodeType::MakeStruct:
    case NodeType::BreakStruct:
    case NodeType::GetStructField:
    case NodeType::SetStructField:
    case NodeType::EnumToInt:
    case NodeType::IntToEnum:
    case NodeType::EnumToString:
        return evalStruct(node, output, depth);
    default:
        // Statements without data outputs, and kinds this build does not know.
        return Value();
    }
}

const Value* Runner::storedOutput(const Node& node, int32_t output) const
{
    auto it = outputs_.find(node.id);
    if (it == outputs_.end() || output < 0 || output >= static_cast<int32_t>(it->second.size()))
        return nullptr;
    return &it->second[static_cast<size_t>(output)];
}

const Value* Runner::frameArg(const Node& node, int32_t output)
{
    const CallFrame* frame = frameFor(node.id);
    if (!frame || output < 0)
        return nullptr;
    if (callerArgs_ && callerArgsFrame_ < frames_.size() && frame == &frames_[callerArgsFrame_])
        return static_cast<size_t>(output) < callerArgsCount_ ? &(*callerArgs_)[static_cast<size_t>(output)]
                                                              : nullptr;
    if (output >= static_cast<int32_t>(frame->args.size()))
        return nullptr;
    return &frame->args[static_cast<size_t>(output)];
}

const Value* Runner::localOf(const Variable& var, const std::string& name)
{
    CallFrame* frame = frameFor(var.scope);
    if (!frame)
        return nullptr;
    auto it = frame->locals.find(name);
    return it == frame->locals.end() ? nullptr : &it->second;
}

Value Runner::classVariable(const Node& node) const
{
    return coerce(ctx_->getVariable ? ctx_->getVariable(node.s) : Value(), node.propType);
}

// Reads through the Context; an empty callback gives the default before the conversion.
Value Runner::evalContextRead(const Node& node, int32_t output, int32_t depth)
{
    const Context& c = *ctx_;
    switch (node.type) {
    case NodeType::EngineCall: {
        if (!c.engineCall)
            return Value();
        std::vector<Value> results = c.engineCall(node.s, argumentsFrom(node, node.params, 0, depth));
        if (output < 0 || output >= static_cast<int32_t>(results.size()))
            return Value();
        return std::move(results[static_cast<size_t>(output)]);
    }
    case NodeType::FlipFlop:
        return Value::ofBool(c.getNodeState ? c.getNodeState(node.id).b : false);
    case NodeType::GetProperty:
        return coerce(c.getProperty ? c.getProperty(node.elem, node.s) : Value(), node.propType);
    case NodeType::GetPropertyRef: {
        const uint32_t target = pull(node, 0, depth + 1).ref;
        const std::string element = coerce(pull(node, 1, depth + 1), PinType::String).s;
        return coerce(c.getPropertyOf ? c.getPropertyOf(target, element, node.s) : Value(), node.propType);
    }
    case NodeType::GetRef:
        if (!c.getVariableOf)
            return coerce(Value(), node.propType);
        return coerce(c.getVariableOf(pull(node, 0, depth + 1).ref, node.s), node.propType);
    case NodeType::GetVariable: {
        const Variable* var = ownVariable(node);
        if (!var || var->scope == 0)
            return classVariable(node);
        const Value* v = localOf(*var, node.s);
        return v ? coerce(*v, node.propType) : typedDefault(node.propType);
    }
    case NodeType::GetSelf:
        return c.getSelf ? c.getSelf() : Value::ofRef(0);
    case NodeType::GetGameInstance:
        return c.getGameInstance ? c.getGameInstance() : Value::ofRef(0);
    case NodeType::IsValid:
        return Value::ofBool(c.isValid ? c.isValid(pull(node, 0, depth + 1).ref) : false);
    default:
        return Value();
    }
}

Value Runner::evalLiteral(const Node& node) const
{
    Value v;
    switch (node.type) {
    case NodeType::StringLiteral:
        v = Value::ofString(node.s);
        break;
    case NodeType::Vec2Literal:
        v = Value::ofVec2({node.f[0], node.f[1]});
        break;
    case NodeType::ColorLiteral:
        v.type = PinType::Color;
        v.color = {node.f[0], node.f[1], node.f[2], node.f[3]};
        break;
    case NodeType::TransformLiteral:
        v.type = PinType::Transform;
        v.xform = node.xform;
        break;
    case NodeType::EnumValue:
        v.type = PinType::Enum;
        v.typeName = node.typeName;
        v.i = detail::truncateFloat(node.f[0]);
        break;
    default:
        break;
    }
    return v;
}

Value Runner::evalMath(const Node& node, int32_t output, int32_t depth)
{
    auto in = [&](int32_t k) { return pull(node, k, depth + 1); };
    auto num = [&](int32_t k) { return numberInput(node, k, depth + 1).f; };
    switch (node.type) {
    case NodeType::Concat: {
        Value a = in(0);
        a.s += in(1).s;
        return Value::ofString(std::move(a.s));
    }
    case NodeType::ToString: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(num(0)));
        return Value::ofString(text);
    }
    case NodeType::MakeVector2: {
        const float x = num(0);
        return Value::ofVec2({x, num(1)});
    }
    case NodeType::MakeVector3: {
        const float x = num(0);
        const float y = num(1);
        return Value::ofVec3({x, y, num(2)});
    }
    case NodeType::MakeVector4: {
        const float x = num(0);
        const float y = num(1);
        const float z = num(2);
        return Value::ofVec4({x, y, z, num(3)});
    }
    case NodeType::BreakVector2: {
        const glm::vec2 v = in(0).vec2;
        return ofFloat(output == 1 ? v.y : v.x);
    }
    case NodeType::BreakVector3: {
        const glm::vec3 v = in(0).vec3;
        return ofFloat(output >= 1 && output <= 2 ? v[output] : v.x);
    }
    case NodeType::BreakVector4: {
        const glm::vec4 v = in(0).vec4;
        return ofFloat(output >= 1 && output <= 3 ? v[output] : v.x);
    }
    default:
        return Value();
    }
}

} // namespace KestrixCode
