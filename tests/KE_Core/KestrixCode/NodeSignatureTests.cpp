#include "KestrixCode/NodeKinds.h"
#include "KestrixCode/NodeSignature.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace KestrixCode;

namespace {

const char* typeWord(PinType t)
{
    static const char* kWords[] = {"Exec",   "Float",     "Bool", "Int",    "String", "Vec2", "Color",
                                   "Object", "Transform", "Enum", "Struct", "Vec3",   "Vec4", "Double"};
    return static_cast<size_t>(t) < std::size(kWords) ? kWords[static_cast<size_t>(t)] : "?";
}

// "name":Type<typeName>[] or {set}/{map}, then /KeyType<keyTypeName> when the
// key differs from the String default.
std::string pinText(const PinDesc& p)
{
    std::string s = "\"" + std::string(p.name) + "\"";
    if (p.type == PinType::Exec && !p.arr)
        return s;
    s += std::string(":") + typeWord(p.type);
    if (p.typeName)
        s += std::string("<") + p.typeName + ">";
    if (p.arr)
        s += p.ctr == ContainerKind::None  ? "[]"
             : p.ctr == ContainerKind::Set ? "{set}"
             : p.ctr == ContainerKind::Map ? "{map}"
                                           : "{array}";
    else if (p.ctr != ContainerKind::None)
        s += "{ctr without arr}";
    if (p.keyType != PinType::String || p.keyTypeName) {
        s += std::string("/") + typeWord(p.keyType);
        if (p.keyTypeName)
            s += std::string("<") + p.keyTypeName + ">";
    }
    return s;
}

std::string groupText(const std::vector<PinDesc>& pins)
{
    std::string s = "[";
    for (size_t k = 0; k < pins.size(); ++k)
        s += (k ? "," : "") + pinText(pins[k]);
    return s + "]";
}

std::string sigText(const NodeSig& sig)
{
    return "ei" + groupText(sig.execIn) + " eo" + groupText(sig.execOut) + " di" + groupText(sig.dataIn) +
           " do" + groupText(sig.dataOut);
}

// Expected texts, spelled out pin by pin.
std::string q(const std::string& name)
{
    return "\"" + name + "\"";
}
std::string list(std::initializer_list<std::string> pins)
{
    std::string s = "[";
    bool first = true;
    for (const std::string& p : pins) {
        s += (first ? "" : ",") + p;
        first = false;
    }
    return s + "]";
}
std::string sig(std::initializer_list<std::string> ei, std::initializer_list<std::string> eo,
                std::initializer_list<std::string> di, std::initializer_list<std::string> dout)
{
    return "ei" + list(ei) + " eo" + list(eo) + " di" + list(di) + " do" + list(dout);
}
std::string d(const std::string& name, const char* type)
{
    return q(name) + ":" + type;
}

// The fixture node: value type Int of type T, keys Enum of type K, declared
// as a set, one parameter p (a map with every field set) and one result r.
Node fixture(NodeType type)
{
    Node n;
    n.type = type;
    n.propType = PinType::Int;
    n.typeName = "T";
    n.keyType = PinType::Enum;
    n.keyTypeName = "K";
    n.arr = true;
    n.ctr = ContainerKind::Set;
    n.params = {FuncParam{"p", PinType::Vec3, true, "PT", ContainerKind::Map, PinType::Int, "PK"}};
    n.results = {FuncParam{"r", PinType::Bool, false, "", ContainerKind::None, PinType::String, ""}};
    return n;
}

const std::string E1 = q("");
std::string t(const std::string& n)
{
    return q(n) + ":Int<T>";
}
std::string tArr(const std::string& n)
{
    return q(n) + ":Int<T>[]";
}
std::string tSet(const std::string& n)
{
    return q(n) + ":Int<T>{set}";
}
std::string tMap(const std::string& n)
{
    return q(n) + ":Int<T>{map}/Enum<K>";
}
std::string k(const std::string& n)
{
    return q(n) + ":Enum<K>";
}
std::string kArr(const std::string& n)
{
    return q(n) + ":Enum<K>[]";
}
std::string v(const std::string& n)
{
    return q(n) + ":Int<T>{set}/Enum<K>";
}
std::string e(const std::string& n)
{
    return q(n) + ":Enum<T>";
}
std::string s(const std::string& n)
{
    return q(n) + ":Struct<T>";
}
const std::string P = q("p") + ":Vec3<PT>{map}/Int<PK>";
const std::string Field = q("p") + ":Vec3<PT>[]";
const std::string R = q("r") + ":Bool";
const std::string Obj = ":Object";

} // namespace

TEST(KestrixCodeNodeSignature, EveryKindHasItsPins)
{
    const std::string target = d("Target", "Object");
    const std::string loopOut = list({q("Body"), q("Done")});
    struct Row {
        NodeType type;
        std::string expected;
    };
    const Row rows[] = {
        {NodeType::Event, sig({}, {E1}, {}, {})},
        {NodeType::Function, sig({}, {E1}, {}, {P})},
        {NodeType::Branch, sig({E1}, {q("True"), q("False")}, {d("Cond", "Bool")}, {})},
        {NodeType::Sequence, sig({E1}, {q("Then 0"), q("Then 1")}, {}, {})},
        {NodeType::CallFunction, sig({E1}, {E1}, {P}, {R})},
        {NodeType::GetProperty, sig({}, {}, {}, {t("Value")})},
        {NodeType::SetProperty, sig({E1}, {E1}, {t("Value")}, {t("Value")})},
        {NodeType::ShowSelf, sig({E1}, {E1}, {}, {})},
        {NodeType::HideSelf, sig({E1}, {E1}, {}, {})},
        {NodeType::CreateWidget, sig({E1}, {E1}, {P}, {d("Widget", "Object")})},
        {NodeType::ShowWidget, sig({E1}, {E1}, {d("Widget", "Object")}, {})},
        {NodeType::HideWidget, sig({E1}, {E1}, {d("Widget", "Object")}, {})},
        {NodeType::DestroyWidget, sig({E1}, {E1}, {d("Widget", "Object")}, {})},
        {NodeType::CreateObject,
         sig({E1}, {E1}, {d("Location", "Vec3"), d("Rotation", "Vec3")}, {d("Object", "Object")})},
        {NodeType::DestroyObject, sig({E1}, {E1}, {d("Object", "Object")}, {})},
        {NodeType::GetRef, sig({}, {}, {target}, {t("Value")})},
        {NodeType::SetRef, sig({E1}, {E1}, {target, t("Value")}, {t("Value")})},
        {NodeType::FloatLiteral, sig({}, {}, {}, {d("", "Float")})},
        {NodeType::BoolLiteral, sig({}, {}, {}, {d("", "Bool")})},
        {NodeType::IntLiteral, sig({}, {}, {}, {d("", "Int")})},
        {NodeType::StringLiteral, sig({}, {}, {}, {d("", "String")})},
        {NodeType::Vec2Literal, sig({}, {}, {}, {d("", "Vec2")})},
        {NodeType::ColorLiteral, sig({}, {}, {}, {d("", "Color")})},
        {NodeType::Add, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Float")})},
        {NodeType::Subtract, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Float")})},
        {NodeType::Multiply, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Float")})},
        {NodeType::Divide, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Float")})},
        {NodeType::Greater, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Bool")})},
        {NodeType::Less, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Bool")})},
        {NodeType::Equals, sig({}, {}, {d("A", "Float"), d("B", "Float")}, {d("", "Bool")})},
        {NodeType::And, sig({}, {}, {d("A", "Bool"), d("B", "Bool")}, {d("", "Bool")})},
        {NodeType::Or, sig({}, {}, {d("A", "Bool"), d("B", "Bool")}, {d("", "Bool")})},
        {NodeType::Not, sig({}, {}, {d("", "Bool")}, {d("", "Bool")})},
        {NodeType::Concat, sig({}, {}, {d("A", "String"), d("B", "String")}, {d("", "String")})},
        {NodeType::ToString, sig({}, {}, {d("", "Float")}, {d("", "String")})},
        {NodeType::GetVariable, sig({}, {}, {}, {v("Value")})},
        {NodeType::SetVariable, sig({E1}, {E1}, {v("Value")}, {v("Value")})},
        {NodeType::BindEvent, sig({E1}, {E1}, {target}, {})},
        {NodeType::EmitEvent, sig({E1}, {E1}, {}, {})},
        {NodeType::CallFunctionRef, sig({E1}, {E1}, {target, P}, {R})},
        {NodeType::GetGameInstance, sig({}, {}, {}, {d("Game Instance", "Object")})},
        {NodeType::GetSelf, sig({}, {}, {}, {d("Self", "Object")})},
        {NodeType::Print, sig({E1}, {E1}, {d("", "String")}, {})},
        {NodeType::Return, sig({E1}, {}, {R}, {})},
        {NodeType::EngineCall, sig({}, {}, {P}, {R})},
        {NodeType::TransformLiteral, sig({}, {}, {}, {d("", "Transform")})},
        {NodeType::MakeArray, sig({}, {}, {}, {tArr("Array")})},
        {NodeType::ArrayLength, sig({}, {}, {tArr("Array")}, {d("Length", "Int")})},
        {NodeType::ArrayGet, sig({}, {}, {tArr("Array"), d("Index", "Int")}, {t("Element")})},
        {NodeType::ArrayAppend, sig({}, {}, {tArr("Array"), t("Value")}, {tArr("Array")})},
        {NodeType::ArraySet, sig({}, {}, {tArr("Array"), d("Index", "Int"), t("Value")}, {tArr("Array")})},
        {NodeType::ArrayInsert, sig({}, {}, {tArr("Array"), d("Index", "Int"), t("Value")}, {tArr("Array")})},
        {NodeType::ArrayRemove, sig({}, {}, {tArr("Array"), d("Index", "Int")}, {tArr("Array")})},
        {NodeType::ArrayContains, sig({}, {}, {tArr("Array"), t("Value")}, {d("Contains", "Bool")})},
        {NodeType::ArrayIndexOf, sig({}, {}, {tArr("Array"), t("Value")}, {d("Index", "Int")})},
        {NodeType::ForEach,
         sig({E1}, {q("Body"), q("Done")}, {tArr("Array")}, {t("Element"), d("Index", "Int")})},
        {NodeType::Delay, sig({E1}, {q("Completed")}, {d("Duration", "Float"), d("Real Time", "Bool")}, {})},
        {NodeType::IsValid, sig({}, {}, {target}, {d("Valid", "Bool")})},
        {NodeType::DoOnce, sig({E1}, {q("Then")}, {}, {})},
        {NodeType::FlipFlop, sig({E1}, {q("A"), q("B")}, {}, {d("Is A", "Bool")})},
        {NodeType::MakeStruct, sig({}, {}, {Field}, {s("Struct")})},
        {NodeType::BreakStruct, sig({}, {}, {s("Struct")}, {Field})},
        {NodeType::GetStructField, sig({}, {}, {s("Struct")}, {Field})},
        {NodeType::SetStructField, sig({}, {}, {s("Struct"), Field}, {s("Struct")})},
        {NodeType::EnumValue, sig({}, {}, {}, {e("")})},
        {NodeType::SwitchOnEnum, sig({E1}, {q("p"), q("Default")}, {e("Value")}, {})},
        {NodeType::EnumToInt, sig({}, {}, {e("")}, {d("", "Int")})},
        {NodeType::IntToEnum, sig({}, {}, {d("", "Int")}, {e("")})},
        {NodeType::EnumToString, sig({}, {}, {e("")}, {d("", "String")})},
        {NodeType::Cast,
         sig({E1}, {q("Success"), q("Failure")}, {d("Object", "Object")}, {d("p", "Object")})},
        {NodeType::InputAction, sig({}, {q("Pressed"), q("Released")}, {}, {})},
        {NodeType::MakeVector2, sig({}, {}, {d("X", "Float"), d("Y", "Float")}, {d("", "Vec2")})},
        {NodeType::MakeVector3,
         sig({}, {}, {d("X", "Float"), d("Y", "Float"), d("Z", "Float")}, {d("", "Vec3")})},
        {NodeType::MakeVector4,
         sig({}, {}, {d("X", "Float"), d("Y", "Float"), d("Z", "Float"), d("W", "Float")}, {d("", "Vec4")})},
        {NodeType::BreakVector2, sig({}, {}, {d("", "Vec2")}, {d("X", "Float"), d("Y", "Float")})},
        {NodeType::BreakVector3,
         sig({}, {}, {d("", "Vec3")}, {d("X", "Float"), d("Y", "Float"), d("Z", "Float")})},
        {NodeType::BreakVector4,
         sig({}, {}, {d("", "Vec4")}, {d("X", "Float"), d("Y", "Float"), d("Z", "Float"), d("W", "Float")})},
        {NodeType::MakeSet, sig({}, {}, {}, {tSet("Set")})},
        {NodeType::SetAdd, sig({}, {}, {tSet("Set"), t("Value")}, {tSet("Set")})},
        {NodeType::SetRemove, sig({}, {}, {tSet("Set"), t("Value")}, {tSet("Set")})},
        {NodeType::SetContains, sig({}, {}, {tSet("Set"), t("Value")}, {d("Contains", "Bool")})},
        {NodeType::SetLength, sig({}, {}, {tSet("Set")}, {d("Length", "Int")})},
        {NodeType::SetClear, sig({}, {}, {tSet("Set")}, {tSet("Set")})},
        {NodeType::SetToArray, sig({}, {}, {tSet("Set")}, {tArr("Array")})},
        {NodeType::ForEachSet,
         sig({E1}, {q("Body"), q("Done")}, {tSet("Set")}, {t("Element"), d("Index", "Int")})},
        {NodeType::MakeMap, sig({}, {}, {}, {tMap("Map")})},
        {NodeType::MapSet, sig({}, {}, {tMap("Map"), k("Key"), t("Value")}, {tMap("Map")})},
        {NodeType::MapRemove, sig({}, {}, {tMap("Map"), k("Key")}, {tMap("Map")})},
        {NodeType::MapContains, sig({}, {}, {tMap("Map"), k("Key")}, {d("Contains", "Bool")})},
        {NodeType::MapLength, sig({}, {}, {tMap("Map")}, {d("Length", "Int")})},
        {NodeType::MapClear, sig({}, {}, {tMap("Map")}, {tMap("Map")})},
        {NodeType::MapGet, sig({}, {}, {tMap("Map"), k("Key"), t("Default")}, {t("Value")})},
        {NodeType::MapKeys, sig({}, {}, {tMap("Map")}, {kArr("Keys")})},
        {NodeType::MapValues, sig({}, {}, {tMap("Map")}, {tArr("Values")})},
        {NodeType::ForEachMap,
         sig({E1}, {q("Body"), q("Done")}, {tMap("Map")}, {k("Key"), t("Value"), d("Index", "Int")})},
        {NodeType::SetFromArray, sig({}, {}, {tArr("Array")}, {tSet("Set")})},
        {NodeType::SetUnion, sig({}, {}, {tSet("A"), tSet("B")}, {tSet("Set")})},
        {NodeType::SetIntersect, sig({}, {}, {tSet("A"), tSet("B")}, {tSet("Set")})},
        {NodeType::SetDifference, sig({}, {}, {tSet("A"), tSet("B")}, {tSet("Set")})},
        {NodeType::MakeMapFromArrays, sig({}, {}, {kArr("Keys"), tArr("Values")}, {tMap("Map")})},
        {NodeType::BreakMap, sig({}, {}, {tMap("Map")}, {kArr("Keys"), tArr("Values")})},
        {NodeType::MapFindByValue, sig({}, {}, {tMap("Map"), t("Value")}, {k("Key"), d("Found", "Bool")})},
        {NodeType::MapRemoveByValue, sig({}, {}, {tMap("Map"), t("Value")}, {tMap("Map")})},
        {NodeType::GetPropertyRef, sig({}, {}, {target, d("Element", "String")}, {t("Value")})},
        {NodeType::SetPropertyRef,
         sig({E1}, {E1}, {target, d("Element", "String"), t("Value")}, {t("Value")})},
        {NodeType::Reroute, sig({}, {}, {v("")}, {v("")})},
    };
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kNodeTypeCount));
    for (size_t n = 0; n < std::size(rows); ++n) {
        ASSERT_EQ(static_cast<size_t>(rows[n].type), n) << "table row out of kind order";
        const Node node = fixture(rows[n].type);
        const NodeSig full = signatureOf(node);
        EXPECT_EQ(sigText(full), rows[n].expected) << nodeDisplayName(rows[n].type);
        const NodeSigCounts c = signatureCountsOf(node);
        EXPECT_EQ(c.execIn + c.execOut + c.dataIn + c.dataOut,
                  static_cast<int32_t>(full.execIn.size() + full.execOut.size() + full.dataIn.size() +
                                       full.dataOut.size()));
    }
}

TEST(KestrixCodeNodeSignature, FieldsSwitchPinsOnAndOff)
{
    Node tick;
    tick.type = NodeType::Event;
    tick.s = "Tick";
    tick.hasArg = true;
    EXPECT_EQ(sigText(signatureOf(tick)), sig({}, {E1}, {}, {d("Delta Time", "Float")}));
    tick.s = "Update";
    EXPECT_EQ(sigText(signatureOf(tick)), sig({}, {E1}, {}, {d("Delta Time", "Float")}));
    tick.s = "OnHit";
    tick.propType = PinType::Int;
    EXPECT_EQ(sigText(signatureOf(tick)), sig({}, {E1}, {}, {d("Value", "Int")}));

    Node emit = fixture(NodeType::EmitEvent);
    emit.hasArg = true;
    EXPECT_EQ(sigText(signatureOf(emit)), sig({E1}, {E1}, {t("Arg")}, {}));

    Node call = fixture(NodeType::EngineCall);
    call.hasArg = true;
    EXPECT_EQ(sigText(signatureOf(call)), sig({E1}, {E1}, {P}, {R}));

    Node knot = fixture(NodeType::Reroute);
    knot.hasArg = true;
    EXPECT_EQ(sigText(signatureOf(knot)), sig({E1}, {E1}, {}, {}));

    Node axis;
    axis.type = NodeType::InputAction;
    axis.hasArg = true;
    EXPECT_EQ(sigText(signatureOf(axis)), sig({}, {E1}, {}, {d("Value", "Float")}));
    axis.propType = PinType::Vec2;
    EXPECT_EQ(sigText(signatureOf(axis)), sig({}, {E1}, {}, {d("Value", "Vec2")}));

    Node cast;
    cast.type = NodeType::Cast;
    EXPECT_EQ(signatureOf(cast).dataOut[0].name, std::string("As"));
    cast.params.push_back(FuncParam{});
    EXPECT_EQ(signatureOf(cast).dataOut[0].name, std::string("As"));
    cast.params[0].name = "Player";
    EXPECT_EQ(signatureOf(cast).dataOut[0].name, std::string("Player"));

    Node sw;
    sw.type = NodeType::SwitchOnEnum;
    sw.params = {FuncParam{"Red"}, FuncParam{"Green"}};
    EXPECT_EQ(groupText(signatureOf(sw).execOut), list({q("Red"), q("Green"), q("Default")}));

    Node getArray;
    getArray.type = NodeType::GetVariable;
    getArray.propType = PinType::Int;
    getArray.arr = true;
    EXPECT_EQ(groupText(signatureOf(getArray).dataOut), list({d("Value", "Int[]")}));
    Node getMap = getArray;
    getMap.ctr = ContainerKind::Map;
    getMap.keyType = PinType::Enum;
    getMap.keyTypeName = "Dir";
    EXPECT_EQ(groupText(signatureOf(getMap).dataOut), list({d("Value", "Int{map}/Enum<Dir>")}));

    Node plain; // empty type names give null pointers, not empty strings
    plain.type = NodeType::MakeArray;
    EXPECT_EQ(signatureOf(plain).dataOut[0].typeName, nullptr);

    Node unknown;
    unknown.type = static_cast<NodeType>(200);
    const NodeSigCounts none = signatureCountsOf(unknown);
    EXPECT_EQ(none.execIn + none.execOut + none.dataIn + none.dataOut, 0);
}

TEST(KestrixCodeNodeSignature, DataPinQueryRefusesIndicesOutsideTheGroup)
{
    const Node node = fixture(NodeType::ArrayGet);
    PinDesc out;
    out.name = "untouched";
    EXPECT_FALSE(dataPinDescOf(node, true, -1, out));
    EXPECT_FALSE(dataPinDescOf(node, true, 2, out));
    EXPECT_FALSE(dataPinDescOf(node, false, 1, out));
    EXPECT_STREQ(out.name, "untouched");
    ASSERT_TRUE(dataPinDescOf(node, true, 1, out));
    EXPECT_STREQ(out.name, "Index");
    ASSERT_TRUE(dataPinDescOf(node, false, 0, out));
    EXPECT_STREQ(out.name, "Element");
    EXPECT_STREQ(out.typeName, "T");
}

TEST(KestrixCodeNodeSignature, QueriesOnSeveralThreadsDoNotInterfere)
{
    auto work = [](NodeType type, int32_t expectedIn) {
        const Node node = fixture(type);
        for (int k = 0; k < 2000; ++k)
            if (signatureCountsOf(node).dataIn != expectedIn)
                return false;
        return true;
    };
    bool a = false, b = false;
    std::thread ta([&] { a = work(NodeType::MapSet, 3); });
    std::thread tb([&] { b = work(NodeType::Print, 1); });
    ta.join();
    tb.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(KestrixCodeNodeSignature, InputActionEventsMatchTheExecOutputs)
{
    Node jump;
    jump.type = NodeType::InputAction;
    jump.s = "Jump";
    EXPECT_EQ(inputActionEventNames(jump),
              (std::vector<std::string>{"Input.Jump.Pressed", "Input.Jump.Released"}));
    EXPECT_EQ(inputActionChainFor(jump, "Input.Jump.Released"), 1);
    EXPECT_EQ(inputActionChainFor(jump, "Input.Jump.Pressed"), 0);
    EXPECT_EQ(inputActionChainFor(jump, "Input.Jump.Axis"), -1);

    Node move = jump;
    move.s = "Move";
    move.hasArg = true;
    move.propType = PinType::Vec2;
    EXPECT_EQ(inputActionEventNames(move), std::vector<std::string>{"Input.Move.Axis2D"});
    EXPECT_EQ(inputActionChainFor(move, "Input.Move.Axis2D"), 0);
    move.propType = PinType::Float;
    EXPECT_EQ(inputActionEventNames(move), std::vector<std::string>{"Input.Move.Axis"});

    Node unnamed = jump;
    unnamed.s.clear();
    EXPECT_TRUE(inputActionEventNames(unnamed).empty());
    Node other;
    other.type = NodeType::Event;
    other.s = "Jump";
    EXPECT_EQ(inputActionChainFor(other, "Input.Jump.Pressed"), -1);
}

TEST(KestrixCodeNodeKinds, NamesCategoriesAliasesAndTheRegistry)
{
    EXPECT_STREQ(nodeDisplayName(NodeType::Reroute), "Reroute");
    for (int n : {106, 255}) {
        const auto type = static_cast<NodeType>(n);
        EXPECT_STREQ(nodeDisplayName(type), "?");
        EXPECT_STREQ(nodeCategory(type), "Misc");
        EXPECT_STREQ(nodeSearchAliases(type), "");
        EXPECT_STREQ(nodeTooltip(type), "");
    }
    const std::vector<NodeType>& all = nodeRegistry();
    ASSERT_EQ(all.size(), 106u);
    std::set<std::string> names;
    std::vector<std::string> categories;
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(static_cast<size_t>(all[k]), k);
        EXPECT_TRUE(names.insert(nodeDisplayName(all[k])).second) << nodeDisplayName(all[k]);
        const std::string category = nodeCategory(all[k]);
        if (std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.push_back(category);
        const std::string tip = nodeTooltip(all[k]);
        EXPECT_FALSE(tip.empty()) << k;
        EXPECT_LE(std::count(tip.begin(), tip.end(), '\n'), 7) << k;
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"Events",  "Functions", "Flow",     "Property", "Widget",
                                                    "UI",      "Reference", "Literals", "Math",     "Logic",
                                                    "String",  "Variables", "Debug",    "Engine",   "Array",
                                                    "Structs", "Enums",     "Input",    "Set",      "Map"}));
    EXPECT_STREQ(nodeCategory(NodeType::SetProperty), "Property");
    EXPECT_STREQ(nodeCategory(NodeType::SetAdd), "Set");
    EXPECT_STREQ(nodeDisplayName(NodeType::GetPropertyRef), "Get Property (Ref)");
    EXPECT_STREQ(nodeSearchAliases(NodeType::ArrayAppend), "append push add");
    EXPECT_STREQ(nodeSearchAliases(NodeType::Reroute), "knot bend wire route pass through pin");
    EXPECT_STREQ(nodeSearchAliases(NodeType::Branch), "");
}

TEST(KestrixCodeNodeKinds, QuotedHelpTextsAreExact)
{
    EXPECT_STREQ(nodeTooltip(NodeType::Divide),
                 "A / B (Float). Division by zero is a runtime error: it is\nlogged "
                 "(the console opens) and the result is 0.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::ArrayGet),
        "Outputs the element at Index (0-based). Out-of-range yields the\nelement type's default value.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::CreateObject),
        "Instantiates the chosen KestrixCode class as a live object and outputs\na reference to it (its "
        "Construct event fires).\nLocation and Rotation (euler degrees) place the new object; leave a "
        "pin\nUNWIRED to keep the placement the class was authored with.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::Delay),
        "Pauses the exec chain and resumes from Completed after Duration seconds.\nRetriggering while "
        "already pending is ignored.\nReal Time counts real seconds instead of game seconds: the "
        "wait\nignores Set Time Scale and keeps running while the game is paused.");
    EXPECT_STREQ(nodeTooltip(NodeType::MapSet),
                 "Outputs a COPY of the map with Key set to Value. A key the map "
                 "already\nhas is updated IN PLACE and keeps its position.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::MakeMapFromArrays),
        "Builds a map by pairing Keys and Values BY INDEX. Different lengths: the\nshorter one wins and the "
        "surplus is dropped, rather than inventing values.\nA key listed twice keeps its FIRST position "
        "and takes the LAST value \u2014 the\nsame rule Map Set follows.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::MapFindByValue),
        "Searches the map by VALUE instead of by key: outputs the first key\nholding it, in insertion "
        "order, and Found = false when no pair does.\nStruct values never compare equal, so a map of "
        "structs never finds\nanything \u2014 search on a field you can compare instead.");
    EXPECT_STREQ(
        nodeTooltip(NodeType::Reroute),
        "A knot in a wire: one pin in, the same pin out, nothing in between.\nRoutes a long wire around "
        "other nodes or fans one value out from\none place. Takes the type of whatever is wired into it; "
        "an exec\nreroute passes execution straight through. Costs nothing at run time.");
}
