// Data evaluation of arrays, sets and maps. Values are immutable: the changing
// kinds return modified copies of their input. Elements compare under the
// node's value type (map keys under its key type).

#include <algorithm>
#include <string>
#include <utility>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"

namespace KestrixCode {

using detail::kcEnabled;
using detail::typedDefault;

namespace {

bool containsEqual(const std::vector<Value>& list, const Value& v, PinType type)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const Value& e) { return scalarValueEquals(e, v, type); });
}

// Position of the first element equal to v, or -1.
int32_t firstEqual(const std::vector<Value>& list, const Value& v, PinType type)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (scalarValueEquals(list[i], v, type))
            return static_cast<int32_t>(i);
    return -1;
}

void warnIndex(const char* kind, int32_t index, size_t count, const char* tail)
{
    if (kcEnabled(KE::LogLevel::Warning))
        KC_WRITE(KE::LogLevel::Warning, std::string("KestrixCode: ") + kind + " index " +
                                            std::to_string(index) + " out of range (size " +
                                            std::to_string(count) + ")" + tail);
}

// The value as a container result of the node: arr set, the node's value type,
// and, unless kind is None (arrays keep their own), the container kind.
Value asContainer(Value v, const Node& node, ContainerKind kind)
{
    v.arr = true;
    if (kind != ContainerKind::None)
        v.ctr = kind;
    v.type = node.propType;
    if (kind == ContainerKind::Map) {
        v.keyType = node.keyType;
        v.keyTypeName = node.keyTypeName;
    }
    return v;
}

// An empty container of the node's shape, typed by the node's type name.
Value emptyContainer(const Node& node, ContainerKind kind)
{
    Value v = asContainer(Value(), node, kind);
    v.typeName = node.typeName;
    return v;
}

Value listOf(std::vector<Value> items, PinType type, const std::string& typeName)
{
    Value v = typedDefault(type);
    v.arr = true;
    v.ctr = ContainerKind::Array;
    v.typeName = typeName;
    v.items = std::move(items);
    return v;
}

} // namespace

Value Runner::evalArray(const Node& node, int32_t /*output*/, int32_t depth)
{
    const PinType type = node.propType;
    if (node.type == NodeType::MakeArray) {
        Value v = typedDefault(type);
        v.arr = true;
        return v;
    }
    auto in = [&](int32_t k) { return pull(node, k, depth + 1); };
    Value a = in(0);
    const size_t count = a.items.size();
    switch (node.type) {
    case NodeType::ArrayLength:
        return Value::ofInt(static_cast<int32_t>(count));
    case NodeType::ArrayGet: {
        const int32_t index = in(1).i;
        if (index >= 0 && static_cast<size_t>(index) < count)
            return std::move(a.items[static_cast<size_t>(index)]);
        warnIndex("Array Get", index, count, "");
        return typedDefault(type);
    }
    case NodeType::ArrayAppend: {
        Value result = asContainer(std::move(a), node, ContainerKind::None);
        result.items.push_back(coerce(in(1), type));
        return result;
    }
    case NodeType::ArraySet: {
        Value result = asContainer(std::move(a), node, ContainerKind::None);
        const int32_t index = in(1).i;
        if (index >= 0 && static_cast<size_t>(index) < count)
            result.items[static_cast<size_t>(index)] = coerce(in(2), type);
        else
            warnIndex("Array Set", index, count, " — array left unchanged");
        return result;
    }
    case NodeType::ArrayInsert: {
        Value result = asContainer(std::move(a), node, ContainerKind::None);
        const int32_t index = in(1).i;
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), count);
        result.items.insert(result.items.begin() + static_cast<std::ptrdiff_t>(at), coerce(in(2), type));
        return result;
    }
    case NodeType::ArrayRemove: {
        Value result = asContainer(std::move(a), node, ContainerKind::None);
        const int32_t index = in(1).i;
        if (index >= 0 && static_cast<size_t>(index) < count)
            result.items.erase(result.items.begin() + index);
        else
            warnIndex("Array Remove", index, count, " — array left unchanged");
        return result;
    }
    case NodeType::ArrayContains:
        return Value::ofBool(containsEqual(a.items, coerce(in(1), type), type));
    case NodeType::ArrayIndexOf:
        return Value::ofInt(firstEqual(a.items, coerce(in(1), type), type));
    default:
        return Value();
    }
}

Value Runner::evalSet(const Node& node, int32_t /*output*/, int32_t depth)
{
    const PinType type = node.propType;
    if (node.type == NodeType::MakeSet || node.type == NodeType::SetClear)
        return emptyContainer(node, ContainerKind::Set);
    auto in = [&](int32_t k) { return pull(node, k, depth + 1); };
    Value s = in(0);
    switch (node.type) {
    case NodeType::SetAdd: {
        Value result = asContainer(std::move(s), node, ContainerKind::Set);
        Value v = coerce(in(1), type);
        if (!containsEqual(result.items, v, type))
            result.items.push_back(std::move(v));
        return result;
    }
    case NodeType::SetRemove: {
        Value result = asContainer(std::move(s), node, ContainerKind::Set);
        const int32_t at = firstEqual(result.items, coerce(in(1), type), type);
        if (at >= 0)
            result.items.erase(result.items.begin() + at);
        return result;
    }
    case NodeType::SetContains:
        return Value::ofBool(containsEqual(s.items, coerce(in(1), type), type));
    case NodeType::SetLength:
        return Value::ofInt(static_cast<int32_t>(s.items.size()));
    case NodeType::SetToArray: {
        Value result = asContainer(std::move(s), node, ContainerKind::Array);
        result.keys.clear();
        return result;
    }
    case NodeType::SetFromArray: {
        Value result = asContainer(std::move(s), node, ContainerKind::Set);
        result.typeName = node.typeName;
        result.keys.clear();
        dedupeSetItems(result);
        return result;
    }
    case NodeType::SetUnion:
    case NodeType::SetIntersect:
    case NodeType::SetDifference: {
        const Value b = in(1);
        Value result = emptyContainer(node, ContainerKind::Set);
        for (Value& e : s.items) {
            if (containsEqual(result.items, e, type))
                continue;
            const bool inB = node.type != NodeType::SetUnion && containsEqual(b.items, e, type);
            if (node.type == NodeType::SetUnion || (node.type == NodeType::SetIntersect) == inB)
                result.items.push_back(std::move(e));
        }
        if (node.type == NodeType::SetUnion)
            for (const Value& e : b.items)
                if (!containsEqual(result.items, e, type))
                    result.items.push_back(e);
        return result;
    }
    default:
        return Value();
    }
}

Value Runner::evalMap(const Node& node, int32_t output, int32_t depth)
{
    const PinType type = node.propType;
    const PinType keyType = node.keyType;
    if (node.type == NodeType::MakeMap || node.type == NodeType::MapClear)
        return emptyContainer(node, ContainerKind::Map);
    auto in = [&](int32_t k) { return pull(node, k, depth + 1); };
    Value m = in(0);
    // Only key positions that have a value count; a damaged map may hold more keys.
    const size_t paired = std::min(m.keys.size(), m.items.size());
    switch (node.type) {
    case NodeType::MapSet: {
        Value result = asContainer(std::move(m), node, ContainerKind::Map);
        result.keys.resize(paired);
        result.items.resize(paired);
        Value key = coerce(in(1), keyType);
        Value value = coerce(in(2), type);
        const int32_t at = firstEqual(result.keys, key, keyType);
        if (at >= 0) {
            result.items[static_cast<size_t>(at)] = std::move(value);
        } else {
            result.keys.push_back(std::move(key));
            result.items.push_back(std::move(value));
        }
        return result;
    }
    case NodeType::MapRemove: {
        Value result = asContainer(std::move(m), node, ContainerKind::Map);
        const int32_t at = firstEqual(result.keys, coerce(in(1), keyType), keyType);
        if (at >= 0) {
            result.keys.erase(result.keys.begin() + at);
            if (static_cast<size_t>(at) < result.items.size())
                result.items.erase(result.items.begin() + at);
        }
        return result;
    }
    case NodeType::MapContains:
        return Value::ofBool(containsEqual(m.keys, coerce(in(1), keyType), keyType));
    case NodeType::MapLength:
        return Value::ofInt(static_cast<int32_t>(m.items.size()));
    case NodeType::MapGet: {
        const int32_t at = firstEqual(m.keys, coerce(in(1), keyType), keyType);
        if (at >= 0 && static_cast<size_t>(at) < m.items.size())
            return std::move(m.items[static_cast<size_t>(at)]);
        return coerce(in(2), type);
    }
    case NodeType::MapKeys:
        return listOf(std::move(m.keys), keyType, node.keyTypeName);
    case NodeType::MapValues:
        return listOf(std::move(m.items), type, node.typeName);
    case NodeType::BreakMap:
        if (output == 1)
            return listOf(std::move(m.items), type, node.typeName);
        return listOf(std::move(m.keys), keyType, node.keyTypeName);
    case NodeType::MakeMapFromArrays: {
        Value values = in(1);
        const size_t n = std::min(m.items.size(), values.items.size());
        Value result = emptyContainer(node, ContainerKind::Map);
        result.keys.assign(std::make_move_iterator(m.items.begin()),
                           std::make_move_iterator(m.items.begin() + static_cast<std::ptrdiff_t>(n)));
        result.items.assign(std::make_move_iterator(values.items.begin()),
                            std::make_move_iterator(values.items.begin() + static_cast<std::ptrdiff_t>(n)));
        dedupeMapKeys(result);
        return result;
    }
    case NodeType::MapFindByValue: {
        const Value v = coerce(in(1), type);
        for (size_t i = 0; i < paired; ++i) {
            if (scalarValueEquals(m.items[i], v, type))
                return output == 1 ? Value::ofBool(true) : std::move(m.keys[i]);
        }
        return output == 1 ? Value::ofBool(false) : typedDefault(keyType);
    }
    case NodeType::MapRemoveByValue: {
        const Value v = coerce(in(1), type);
        Value result = emptyContainer(node, ContainerKind::Map);
        for (size_t i = 0; i < paired; ++i) {
            if (scalarValueEquals(m.items[i], v, type))
                continue;
            result.keys.push_back(std::move(m.keys[i]));
            result.items.push_back(std::move(m.items[i]));
        }
        return result;
    }
    default:
        return Value();
    }
}

} // namespace KestrixCode
