#include "KestrixCode/NodeSignature.h"

#include <algorithm>

#include "KestrixCode/InputEventNames.h"

namespace KestrixCode {

namespace {

const char* nameOrNull(const std::string& s)
{
    return s.empty() ? nullptr : s.c_str();
}

PinDesc exec(const char* name = "")
{
    return PinDesc{name, PinType::Exec, false, nullptr, ContainerKind::None, PinType::String, nullptr};
}

PinDesc data(const char* name, PinType type)
{
    return PinDesc{name, type, false, nullptr, ContainerKind::None, PinType::String, nullptr};
}

// Builds the pins of one node; each helper shapes a pin from the node's fields.
class Builder {
public:
    Builder(const Node& node, NodeSig& sig) : n(node), sig(sig) {}

    // T: the node's value type, single.
    PinDesc t(const char* name) const
    {
        PinDesc p = data(name, n.propType);
        p.typeName = nameOrNull(n.typeName);
        return p;
    }
    // T[], T set, map K to T.
    PinDesc tContainer(const char* name, ContainerKind kind) const
    {
        PinDesc p = t(name);
        p.arr = true;
        p.ctr = kind == ContainerKind::Array ? ContainerKind::None : kind;
        if (kind == ContainerKind::Map) {
            p.keyType = n.keyType;
            p.keyTypeName = nameOrNull(n.keyTypeName);
        }
        return p;
    }
    PinDesc tArray(const char* name) const { return tContainer(name, ContainerKind::Array); }
    PinDesc tSet(const char* name) const { return tContainer(name, ContainerKind::Set); }
    PinDesc tMap(const char* name) const { return tContainer(name, ContainerKind::Map); }
    // K and K[]: the node's key type.
    PinDesc k(const char* name, bool array = false) const
    {
        PinDesc p = data(name, n.keyType);
        p.typeName = nameOrNull(n.keyTypeName);
        p.arr = array;
        return p;
    }
    // V: the node's whole declared shape.
    PinDesc v(const char* name) const
    {
        return PinDesc{
            name, n.propType, n.arr, nameOrNull(n.typeName), n.ctr, n.keyType, nameOrNull(n.keyTypeName)};
    }
    PinDesc named(const char* name, PinType type) const
    {
        PinDesc p = data(name, type);
        p.typeName = nameOrNull(n.typeName);
        return p;
    }
    static PinDesc param(const FuncParam& fp)
    {
        return PinDesc{fp.name.c_str(),           fp.type, fp.arr,
                       nameOrNull(fp.typeName),   fp.ctr,  fp.keyType,
                       nameOrNull(fp.keyTypeName)};
    }
    // A struct field: only name, type, arr and typeName.
    static PinDesc field(const FuncParam& fp)
    {
        PinDesc p = data(fp.name.c_str(), fp.type);
        p.arr = fp.arr;
        p.typeName = nameOrNull(fp.typeName);
        return p;
    }
    void params(std::vector<PinDesc>& into, const std::vector<FuncParam>& list) const
    {
        for (const FuncParam& fp : list)
            into.push_back(param(fp));
    }
    void fields(std::vector<PinDesc>& into) const
    {
        for (const FuncParam& fp : n.params)
            into.push_back(field(fp));
    }
    void firstField(std::vector<PinDesc>& into) const
    {
        if (!n.params.empty())
            into.push_back(field(n.params.front()));
    }
    void flow(int ins, std::initializer_list<const char*> outs)
    {
        for (int k = 0; k < ins; ++k)
            sig.execIn.push_back(exec());
        for (const char* o : outs)
            sig.execOut.push_back(exec(o));
    }
    void statement() { flow(1, {""}); }
    void loop() { flow(1, {"Body", "Done"}); }
    void in(PinDesc p) { sig.dataIn.push_back(p); }
    void out(PinDesc p) { sig.dataOut.push_back(p); }

    void build();

private:
    const Node& n;
    NodeSig& sig;
};

void Builder::build()
{
    switch (n.type) {
    case NodeType::Event:
        flow(0, {""});
        if (n.hasArg)
            out(t(n.s == "Tick" || n.s == "Update" ? "Delta Time" : "Value"));
        break;
    case NodeType::Function:
        flow(0, {""});
        params(sig.dataOut, n.params);
        break;
    case NodeType::CallFunction:
        statement();
        params(sig.dataIn, n.params);
        params(sig.dataOut, n.results);
        break;
    case NodeType::Return:
        flow(1, {});
        params(sig.dataIn, n.results);
        break;
    case NodeType::BindEvent:
        statement();
        in(data("Target", PinType::Object));
        break;
    case NodeType::EmitEvent:
        statement();
        if (n.hasArg)
            in(t("Arg"));
        break;
    case NodeType::Branch:
        flow(1, {"True", "False"});
        in(data("Cond", PinType::Bool));
        break;
    case NodeType::Sequence:
        flow(1, {"Then 0", "Then 1"});
        break;
    case NodeType::Delay:
        flow(1, {"Completed"});
        in(data("Duration", PinType::Float));
        in(data("Real Time", PinType::Bool));
        break;
    case NodeType::DoOnce:
        flow(1, {"Then"});
        break;
    case NodeType::FlipFlop:
        flow(1, {"A", "B"});
        out(data("Is A", PinType::Bool));
        break;
    case NodeType::Reroute:
        if (n.hasArg) {
            statement();
        } else {
            in(v(""));
            out(v(""));
        }
        break;
    case NodeType::InputAction:
        if (n.hasArg) {
            flow(0, {""});
            out(data("Value", n.propType == PinType::Vec2 ? PinType::Vec2 : PinType::Float));
        } else {
            flow(0, {"Pressed", "Released"});
        }
        break;
    case NodeType::EngineCall:
        if (n.hasArg)
            statement();
        params(sig.dataIn, n.params);
        params(sig.dataOut, n.results);
        break;
    case NodeType::Print:
        statement();
        in(data("", PinType::String));
        break;

    case NodeType::GetProperty:
        out(t("Value"));
        break;
    case NodeType::SetProperty:
        statement();
        in(t("Value"));
        out(t("Value"));
        break;
    case NodeType::GetPropertyRef:
        in(data("Target", PinType::Object));
        in(data("Element", PinType::String));
        out(t("Value"));
        break;
    case NodeType::SetPropertyRef:
        statement();
        in(data("Target", PinType::Object));
        in(data("Element", PinType::String));
        in(t("Value"));
        out(t("Value"));
        break;
    case NodeType::GetVariable:
        out(v("Value"));
        break;
    case NodeType::SetVariable:
        statement();
        in(v("Value"));
        out(v("Value"));
        break;
    case NodeType::ShowSelf:
    case NodeType::HideSelf:
        statement();
        break;
    case NodeType::CreateWidget:
        statement();
        params(sig.dataIn, n.params);
        out(data("Widget", PinType::Object));
        break;
    case NodeType::ShowWidget:
    case NodeType::HideWidget:
    case NodeType::DestroyWidget:
        statement();
        in(data("Widget", PinType::Object));
        break;
    case NodeType::CreateObject:
        statement();
        in(data("Location", PinType::Vec3));
        in(data("Rotation", PinType::Vec3));
        out(data("Object", PinType::Object));
        break;
    case NodeType::DestroyObject:
        statement();
        in(data("Object", PinType::Object));
        break;
    case NodeType::GetRef:
        in(data("Target", PinType::Object));
        out(t("Value"));
        break;
    case NodeType::SetRef:
        statement();
        in(data("Target", PinType::Object));
        in(t("Value"));
        out(t("Value"));
        break;
    case NodeType::CallFunctionRef:
        statement();
        in(data("Target", PinType::Object));
        params(sig.dataIn, n.params);
        params(sig.dataOut, n.results);
        break;
    case NodeType::GetGameInstance:
        out(data("Game Instance", PinType::Object));
        break;
    case NodeType::GetSelf:
        out(data("Self", PinType::Object));
        break;
    case NodeType::IsValid:
        in(data("Target", PinType::Object));
        out(data("Valid", PinType::Bool));
        break;
    case NodeType::Cast:
        flow(1, {"Success", "Failure"});
        in(data("Object", PinType::Object));
        out(data(!n.params.empty() && !n.params.front().name.empty() ? n.params.front().name.c_str() : "As",
                 PinType::Object));
        break;

    case NodeType::FloatLiteral:
        out(data("", PinType::Float));
        break;
    case NodeType::BoolLiteral:
        out(data("", PinType::Bool));
        break;
    case NodeType::IntLiteral:
        out(data("", PinType::Int));
        break;
    case NodeType::StringLiteral:
        out(data("", PinType::String));
        break;
    case NodeType::Vec2Literal:
        out(data("", PinType::Vec2));
        break;
    case NodeType::ColorLiteral:
        out(data("", PinType::Color));
        break;
    case NodeType::TransformLiteral:
        out(data("", PinType::Transform));
        break;
    case NodeType::Add:
    case NodeType::Subtract:
    case NodeType::Multiply:
    case NodeType::Divide:
        in(data("A", PinType::Float));
        in(data("B", PinType::Float));
        out(data("", PinType::Float));
        break;
    case NodeType::Greater:
    case NodeType::Less:
    case NodeType::Equals:
        in(data("A", PinType::Float));
        in(data("B", PinType::Float));
        out(data("", PinType::Bool));
        break;
    case NodeType::And:
    case NodeType::Or:
        in(data("A", PinType::Bool));
        in(data("B", PinType::Bool));
        out(data("", PinType::Bool));
        break;
    case NodeType::Not:
        in(data("", PinType::Bool));
        out(data("", PinType::Bool));
        break;
    case NodeType::Concat:
        in(data("A", PinType::String));
        in(data("B", PinType::String));
        out(data("", PinType::String));
        break;
    case NodeType::ToString:
        in(data("", PinType::Float));
        out(data("", PinType::String));
        break;
    case NodeType::MakeVector2:
    case NodeType::MakeVector3:
    case NodeType::MakeVector4:
    case NodeType::BreakVector2:
    case NodeType::BreakVector3:
    case NodeType::BreakVector4: {
        static constexpr const char* kAxes[] = {"X", "Y", "Z", "W"};
        static constexpr PinType kVec[] = {PinType::Vec2, PinType::Vec3, PinType::Vec4};
        const bool make = n.type <= NodeType::MakeVector4;
        const int size = static_cast<int>(n.type) -
                         static_cast<int>(make ? NodeType::MakeVector2 : NodeType::BreakVector2);
        std::vector<PinDesc>& axes = make ? sig.dataIn : sig.dataOut;
        for (int a = 0; a < size + 2; ++a)
            axes.push_back(data(kAxes[a], PinType::Float));
        (make ? sig.dataOut : sig.dataIn).push_back(data("", kVec[size]));
        break;
    }

    case NodeType::MakeStruct:
        fields(sig.dataIn);
        out(named("Struct", PinType::Struct));
        break;
    case NodeType::BreakStruct:
        in(named("Struct", PinType::Struct));
        fields(sig.dataOut);
        break;
    case NodeType::GetStructField:
        in(named("Struct", PinType::Struct));
        firstField(sig.dataOut);
        break;
    case NodeType::SetStructField:
        in(named("Struct", PinType::Struct));
        firstField(sig.dataIn);
        out(named("Struct", PinType::Struct));
        break;
    case NodeType::EnumValue:
        out(named("", PinType::Enum));
        break;
    case NodeType::SwitchOnEnum:
        sig.execIn.push_back(exec());
        for (const FuncParam& fp : n.params)
            sig.execOut.push_back(exec(fp.name.c_str()));
        sig.execOut.push_back(exec("Default"));
        in(named("Value", PinType::Enum));
        break;
    case NodeType::EnumToInt:
        in(named("", PinType::Enum));
        out(data("", PinType::Int));
        break;
    case NodeType::IntToEnum:
        in(data("", PinType::Int));
        out(named("", PinType::Enum));
        break;
    case NodeType::EnumToString:
        in(named("", PinType::Enum));
        out(data("", PinType::String));
        break;

    case NodeType::MakeArray:
        out(tArray("Array"));
        break;
    case NodeType::ArrayLength:
        in(tArray("Array"));
        out(data("Length", PinType::Int));
        break;
    case NodeType::ArrayGet:
        in(tArray("Array"));
        in(data("Index", PinType::Int));
        out(t("Element"));
        break;
    case NodeType::ArrayAppend:
        in(tArray("Array"));
        in(t("Value"));
        out(tArray("Array"));
        break;
    case NodeType::ArraySet:
    case NodeType::ArrayInsert:
        in(tArray("Array"));
        in(data("Index", PinType::Int));
        in(t("Value"));
        out(tArray("Array"));
        break;
    case NodeType::ArrayRemove:
        in(tArray("Array"));
        in(data("Index", PinType::Int));
        out(tArray("Array"));
        break;
    case NodeType::ArrayContains:
        in(tArray("Array"));
        in(t("Value"));
        out(data("Contains", PinType::Bool));
        break;
    case NodeType::ArrayIndexOf:
        in(tArray("Array"));
        in(t("Value"));
        out(data("Index", PinType::Int));
        break;
    case NodeType::ForEach:
        loop();
        in(tArray("Array"));
        out(t("Element"));
        out(data("Index", PinType::Int));
        break;

    case NodeType::MakeSet:
        out(tSet("Set"));
        break;
    case NodeType::SetAdd:
    case NodeType::SetRemove:
        in(tSet("Set"));
        in(t("Value"));
        out(tSet("Set"));
        break;
    case NodeType::SetContains:
        in(tSet("Set"));
        in(t("Value"));
        out(data("Contains", PinType::Bool));
        break;
    case NodeType::SetLength:
        in(tSet("Set"));
        out(data("Length", PinType::Int));
        break;
    case NodeType::SetClear:
        in(tSet("Set"));
        out(tSet("Set"));
        break;
    case NodeType::SetToArray:
        in(tSet("Set"));
        out(tArray("Array"));
        break;
    case NodeType::ForEachSet:
        loop();
        in(tSet("Set"));
        out(t("Element"));
        out(data("Index", PinType::Int));
        break;
    case NodeType::SetFromArray:
        in(tArray("Array"));
        out(tSet("Set"));
        break;
    case NodeType::SetUnion:
    case NodeType::SetIntersect:
    case NodeType::SetDifference:
        in(tSet("A"));
        in(tSet("B"));
        out(tSet("Set"));
        break;

    case NodeType::MakeMap:
        out(tMap("Map"));
        break;
    case NodeType::MapSet:
        in(tMap("Map"));
        in(k("Key"));
        in(t("Value"));
        out(tMap("Map"));
        break;
    case NodeType::MapRemove:
        in(tMap("Map"));
        in(k("Key"));
        out(tMap("Map"));
        break;
    case NodeType::MapContains:
        in(tMap("Map"));
        in(k("Key"));
        out(data("Contains", PinType::Bool));
        break;
    case NodeType::MapLength:
        in(tMap("Map"));
        out(data("Length", PinType::Int));
        break;
    case NodeType::MapClear:
        in(tMap("Map"));
        out(tMap("Map"));
        break;
    case NodeType::MapGet:
        in(tMap("Map"));
        in(k("Key"));
        in(t("Default"));
        out(t("Value"));
        break;
    case NodeType::MapKeys:
        in(tMap("Map"));
        out(k("Keys", true));
        break;
    case NodeType::MapValues:
        in(tMap("Map"));
        out(tArray("Values"));
        break;
    case NodeType::ForEachMap:
        loop();
        in(tMap("Map"));
        out(k("Key"));
        out(t("Value"));
        out(data("Index", PinType::Int));
        break;
    case NodeType::MakeMapFromArrays:
        in(k("Keys", true));
        in(tArray("Values"));
        out(tMap("Map"));
        break;
    case NodeType::BreakMap:
        in(tMap("Map"));
        out(k("Keys", true));
        out(tArray("Values"));
        break;
    case NodeType::MapFindByValue:
        in(tMap("Map"));
        in(t("Value"));
        out(k("Key"));
        out(data("Found", PinType::Bool));
        break;
    case NodeType::MapRemoveByValue:
        in(tMap("Map"));
        in(t("Value"));
        out(tMap("Map"));
        break;
    default:
        break; // an unknown kind has no pins
    }
}

NodeSig& scratch()
{
    thread_local NodeSig sig;
    return sig;
}

} // namespace

void signatureInto(const Node& node, NodeSig& sig)
{
    sig.execIn.clear();
    sig.execOut.clear();
    sig.dataIn.clear();
    sig.dataOut.clear();
    Builder(node, sig).build();
}

NodeSig signatureOf(const Node& node)
{
    NodeSig sig;
    signatureInto(node, sig);
    return sig;
}

NodeSigCounts signatureCountsOf(const Node& node)
{
    NodeSig& sig = scratch();
    signatureInto(node, sig);
    return {static_cast<int32_t>(sig.execIn.size()), static_cast<int32_t>(sig.execOut.size()),
            static_cast<int32_t>(sig.dataIn.size()), static_cast<int32_t>(sig.dataOut.size())};
}

bool dataPinDescOf(const Node& node, bool input, int32_t index, PinDesc& out)
{
    NodeSig& sig = scratch();
    signatureInto(node, sig);
    const std::vector<PinDesc>& pins = input ? sig.dataIn : sig.dataOut;
    if (index < 0 || static_cast<size_t>(index) >= pins.size())
        return false;
    out = pins[static_cast<size_t>(index)];
    return true;
}

std::vector<std::string> inputActionEventNames(const Node& node)
{
    if (node.type != NodeType::InputAction || node.s.empty())
        return {};
    if (node.hasArg)
        return {node.propType == PinType::Vec2 ? KE::inputEventAxis2D(node.s) : KE::inputEventAxis(node.s)};
    return {KE::inputEventPressed(node.s), KE::inputEventReleased(node.s)};
}

int32_t inputActionChainFor(const Node& node, const std::string& eventName)
{
    const std::vector<std::string> names = inputActionEventNames(node);
    auto it = std::find(names.begin(), names.end(), eventName);
    return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
}

} // namespace KestrixCode
