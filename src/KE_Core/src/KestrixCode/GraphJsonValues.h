#pragma once
// Shared pieces of the graph JSON writer and reader: the float arrays, the
// scalar encoding of Values per pin type, and the strict member reader that
// marks a document damaged instead of throwing.

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "KestrixCode/KestrixCode.h"
#include "Project/JsonText.h"

namespace KestrixCode::jsonio {

using json = nlohmann::json;

template <typename Seq>
json floatArray(const Seq& values)
{
    json a = json::array();
    for (float f : values)
        a.push_back(KE::finiteJsonNumber(f));
    return a;
}

json scalarValueToJson(const Value& v, PinType type);
// {"t": tag, "v": scalar} of a pin default or struct default.
json taggedValue(const Value& v);

// Reads members with their defaults. A member that is present with the wrong
// JSON type (a string where a number belongs, an element of "pos" that is not
// a number, ...) clears `ok`: the caller then refuses the whole document.
// Missing members simply take their defaults.
class Reader {
public:
    bool ok = true;

    const json* member(const json& obj, const char* key) const;
    int32_t int32Of(const json& v);
    float floatOf(const json& v);
    int32_t intOr(const json& obj, const char* key, int32_t def);
    // 8-bit fields keep the low eight bits of the integer read.
    uint8_t byteOr(const json& obj, const char* key, uint8_t def);
    PinType pinOr(const json& obj, const char* key, PinType def);
    bool boolOr(const json& obj, const char* key, bool def);
    std::string stringOr(const json& obj, const char* key);
    // The member when it is an array (null when missing); another type is damage.
    const json* arrayOr(const json& obj, const char* key);
    const json* objectOr(const json& obj, const char* key);
    // Fills `out` from an array of at least N numbers; a shorter array is
    // ignored, a non-number among the first N is damage.
    template <size_t N>
    void floats(const json* v, std::array<float, N>& out)
    {
        if (!v)
            return;
        if (!v->is_array()) {
            ok = false;
            return;
        }
        if (v->size() < N)
            return;
        std::array<float, N> read{};
        for (size_t k = 0; k < N; ++k) {
            if (!(*v)[k].is_number()) {
                ok = false;
                return;
            }
            read[k] = floatOf((*v)[k]);
        }
        out = read;
    }

    Value scalarValue(const json& j, PinType type);
    Value taggedValue(const json& obj);

private:
    template <size_t N>
    bool vector(const json& j, std::array<float, N>& out);
};

} // namespace KestrixCode::jsonio
