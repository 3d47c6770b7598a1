#include "Platform/EnvSwitch.h"

namespace KE {

bool envSwitchOn(const char* value, bool unsetOrEmptyIsOn)
{
    if (!value || !*value)
        return unsetOrEmptyIsOn;
    const char* p = value;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Any non-zero digit makes the integer non-zero; no need to build it (and overflow).
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}

} // namespace KE
