#pragma once
// Where a variable's Pull on Construct may read its value from.

#include <string>

namespace KestrixCode {

// "GameInstance", "Creator" and "Ref"; anything else (saved by a newer engine) is unknown.
inline bool isKnownPullSource(const std::string& source)
{
    return source == "GameInstance" || source == "Creator" || source == "Ref";
}

} // namespace KestrixCode
