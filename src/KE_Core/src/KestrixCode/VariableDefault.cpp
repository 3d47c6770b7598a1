#include "KestrixCode/VariableDefault.h"

#include "Project/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace KestrixCode {

namespace {

Value element(const Value& stored, PinType type)
{
    Value v = stored;
    v.arr = false;
    v.ctr = ContainerKind::None;
    v.type = type;
    return v;
}

Value containerDefault(const Variable& var)
{
    Value v;
    v.type = var.type;
    v.arr = true;
    v.ctr = (var.ctr == ContainerKind::Set || var.ctr == ContainerKind::Map) ? var.ctr : ContainerKind::Array;
    for (const Value& item : var.items)
        v.items.push_back(element(item, var.type));
    if (v.ctr == ContainerKind::Set) {
        dedupeSetItems(v);
    } else if (v.ctr == ContainerKind::Map) {
        v.keyType = var.keyType;
        v.keyTypeName = var.keyTypeName;
        for (const Value& key : var.keys)
            v.keys.push_back(element(key, var.keyType));
        const size_t n = std::min(v.keys.size(), v.items.size());
        v.keys.resize(n);
        v.items.resize(n);
        dedupeMapKeys(v);
    }
    return v;
}

// Truncates toward zero, saturating out-of-range values; NaN gives 0.
int32_t truncateToInt32(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

// The value of the entry the variable names (current or former name); the
// first entry's when none matches; 0 for an enum the registry does not know.
int32_t enumDefault(const Variable& var)
{
    KE::EnumDef def;
    if (!KE::TypeRegistry::instance().getEnum(var.typeName, def))
        return 0;
    if (const KE::EnumEntry* entry = def.findEntry(var.s))
        return entry->value;
    return def.entries.empty() ? 0 : def.entries.front().value;
}

// The struct's default value with the variable's per-field overrides applied.
Value structDefault(const Variable& var)
{
    const KE::TypeRegistry& registry = KE::TypeRegistry::instance();
    Value v = registry.makeDefaultValue(var.typeName);
    v.type = PinType::Struct;
    v.typeName = var.typeName;
    KE::StructDef def;
    if (var.structDefaults.empty() || !registry.getStruct(var.typeName, def))
        return v;
    const size_t n = std::min(def.fields.size(), v.items.size());
    for (size_t k = 0; k < n; ++k) {
        const KE::StructField& field = def.fields[k];
        const std::string key =
            def.storedKey(field, [&](const std::string& name) { return var.structDefaults.count(name) > 0; });
        if (key.empty())
            continue;
        Value stored = var.structDefaults.at(key);
        stored.type = field.type;
        if (field.type == PinType::Enum) {
            stored.typeName = field.typeName;
            KE::EnumDef enumDef;
            if (registry.getEnum(field.typeName, enumDef)) {
                const KE::EnumEntry* entry = enumDef.findEntry(stored.s);
                if (!entry)
                    continue; // an entry that no longer exists keeps the field's default
                stored.i = entry->value;
            }
        }
        v.items[k] = std::move(stored);
    }
    return v;
}

} // namespace

Value variableDefaultValue(const Variable& var)
{
    if (var.arr)
        return containerDefault(var);
    Value v;
    v.type = var.type;
    switch (var.type) {
    case PinType::Bool:
        v.b = var.f[0] != 0.0f;
        break;
    case PinType::Int:
        v.i = truncateToInt32(var.f[0]);
        break;
    case PinType::Double:
        v.d = var.f[0];
        break;
    case PinType::String:
        v.s = var.s;
        break;
    case PinType::Vec2:
        v.vec2 = {var.f[0], var.f[1]};
        break;
    case PinType::Vec3:
        v.vec3 = {var.f[0], var.f[1], var.f[2]};
        break;
    case PinType::Vec4:
        v.vec4 = {var.f[0], var.f[1], var.f[2], var.f[3]};
        break;
    case PinType::Color:
        v.color = {var.f[0], var.f[1], var.f[2], var.f[3]};
        break;
    case PinType::Object:
        break;
    case PinType::Transform:
        v.xform = var.xform;
        break;
    case PinType::Enum:
        v.typeName = var.typeName;
        v.i = enumDefault(var);
        break;
    case PinType::Struct:
        return structDefault(var);
    default:
        v.type = PinType::Float;
        v.f = var.f[0];
        break;
    }
    return v;
}

} // namespace KestrixCode
