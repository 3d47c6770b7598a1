// Fresh values of user types: struct defaults built field by field from the
// registered definitions, enum names resolved to their values.

#include "Project/TypeRegistry.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace KE {
namespace {

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;

// One build: the set of structs being expanded cuts off a struct that
// contains itself (only a hand-edited file can hold one), and enums are
// looked up once each.
class DefaultBuilder {
public:
    explicit DefaultBuilder(const TypeRegistry& registry) : registry_(registry) {}

    Value structDefault(const std::string& source)
    {
        Value value;
        value.type = PinType::Struct;
        value.typeName = source;
        StructDef def;
        if (building_.count(source) || !registry_.getStruct(source, def))
            return value;
        building_.insert(source);
        value.items.reserve(def.fields.size());
        for (const StructField& field : def.fields)
            value.items.push_back(fieldDefault(field));
        building_.erase(source); // siblings may use the same struct again
        return value;
    }

    Value fieldDefault(const StructField& field)
    {
        if (field.isArray)
            return containerDefault(field);
        if (field.type == PinType::Enum) {
            Value value;
            value.type = PinType::Enum;
            value.typeName = field.typeName;
            value.i = enumValue(field.typeName, field.defaultValue.s);
            return value;
        }
        if (field.type == PinType::Struct)
            return structDefault(field.typeName);
        Value value = field.defaultValue;
        value.type = field.type;
        value.typeName.clear();
        return value;
    }

private:
    const EnumDef* findEnum(const std::string& source)
    {
        auto it = enums_.find(source);
        if (it == enums_.end()) {
            EnumDef def;
            std::optional<EnumDef> found;
            if (registry_.getEnum(source, def))
                found = std::move(def);
            it = enums_.emplace(source, std::move(found)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    // The entry's value; the first entry's when no entry has that name; 0 for
    // an unknown or empty enum.
    int32_t enumValue(const std::string& source, const std::string& entryName)
    {
        const EnumDef* def = findEnum(source);
        if (!def || def->entries.empty())
            return 0;
        if (const EnumEntry* entry = def->findEntry(entryName))
            return entry->value;
        return def->entries.front().value;
    }

    Value containerDefault(const StructField& field)
    {
        Value value;
        value.type = field.type;
        value.arr = true;
        const bool setOrMap = field.container == ContainerKind::Set || field.container == ContainerKind::Map;
        value.ctr = setOrMap ? field.container : ContainerKind::Array;
        value.typeName = field.typeName;
        value.keyType = PinType::String;

        value.items = field.defaultValue.items;
        for (Value& item : value.items) {
            item.arr = false;
            item.ctr = ContainerKind::None;
            item.type = field.type;
            item.typeName = field.typeName;
            if (field.type == PinType::Struct)
                item = structDefault(field.typeName);
            else if (field.type == PinType::Enum)
                item.i = enumValue(field.typeName, item.s); // the stored name stays
        }
        if (field.container == ContainerKind::Map)
            buildMapKeys(field, value);
        return value;
    }

    void buildMapKeys(const StructField& field, Value& value)
    {
        value.keyType = field.keyType;
        value.keyTypeName = field.keyTypeName;
        const bool enumKeys = field.keyType == PinType::Enum;
        const EnumDef* keyEnum = enumKeys ? findEnum(field.keyTypeName) : nullptr;

        std::vector<Value> keys;
        std::vector<Value> items;
        const size_t pairs = std::min(field.defaultValue.keys.size(), value.items.size());
        for (size_t i = 0; i < pairs; ++i) {
            Value key = field.defaultValue.keys[i];
            key.arr = false;
            key.ctr = ContainerKind::None;
            key.type = field.keyType;
            key.typeName = field.keyTypeName;
            if (enumKeys) {
                const EnumEntry* entry = keyEnum ? keyEnum->findEntry(key.s) : nullptr;
                if (!entry || key.s.empty())
                    continue; // a key naming no entry (any more) drops its pair
                key.i = entry->value;
            }
            keys.push_back(std::move(key));
            items.push_back(std::move(value.items[i]));
        }
        value.keys = std::move(keys);
        value.items = std::move(items);
    }

    const TypeRegistry& registry_;
    std::unordered_set<std::string> building_;
    std::unordered_map<std::string, std::optional<EnumDef>> enums_;
};

} // namespace

Value TypeRegistry::makeDefaultValue(const std::string& source) const
{
    return DefaultBuilder(*this).structDefault(source);
}

Value TypeRegistry::makeFieldDefault(const StructField& field) const
{
    return DefaultBuilder(*this).fieldDefault(field);
}

} // namespace KE
