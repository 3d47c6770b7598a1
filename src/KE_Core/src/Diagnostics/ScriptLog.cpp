#include "Diagnostics/ScriptLog.h"

namespace KE {

namespace {

std::string& tag()
{
    static std::string prefix;
    return prefix;
}

} // namespace

void setScriptLogTag(const std::string& prefix)
{
    tag() = prefix;
}

const std::string& scriptLogTag()
{
    return tag();
}

std::string scriptLogLine(const std::string& line)
{
    const std::string& prefix = tag();
    return prefix.empty() ? line : prefix + line;
}

} // namespace KE
