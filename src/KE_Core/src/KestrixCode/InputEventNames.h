#pragma once
// Event names that input actions fire into KestrixCode graphs.

#include <string>

namespace KE {

inline std::string inputEventPressed(const std::string& action)
{
    return "Input." + action + ".Pressed";
}
inline std::string inputEventReleased(const std::string& action)
{
    return "Input." + action + ".Released";
}
inline std::string inputEventAxis(const std::string& action)
{
    return "Input." + action + ".Axis";
}
inline std::string inputEventAxis2D(const std::string& action)
{
    return "Input." + action + ".Axis2D";
}

} // namespace KE
