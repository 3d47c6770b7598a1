#pragma once
// Reading graph documents whole or not at all: the plumbing shared by the
// material and particle graph readers.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace KE::graph {

// The text as a JSON object; null for malformed text or any other value.
inline nlohmann::json parseObject(const std::string& text)
{
    nlohmann::json j =
        nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    return j.is_object() ? j : nlohmann::json();
}

// Reads the JSON object `text` with `read` into a fresh value and moves it
// into `out` only when that succeeded. Text that is no JSON object, a refusal
// of `read` or a value of the wrong type (the library's type error) leaves
// `out` unchanged.
template <class T, class Read>
bool readDocument(const std::string& text, T& out, Read read)
{
    const nlohmann::json doc = parseObject(text);
    if (doc.is_null())
        return false;
    T value{};
    try {
        if (!read(doc, value))
            return false;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    out = std::move(value);
    return true;
}

// Raises `nextId` past `id`; an id at the top of the range leaves it there
// rather than wrapping around.
inline void raisePast(int32_t& nextId, int32_t id)
{
    if (id >= nextId)
        nextId = id < std::numeric_limits<int32_t>::max() ? id + 1 : id;
}

} // namespace KE::graph
