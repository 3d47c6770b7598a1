#pragma once
// The JSON documents of input action assets and input mapping contexts, the
// name tables of axis sources and mouse buttons, the names shown to players,
// and the loading of a mapping context into an InputMapping.
//
// An input action document is {"runWhilePaused":bool,"valueType":text}; the
// action's name is the stem of its asset path. A mapping context document is
// {"entries":[{"action":..., "keys":[...], "gamepadButtons":[...],
// "mouseButtons":[...], "axes":[...], "axesX":[...], "axesY":[...]}]}.

#include "Application/InputMapping.h"
#include "KestrixCode/InputEventNames.h" // inputEventPressed/Released/Axis/Axis2D

#include <cstddef>
#include <cstdint>
#include <string>

namespace KE {

enum class MappingMerge : uint32_t {
    Merge = 0,   // add to the bindings already there, skipping duplicates
    Replace = 1, // replace the action's or axis's bindings
};

// The value type is exactly "Axis" / exactly "Axis2D"; anything else is a button.
bool inputActionIsAxis(const std::string& actionJson);
bool inputActionIsAxis2D(const std::string& actionJson);
// False unless the document is an object whose runWhilePaused is the boolean true.
bool inputActionRunsWhilePaused(const std::string& actionJson);
// Compact, keys in byte order; an empty value type writes "Button".
std::string makeInputActionJson(const std::string& valueType, bool runWhilePaused);
// The file name without its last extension.
std::string inputActionNameFromPath(const std::string& assetPath);

// "Key" for any value outside 1..9; 0 (Key) for any name not in the table.
const char* axisSourceName(AxisSource source);
AxisSource axisSourceFromName(const std::string& name);
// "left", "right", "middle", "x1", "x2" by MouseFrame bit; empty text / -1 otherwise.
std::string mouseButtonName(int32_t bit);
int32_t mouseButtonFromName(const std::string& name);

// What players see: "A (South)", "Left Mouse Button" ...; "?" when nothing fits.
std::string gamepadButtonDisplayName(int32_t button);
std::string mouseButtonDisplayName(int32_t bit);

// Loads a mapping context document into `mapping` and returns the number of
// binding groups applied (a button list, a 1D axis or a 2D axis of one entry
// each count one). A document that does not parse or has no "entries" array
// is refused with an ERROR line: result 0, mapping untouched.
size_t applyInputMappingContext(InputMapping& mapping, const std::string& contextJson, MappingMerge merge);

} // namespace KE
