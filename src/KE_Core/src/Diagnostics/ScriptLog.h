#pragma once
// The script log prefix: one process-wide text put in front of every line that
// a script prints (Lua and Python log calls, KestrixCode Print nodes), so that
// the console can tell script output apart. Set and read on the main thread.

#include <string>

namespace KE {

// Replaces the prefix; it carries its own separator, e.g. a trailing blank.
void setScriptLogTag(const std::string& prefix);
const std::string& scriptLogTag();
// The prefix followed directly by the line; the line unchanged when the prefix is empty.
std::string scriptLogLine(const std::string& line);

} // namespace KE
