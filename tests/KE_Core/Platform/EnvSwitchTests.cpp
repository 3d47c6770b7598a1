#include "Platform/EnvSwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvSwitch, LeadingIntegerDecides)
{
    struct Case {
        const char* value;
        bool unsetOrEmptyIsOn;
        bool on;
    };
    const Case cases[] = {
        {nullptr, false, false},
        {nullptr, true, true},
        {"", false, false},
        {"", true, true},
        {"1", false, true},
        {"0", true, false},
        {"  -3", false, true},
        {"+0007x", false, true},
        {"000", true, false},
        {"yes", true, false},   // no digits: the integer is 0
        {" - 1", false, false}, // a blank after the sign ends the number
        {"99999999999999999999999", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KE::envSwitchOn(c.value, c.unsetOrEmptyIsOn), c.on)
            << (c.value ? c.value : "(unset)") << " default " << c.unsetOrEmptyIsOn;
}

} // namespace
