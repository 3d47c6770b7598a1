#pragma once
// The one warning line for a JSON member that was present but could not be
// used, so a value that silently fell back to its default is still noticed.

#include "Diagnostics/Log.h"

#include <string>

namespace KE {

// Writes "<owner>: '<member>' <problem> — <consequence>" at WARNING; an empty
// member means the whole value ("<owner>: the value <problem> — ...").
void warnJsonMember(Log::Cat cat, const char* owner, const std::string& member, const char* problem,
                    const char* consequence);

} // namespace KE
