#pragma once
// The initial value of a graph variable, as the interpreter, the runtime's
// reseeding and the editor tools see it.

#include "KestrixCode/Graph.h"
#include "KestrixCode/KestrixCode.h"

namespace KestrixCode {

Value variableDefaultValue(const Variable& var);

} // namespace KestrixCode
