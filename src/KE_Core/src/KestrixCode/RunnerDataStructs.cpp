// Data evaluation of the struct and enum kinds. Struct definitions come from
// the project's type registry by the node's type name; a node's field entry
// matches a definition field by exact name.

#include <utility>

#include "KestrixCode/Runner.h"
#include "KestrixCode/RunnerInternal.h"
#include "Project/TypeRegistry.h"

namespace KestrixCode {

using detail::typedDefault;

namespace {

// Position of the definition's field named `name`, or -1 (also when the struct is unknown).
int32_t fieldPosition(const std::string& structType, const std::string& name, size_t* fieldCount = nullptr)
{
    KE::StructDef def;
    if (!KE::TypeRegistry::instance().getStruct(structType, def))
        return -1;
    if (fieldCount)
        *fieldCount = def.fields.size();
    for (size_t k = 0; k < def.fields.size(); ++k)
        if (def.fields[k].name == name)
            return static_cast<int32_t>(k);
    return -1;
}

// Field `param` of struct s: by the definition's position of its name, else
// (when byPosition) at `position`, else the default of its type.
Value readField(Value& s, const std::string& structType, const FuncParam& param, size_t position,
                bool byPosition)
{
    const int32_t k = fieldPosition(structType, param.name);
    size_t at = position;
    if (k >= 0)
        at = static_cast<size_t>(k);
    else if (!byPosition)
        return typedDefault(param.type);
    if (at >= s.items.size())
        return typedDefault(param.type);
    return coerce(std::move(s.items[at]), param.type);
}

} // namespace

Value Runner::evalStruct(const Node& node, int32_t output, int32_t depth)
{
    const KE::TypeRegistry& registry = KE::TypeRegistry::instance();
    auto in = [&](int32_t k) { return pull(node, k, depth + 1); };
    switch (node.type) {
    case NodeType::MakeStruct: {
        Value v = registry.makeDefaultValue(node.typeName);
        v.typeName = node.typeName;
        if (v.items.size() < node.params.size())
            v.items.resize(node.params.size());
        for (size_t j = 0; j < node.params.size(); ++j) {
            const int32_t input = static_cast<int32_t>(j);
            if (inputLinked(node, input) || node.pinDefaults.count(input))
                v.items[j] = coerce(in(input), node.params[j].type);
        }
        return v;
    }
    case NodeType::BreakStruct: {
        if (output < 0 || static_cast<size_t>(output) >= node.params.size())
            return Value();
        Value s = in(0);
        return readField(s, node.typeName, node.params[static_cast<size_t>(output)],
                         static_cast<size_t>(output), true);
    }
    case NodeType::GetStructField: {
        if (node.params.empty())
            return Value();
        Value s = in(0);
        return readField(s, node.typeName, node.params[0], 0, false);
    }
    case NodeType::SetStructField: {
        Value s = in(0);
        if (node.params.empty())
            return s;
        if (s.type != PinType::Struct || s.typeName != node.typeName) {
            s = registry.makeDefaultValue(node.typeName);
            s.typeName = node.typeName;
        }
        size_t fieldCount = 0;
        const int32_t k = fieldPosition(node.typeName, node.params[0].name, &fieldCount);
        if (k < 0)
            return s;
        if (s.items.size() < fieldCount)
            s.items.resize(fieldCount);
        s.items[static_cast<size_t>(k)] = coerce(in(1), node.params[0].type);
        return s;
    }
    case NodeType::EnumToInt:
        return Value::ofInt(in(0).i);
    case NodeType::IntToEnum: {
        Value v = typedDefault(PinType::Enum);
        v.typeName = node.typeName;
        v.i = in(0).i;
        return v;
    }
    case NodeType::EnumToString: {
        const int32_t x = in(0).i;
        KE::EnumDef def;
        if (registry.getEnum(node.typeName, def))
            if (const KE::EnumEntry* entry = def.findValue(x))
                return Value::ofString(entry->name);
        return Value::ofString(std::string());
    }
    default:
        return Value();
    }
}

} // namespace KestrixCode
