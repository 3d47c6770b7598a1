#include "Project/JsonWarn.h"

namespace KE {

void warnJsonMember(Log::Cat cat, const char* owner, const std::string& member, const char* problem,
                    const char* consequence)
{
    if (!Log::enabled(cat, LogLevel::Warning))
        return;
    if (member.empty())
        Log::write(cat, LogLevel::Warning, __FILE__, __LINE__, __func__, "%s: the value %s — %s", owner,
                   problem, consequence);
    else
        Log::write(cat, LogLevel::Warning, __FILE__, __LINE__, __func__, "%s: '%s' %s — %s", owner,
                   member.c_str(), problem, consequence);
}

} // namespace KE
