#include "KestrixCode/KestrixCode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Project/JsonNumber.h"

namespace KestrixCode {

namespace {

// Truncates toward zero; NaN gives 0 and values beyond int32 the nearest limit.
int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool isNumericSource(PinType t)
{
    return t == PinType::Float || t == PinType::Bool || t == PinType::Int || t == PinType::Enum ||
           t == PinType::Double;
}

// The source as a double, for the numeric targets (Exec..Struct sources give 0).
double numericOf(const Value& v)
{
    switch (v.type) {
    case PinType::Float:
        return v.f;
    case PinType::Bool:
        return v.b ? 1.0 : 0.0;
    case PinType::Int:
    case PinType::Enum:
        return v.i;
    case PinType::Double:
        return v.d;
    default:
        return 0.0;
    }
}

} // namespace

bool scalarValueEquals(const Value& a, const Value& b, PinType t)
{
    switch (t) {
    case PinType::Float:
        return a.f == b.f;
    case PinType::Double:
        return a.d == b.d;
    case PinType::Bool:
        return a.b == b.b;
    case PinType::Int:
    case PinType::Enum:
        return a.i == b.i;
    case PinType::String:
        return a.s == b.s;
    case PinType::Vec2:
        return a.vec2 == b.vec2;
    case PinType::Vec3:
        return a.vec3 == b.vec3;
    case PinType::Vec4:
        return a.vec4 == b.vec4;
    case PinType::Color:
        return a.color == b.color;
    case PinType::Object:
        return a.ref == b.ref;
    case PinType::Transform:
        return a.xform == b.xform;
    default:
        return false;
    }
}

bool valueTypesMatch(const Value& a, const Value& b)
{
    if (a.type != b.type || effectiveContainer(a) != effectiveContainer(b))
        return false;
    if (effectiveContainer(a) == ContainerKind::Map && a.keyType != b.keyType)
        return false;
    if (a.type == PinType::Enum || a.type == PinType::Struct)
        return a.typeName.empty() || b.typeName.empty() || a.typeName == b.typeName;
    return true;
}

bool valuesEqual(const Value& a, const Value& b)
{
    const ContainerKind kind = effectiveContainer(a);
    if (a.type != b.type || kind != effectiveContainer(b))
        return false;
    if (kind != ContainerKind::None) {
        if (a.items.size() != b.items.size())
            return false;
        if (kind == ContainerKind::Map) {
            if (a.keyType != b.keyType || a.keys.size() != b.keys.size())
                return false;
            for (size_t k = 0; k < a.keys.size(); ++k)
                if (!valuesEqual(a.keys[k], b.keys[k]))
                    return false;
        }
        for (size_t k = 0; k < a.items.size(); ++k)
            if (!valuesEqual(a.items[k], b.items[k]))
                return false;
        return true;
    }
    if (a.type == PinType::Enum)
        return a.typeName == b.typeName && scalarValueEquals(a, b, PinType::Enum);
    if (a.type == PinType::Struct) {
        if (a.typeName != b.typeName || a.items.size() != b.items.size())
            return false;
        for (size_t k = 0; k < a.items.size(); ++k)
            if (!valuesEqual(a.items[k], b.items[k]))
                return false;
        return true;
    }
    return scalarValueEquals(a, b, a.type);
}

void dedupeSetItems(Value& v)
{
    std::vector<Value> kept;
    kept.reserve(v.items.size());
    for (Value& item : v.items) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const Value& k) { return scalarValueEquals(k, item, v.type); });
        if (!seen)
            kept.push_back(std::move(item));
    }
    v.items = std::move(kept);
}

void dedupeMapKeys(Value& v)
{
    std::vector<Value> keys;
    std::vector<Value> values;
    const size_t n = std::min(v.keys.size(), v.items.size());
    for (size_t k = 0; k < n; ++k) {
        auto it = std::find_if(keys.begin(), keys.end(), [&](const Value& kept) {
            return scalarValueEquals(kept, v.keys[k], v.keyType);
        });
        if (it != keys.end()) {
            values[static_cast<size_t>(it - keys.begin())] = v.items[k];
        } else {
            keys.push_back(std::move(v.keys[k]));
            values.push_back(std::move(v.items[k]));
        }
    }
    v.keys = std::move(keys);
    v.items = std::move(values);
}

Value coerce(const Value& v, PinType target)
{
    if (v.arr || v.type == target)
        return v;
    Value out;
    out.type = target;
    const PinType from = v.type;
    switch (target) {
    case PinType::Float:
        if (isNumericSource(from))
            out.f = KE::narrowToFloat(numericOf(v));
        break;
    case PinType::Double:
        if (isNumericSource(from))
            out.d = numericOf(v);
        break;
    case PinType::Bool:
        if (from == PinType::Float)
            out.b = v.f != 0.0f;
        else if (from == PinType::Int)
            out.b = v.i != 0;
        else if (from == PinType::Double)
            out.b = v.d != 0.0;
        break;
    case PinType::Int:
        if (isNumericSource(from))
            out.i = truncateToInt32(numericOf(v));
        break;
    case PinType::Enum:
        // A Bool never names an entry: it stays at 0.
        if (isNumericSource(from) && from != PinType::Bool)
            out.i = truncateToInt32(numericOf(v));
        break;
    case PinType::Color:
        if (from == PinType::Vec3)
            out.color = {v.vec3.x, v.vec3.y, v.vec3.z, 1.0f};
        else if (from == PinType::Vec4)
            out.color = v.vec4;
        break;
    case PinType::Vec3:
        if (from == PinType::Vec4)
            out.vec3 = {v.vec4.x, v.vec4.y, v.vec4.z};
        else if (from == PinType::Color)
            out.vec3 = {v.color.r, v.color.g, v.color.b};
        break;
    case PinType::Vec4:
        if (from == PinType::Vec3)
            out.vec4 = {v.vec3.x, v.vec3.y, v.vec3.z, 0.0f};
        else if (from == PinType::Color)
            out.vec4 = v.color;
        break;
    default:
        break; // no conversion to text, structs or the other kinds here
    }
    return out;
}

Value coerce(Value&& v, PinType target)
{
    if (v.arr || v.type == target)
        return std::move(v);
    return coerce(static_cast<const Value&>(v), target);
}

} // namespace KestrixCode
