#include "KestrixCode/NodeKinds.h"

namespace KestrixCode {

namespace {

// Indexed by the kind number; pins are named as the node signatures name them.
constexpr const char* kTooltips[kNodeTypeCount] = {
    // 0
    "Starts an exec chain when the event fires: an engine event (Construct, Tick,\n"
    "OnClicked and the rest) or a custom event of this graph.\n"
    "Tick and Update hand over Delta Time; other events with a payload hand it\n"
    "over as Value.",
    // 1
    "The entry of a function: its body starts here when the function is called.\n"
    "Outputs one pin per parameter. Private functions are callable only from this\n"
    "class; public ones also through Call Function (Ref).",
    // 2
    "Continues on True when Cond is true, otherwise on False.",
    // 3
    "Runs Then 0 to its end, then Then 1.",
    // 4
    "Calls a function of this class with one input per parameter and outputs its\n"
    "results. A function that no longer exists is logged as an error and its\n"
    "results stay at their defaults.",
    // 5
    "Outputs the current Value of a property of this widget or entity.",
    // 6
    "Writes Value into a property of this widget or entity and passes the value\n"
    "written on through its output.",
    // 7
    "Makes this widget visible.",
    // 8
    "Hides this widget. Hiding an already hidden widget does nothing.",
    // 9
    "Creates the chosen widget and outputs it as Widget; it is not shown until\n"
    "Show Widget runs. One input per expose-on-spawn variable of the widget sets\n"
    "its starting value.",
    // 10
    "Shows Widget. An invalid or destroyed Widget is ignored.",
    // 11
    "Hides Widget without destroying it. An invalid Widget is ignored.",
    // 12
    "Destroys Widget. Every reference to it becomes invalid; an invalid Widget is\n"
    "ignored.",
    // 13
    "Instantiates the chosen KestrixCode class as a live object and outputs\n"
    "a reference to it (its Construct event fires).\n"
    "Location and Rotation (euler degrees) place the new object; leave a pin\n"
    "UNWIRED to keep the placement the class was authored with.",
    // 14
    "Destroys Object: its Destruct event fires and every reference to it becomes\n"
    "invalid. Destroying an invalid Object does nothing.",
    // 15
    "Reads Value from a variable of the object Target refers to.\n"
    "Only public variables of the referenced instance are reachable.",
    // 16
    "Writes Value into a variable of the object Target refers to and passes it on.\n"
    "Only public variables of the referenced instance are reachable.",
    // 17
    "A constant number. The value is edited on the node body.",
    // 18
    "A constant true or false. The value is edited on the node body.",
    // 19
    "A constant whole number. The value is edited on the node body.",
    // 20
    "A constant text. The value is edited on the node body.",
    // 21
    "A constant 2D vector. The value is edited on the node body.",
    // 22
    "A constant colour with alpha. The value is edited on the node body.",
    // 23
    "A + B (Float).",
    // 24
    "A - B (Float).",
    // 25
    "A * B (Float).",
    // 26
    "A / B (Float). Division by zero is a runtime error: it is\n"
    "logged (the console opens) and the result is 0.",
    // 27
    "True when A > B.",
    // 28
    "True when A < B.",
    // 29
    "True when A and B differ by less than 0.000001.",
    // 30
    "True when both A and B are true.",
    // 31
    "True when A or B (or both) is true.",
    // 32
    "The opposite of its input: true becomes false and false becomes true.",
    // 33
    "The text A followed by the text B.",
    // 34
    "The number as text, with up to six significant digits.",
    // 35
    "Outputs the current Value of a variable of this graph.",
    // 36
    "Writes Value into a variable of this graph and passes it on through its\n"
    "output.",
    // 37
    "Listens to the events that the object Target emits: from now on they also\n"
    "run this graph's handlers of the same name. An invalid Target is ignored.",
    // 38
    "Fires a custom event on this object and on everything bound to it, with Arg\n"
    "as its payload when the event carries one.",
    // 39
    "Calls a function of the object Target refers to and outputs its results.\n"
    "Only public functions of the referenced instance are reachable; a failed call\n"
    "is logged and its results stay at their defaults.",
    // 40
    "Outputs the project's Game Instance object, which lives for the whole game.",
    // 41
    "Outputs a reference to this object as Self.",
    // 42
    "Writes its text to the log and the console.",
    // 43
    "Ends the function and hands one input per result back to the caller.",
    // 44
    "Calls a function of the engine API. Calls with side effects have exec pins;\n"
    "pure calls are evaluated when their outputs are read.",
    // 45
    "A constant transform: position, rotation (euler degrees) and scale.\n"
    "The value is edited on the node body.",
    // 46
    "Outputs a new, empty Array of the chosen element type.",
    // 47
    "Outputs the number of elements of Array as Length.",
    // 48
    "Outputs the element at Index (0-based). Out-of-range yields the\n"
    "element type's default value.",
    // 49
    "Outputs a copy of Array with Value added at the end.\n"
    "The input array is left unchanged.",
    // 50
    "Outputs a copy of Array with the element at Index replaced by Value.\n"
    "An out-of-range Index logs a warning and leaves the copy unchanged.\n"
    "The input array is unchanged.",
    // 51
    "Outputs a copy of Array with Value inserted before Index. An Index below 0\n"
    "inserts at the front, one at or past the end appends. The input is unchanged.",
    // 52
    "Outputs a copy of Array without the element at Index.\n"
    "An out-of-range Index logs a warning and leaves the copy unchanged.",
    // 53
    "Contains is true when some element of Array equals Value.",
    // 54
    "Outputs the Index of the first element equal to Value, or -1 when there is\n"
    "none.",
    // 55
    "Runs Body once per element of Array, in order, with Element and its Index;\n"
    "then continues on Done. The loop walks a copy taken when it starts.",
    // 56
    "Pauses the exec chain and resumes from Completed after Duration seconds.\n"
    "Retriggering while already pending is ignored.\n"
    "Real Time counts real seconds instead of game seconds: the wait\n"
    "ignores Set Time Scale and keeps running while the game is paused.",
    // 57
    "Valid is true while Target refers to a live object.\n"
    "Use it as the guard before touching an object that may have been destroyed.",
    // 58
    "Passes execution on to Then the first time only; later triggers are ignored.",
    // 59
    "Alternates between A and B on each trigger, starting with A.\n"
    "Is A tells which one ran last.",
    // 60
    "Builds a struct of the chosen type from one input per field.",
    // 61
    "Splits Struct into one output per field.",
    // 62
    "Outputs one field of Struct.",
    // 63
    "Outputs a copy of Struct with one field replaced. The input is unchanged.",
    // 64
    "A constant entry of the chosen enum. The entry is picked on the node body.",
    // 65
    "Continues on the output named after the entry that Value holds.\n"
    "Unmatched values take Default.",
    // 66
    "The integer value of the enum entry.",
    // 67
    "The enum entry whose value is the integer.",
    // 68
    "The name of the enum entry. No matching entry gives an empty name.",
    // 69
    "Continues on Success when Object is an instance of the chosen class (or of\n"
    "a class derived from it), otherwise on Failure.\n"
    "Its output is valid only on the Success branch.",
    // 70
    "Fires when the chosen input action does: a button action on Pressed and\n"
    "Released; an axis action once a frame with its Value (a 2D axis with both\n"
    "components). A mouse axis value is a displacement, not a rate.",
    // 71
    "Builds a 2D vector from X and Y.",
    // 72
    "Builds a 3D vector from X, Y and Z.",
    // 73
    "Builds a 4D vector from X, Y, Z and W.",
    // 74
    "Splits a 2D vector into X and Y.",
    // 75
    "Splits a 3D vector into X, Y and Z.",
    // 76
    "Splits a 4D vector into X, Y, Z and W.",
    // 77
    "Outputs a new, empty Set of the chosen element type. Sets keep the order in\n"
    "which elements were first added.",
    // 78
    "Outputs a copy of Set with Value added at the end unless it is already in\n"
    "it. The input set is unchanged.",
    // 79
    "Outputs a copy of Set without Value. A Value that is not in the set leaves\n"
    "the copy unchanged; the input set is unchanged.",
    // 80
    "Contains is true when Value is in Set.",
    // 81
    "Outputs the number of elements of Set as Length.",
    // 82
    "Outputs an empty Set of the same type. The input set is unchanged.",
    // 83
    "Outputs the elements of Set as an Array, in the order they were first added.",
    // 84
    "Runs Body once per element of Set, in the order elements were first added,\n"
    "with Element and its Index; then continues on Done.",
    // 85
    "Outputs a new, empty Map of the chosen key and value types. Map keys are\n"
    "Int, String, Enum or Object values; maps keep the order in which keys were\n"
    "first added.",
    // 86
    "Outputs a COPY of the map with Key set to Value. A key the map already\n"
    "has is updated IN PLACE and keeps its position.",
    // 87
    "Outputs a copy of Map without Key. A missing Key leaves the copy unchanged;\n"
    "the input map is unchanged.",
    // 88
    "Contains is true when Map has Key.",
    // 89
    "Outputs the number of pairs of Map as Length.",
    // 90
    "Outputs an empty Map of the same types. The input map is unchanged.",
    // 91
    "Outputs the Value stored under Key, or Default when Map has no such key.",
    // 92
    "Outputs the keys of Map as an array, in the order they were first added.",
    // 93
    "Outputs the values of Map as an array, in the order of their keys.",
    // 94
    "Runs Body once per pair of Map, in the order keys were first added, with\n"
    "Key, Value and Index; then continues on Done.",
    // 95
    "Outputs a Set of the elements of Array; repeated elements are kept once, at\n"
    "their first position.",
    // 96
    "Outputs the elements of A in A's order, then the elements of B that A does\n"
    "not hold, in B's order.",
    // 97
    "Outputs the elements of A that B also holds, in A's order.",
    // 98
    "Outputs the elements of A that B does not hold, in A's order.",
    // 99
    "Builds a map by pairing Keys and Values BY INDEX. Different lengths: the\n"
    "shorter one wins and the surplus is dropped, rather than inventing values.\n"
    "A key listed twice keeps its FIRST position and takes the LAST value — the\n"
    "same rule Map Set follows.",
    // 100
    "Splits Map into its Keys and its Values, two arrays paired by index in the\n"
    "order keys were first added.",
    // 101
    "Searches the map by VALUE instead of by key: outputs the first key\n"
    "holding it, in insertion order, and Found = false when no pair does.\n"
    "Struct values never compare equal, so a map of structs never finds\n"
    "anything — search on a field you can compare instead.",
    // 102
    "Outputs a copy of Map without every pair whose value equals Value.\n"
    "Struct values never compare equal, so nothing is removed from a map of\n"
    "structs. The input map is unchanged.",
    // 103
    "Reads the Value of a property of the element named Element in the widget\n"
    "that Target refers to.",
    // 104
    "Writes Value into a property of the element named Element in the widget that\n"
    "Target refers to, and passes it on.",
    // 105
    "A knot in a wire: one pin in, the same pin out, nothing in between.\n"
    "Routes a long wire around other nodes or fans one value out from\n"
    "one place. Takes the type of whatever is wired into it; an exec\n"
    "reroute passes execution straight through. Costs nothing at run time.",
};

} // namespace

const char* nodeTooltip(NodeType type)
{
    const auto n = static_cast<int>(type);
    return n < kNodeTypeCount ? kTooltips[n] : "";
}

} // namespace KestrixCode
