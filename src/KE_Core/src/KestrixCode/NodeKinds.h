#pragma once
// The fixed kinds of KestrixCode graph nodes. The numbers are stored in graphs
// and switched on by the interpreter, so they never change; documents name a
// kind by its display name.

#include <cstdint>
#include <vector>

namespace KestrixCode {

enum class NodeType : uint8_t {
    Event = 0,
    Function = 1,
    Branch = 2,
    Sequence = 3,
    CallFunction = 4,
    GetProperty = 5,
    SetProperty = 6,
    ShowSelf = 7,
    HideSelf = 8,
    CreateWidget = 9,
    ShowWidget = 10,
    HideWidget = 11,
    DestroyWidget = 12,
    CreateObject = 13,
    DestroyObject = 14,
    GetRef = 15,
    SetRef = 16,
    FloatLiteral = 17,
    BoolLiteral = 18,
    IntLiteral = 19,
    StringLiteral = 20,
    Vec2Literal = 21,
    ColorLiteral = 22,
    Add = 23,
    Subtract = 24,
    Multiply = 25,
    Divide = 26,
    Greater = 27,
    Less = 28,
    Equals = 29,
    And = 30,
    Or = 31,
    Not = 32,
    Concat = 33,
    ToString = 34,
    GetVariable = 35,
    SetVariable = 36,
    BindEvent = 37,
    EmitEvent = 38,
    CallFunctionRef = 39,
    GetGameInstance = 40,
    GetSelf = 41,
    Print = 42,
    Return = 43,
    EngineCall = 44,
    TransformLiteral = 45,
    MakeArray = 46,
    ArrayLength = 47,
    ArrayGet = 48,
    ArrayAppend = 49,
    ArraySet = 50,
    ArrayInsert = 51,
    ArrayRemove = 52,
    ArrayContains = 53,
    ArrayIndexOf = 54,
    ForEach = 55,
    Delay = 56,
    IsValid = 57,
    DoOnce = 58,
    FlipFlop = 59,
    MakeStruct = 60,
    BreakStruct = 61,
    GetStructField = 62,
    SetStructField = 63,
    EnumValue = 64,
    SwitchOnEnum = 65,
    EnumToInt = 66,
    IntToEnum = 67,
    EnumToString = 68,
    Cast = 69,
    InputAction = 70,
    MakeVector2 = 71,
    MakeVector3 = 72,
    MakeVector4 = 73,
    BreakVector2 = 74,
    BreakVector3 = 75,
    BreakVector4 = 76,
    MakeSet = 77,
    SetAdd = 78,
    SetRemove = 79,
    SetContains = 80,
    SetLength = 81,
    SetClear = 82,
    SetToArray = 83,
    ForEachSet = 84,
    MakeMap = 85,
    MapSet = 86,
    MapRemove = 87,
    MapContains = 88,
    MapLength = 89,
    MapClear = 90,
    MapGet = 91,
    MapKeys = 92,
    MapValues = 93,
    ForEachMap = 94,
    SetFromArray = 95,
    SetUnion = 96,
    SetIntersect = 97,
    SetDifference = 98,
    MakeMapFromArrays = 99,
    BreakMap = 100,
    MapFindByValue = 101,
    MapRemoveByValue = 102,
    GetPropertyRef = 103,
    SetPropertyRef = 104,
    Reroute = 105,
};

inline constexpr int kNodeTypeCount = 106;

// Display name of a kind ("?" above the last kind); documents use it.
const char* nodeDisplayName(NodeType type);
// Palette category ("Misc" above the last kind).
const char* nodeCategory(NodeType type);
// Extra search words, space separated (empty for most kinds).
const char* nodeSearchAliases(NodeType type);
// Help text for the tooltip and the node documentation; empty above the last kind.
const char* nodeTooltip(NodeType type);
// Every kind, 0 to 105 in ascending order.
const std::vector<NodeType>& nodeRegistry();

} // namespace KestrixCode
