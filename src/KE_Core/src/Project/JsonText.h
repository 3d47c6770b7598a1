#pragma once
// Writing JSON that always reads back: a number without a JSON form and a
// string that is not valid UTF-8 are replaced instead of refused, so one bad
// value never costs the whole document.

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

namespace KE {

// A non-finite number is written as 0 (JSON has no NaN or infinity, and the
// library would write null, which a number reader refuses).
inline nlohmann::json finiteJsonNumber(double value)
{
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(0.0);
}

// The text of `j`, compact for an indent of -1; invalid UTF-8 in its strings
// is replaced by U+FFFD instead of throwing.
inline std::string jsonText(const nlohmann::json& j, int indent = -1)
{
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace KE
