#include "KestrixCode/NodeKinds.h"

namespace KestrixCode {

namespace {

struct KindRow {
    const char* name;
    const char* category;
    const char* aliases;
};

// Indexed by the kind number.
constexpr KindRow kKinds[kNodeTypeCount] = {
    {"Event", "Events", ""},
    {"Function", "Functions", ""},
    {"Branch", "Flow", ""},
    {"Sequence", "Flow", ""},
    {"Call Function", "Functions", ""},
    {"Get Property", "Property", ""},
    {"Set Property", "Property", ""},
    {"Show Self", "Widget", ""},
    {"Hide Self", "Widget", ""},
    {"Create Widget", "UI", ""},
    {"Show Widget", "UI", ""},
    {"Hide Widget", "UI", ""},
    {"Destroy Widget", "UI", ""},
    {"Create Object", "Reference", ""},
    {"Destroy Object", "Reference", ""},
    {"Get (Ref)", "Reference", ""},
    {"Set (Ref)", "Reference", ""},
    {"Float", "Literals", ""},
    {"Bool", "Literals", ""},
    {"Int", "Literals", ""},
    {"String", "Literals", ""},
    {"Vec2", "Literals", ""},
    {"Color", "Literals", ""},
    {"Add", "Math", ""},
    {"Subtract", "Math", ""},
    {"Multiply", "Math", ""},
    {"Divide", "Math", ""},
    {"Greater", "Math", ""},
    {"Less", "Math", ""},
    {"Equals", "Math", ""},
    {"And", "Logic", ""},
    {"Or", "Logic", ""},
    {"Not", "Logic", ""},
    {"Concat", "String", ""},
    {"To String", "String", ""},
    {"Get Variable", "Variables", ""},
    {"Set Variable", "Variables", ""},
    {"Bind Event", "Events", ""},
    {"Emit Event", "Events", ""},
    {"Call Function (Ref)", "Reference", ""},
    {"Get Game Instance", "Reference", ""},
    {"Get Self", "Reference", ""},
    {"Print", "Debug", ""},
    {"Return", "Functions", ""},
    {"Engine Call", "Engine", ""},
    {"Transform", "Literals", ""},
    {"Make Array", "Array", ""},
    {"Array Length", "Array", ""},
    {"Array Get", "Array", ""},
    {"Array Append", "Array", "append push add"},
    {"Array Set", "Array", ""},
    {"Array Insert", "Array", ""},
    {"Array Remove", "Array", ""},
    {"Array Contains", "Array", ""},
    {"Array Index Of", "Array", ""},
    {"For Each", "Array", ""},
    {"Delay", "Flow", ""},
    {"Is Valid", "Reference", ""},
    {"Do Once", "Flow", ""},
    {"Flip Flop", "Flow", ""},
    {"Make Struct", "Structs", ""},
    {"Break Struct", "Structs", ""},
    {"Get Struct Field", "Structs", ""},
    {"Set Struct Field", "Structs", ""},
    {"Enum Value", "Enums", ""},
    {"Switch on Enum", "Enums", ""},
    {"Enum to Int", "Enums", ""},
    {"Int to Enum", "Enums", ""},
    {"Enum to String", "Enums", ""},
    {"Cast", "Reference", ""},
    {"Input Action", "Input", ""},
    {"Make Vector 2", "Math", ""},
    {"Make Vector 3", "Math", ""},
    {"Make Vector 4", "Math", ""},
    {"Break Vector 2", "Math", ""},
    {"Break Vector 3", "Math", ""},
    {"Break Vector 4", "Math", ""},
    {"Make Set", "Set", ""},
    {"Set Add", "Set", "insert put"},
    {"Set Remove", "Set", "delete erase"},
    {"Set Contains", "Set", "has find member"},
    {"Set Length", "Set", ""},
    {"Set Clear", "Set", ""},
    {"Set To Array", "Set", "set to array convert list"},
    {"For Each Set", "Set", ""},
    {"Make Map", "Map", ""},
    {"Map Set", "Map", "add insert put store"},
    {"Map Remove", "Map", "delete erase"},
    {"Map Contains", "Map", "has find key"},
    {"Map Length", "Map", ""},
    {"Map Clear", "Map", ""},
    {"Map Get", "Map", "find lookup read at"},
    {"Map Keys", "Map", "keys to array"},
    {"Map Values", "Map", "values to array"},
    {"For Each Map", "Map", ""},
    {"Set From Array", "Set", "array to set convert dedupe unique distinct"},
    {"Set Union", "Set", "merge combine or plus join"},
    {"Set Intersect", "Set", "common shared and both"},
    {"Set Difference", "Set", "subtract minus without except"},
    {"Make Map From Arrays", "Map", "zip pair build map from arrays"},
    {"Break Map", "Map", "split keys values map to arrays unpack"},
    {"Map Find By Value", "Map", "search reverse lookup key of value"},
    {"Map Remove By Value", "Map", "delete erase purge by value"},
    {"Get Property (Ref)", "Property", ""},
    {"Set Property (Ref)", "Property", ""},
    {"Reroute", "Flow", "knot bend wire route pass through pin"},
};

bool known(NodeType type)
{
    return static_cast<int>(type) < kNodeTypeCount;
}

} // namespace

const char* nodeDisplayName(NodeType type)
{
    return known(type) ? kKinds[static_cast<int>(type)].name : "?";
}

const char* nodeCategory(NodeType type)
{
    return known(type) ? kKinds[static_cast<int>(type)].category : "Misc";
}

const char* nodeSearchAliases(NodeType type)
{
    return known(type) ? kKinds[static_cast<int>(type)].aliases : "";
}

const std::vector<NodeType>& nodeRegistry()
{
    static const std::vector<NodeType> all = [] {
        std::vector<NodeType> kinds;
        kinds.reserve(kNodeTypeCount);
        for (int n = 0; n < kNodeTypeCount; ++n)
            kinds.push_back(static_cast<NodeType>(n));
        return kinds;
    }();
    return all;
}

} // namespace KestrixCode
