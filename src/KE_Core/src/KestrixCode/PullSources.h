#pragma once
// Where a variable's Pull on Construct may read its value from.

#include <string>

namespace KestrixCode {

// "GameInstance", "Creator" and "Ref"; anything else (saved by a newer engine) is unknown.
inline bool isKnownPullSource(const std::string& source)
{
    return source == "GameInstance" || source == "Creator" || source == "Ref";
}

// How a source reads in the editor and in messages: "Game Instance",
// "Creator", "Reference 'name'" (or "Reference"), "(none)", or an unknown
// source between single quotes.
std::string pullSourceLabel(const std::string& source, const std::string& refVariable);

} // namespace KestrixCode
