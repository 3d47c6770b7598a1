// The definition texts of struct and enum types: {"fields": [...]} and
// {"entries": [...]}. Readers parse into scratch lists and touch the target only
// on success, so a damaged text never half-replaces a definition.

#include "Project/JsonWarn.h"
#include "Project/TypeRegistry.h"
#include "Project/TypeValueJson.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace KE {

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;
using nlohmann::json;

namespace {

// A key present with another JSON kind than expected fails the whole read.
struct BadKind {};

const json* member(const json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> readString(const json& object, const char* key)
{
    const json* j = member(object, key);
    if (!j)
        return std::nullopt;
    if (!j->is_string())
        throw BadKind{};
    return j->get<std::string>();
}

std::optional<int64_t> readNumber(const json& object, const char* key)
{
    const json* j = member(object, key);
    if (!j)
        return std::nullopt;
    if (!j->is_number())
        throw BadKind{};
    return TypeJson::numberToInt64(*j);
}

// Every non-empty string, in order; anything else in the list is skipped.
std::vector<std::string> readFormerNames(const json& object)
{
    std::vector<std::string> names;
    const json* j = member(object, "formerNames");
    if (!j || !j->is_array())
        return names;
    for (const json& e : *j) {
        if (e.is_string() && !e.get_ref<const std::string&>().empty())
            names.push_back(e.get<std::string>());
    }
    return names;
}

// Former names worth writing: not empty, not the element's own name, not the
// current name of any element of the definition, and each only once.
template <class Items>
json filteredFormerNames(const std::vector<std::string>& former, const std::string& own, const Items& all)
{
    json out = json::array();
    std::vector<std::string> kept;
    for (const std::string& name : former) {
        if (name.empty() || name == own)
            continue;
        bool live = std::any_of(all.begin(), all.end(), [&](const auto& item) { return item.name == name; });
        if (live || std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        kept.push_back(name);
        out.push_back(name);
    }
    return out;
}

// The list under `key` ("fields", "entries"): null when the root is not an
// object, an empty array when the key is missing or not an array.
std::optional<json> parseRootList(const std::string& text, const char* key)
{
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    auto list = root.find(key);
    if (list == root.end() || !list->is_array())
        return json::array();
    return std::move(*list);
}

std::string dumpText(const json& root)
{
    // Invalid UTF-8 in a name is replaced rather than thrown on.
    return root.dump(2, ' ', false, json::error_handler_t::replace);
}

// Keys and elements of a container default converted by their pin type; null
// results are dropped.
json convertAll(const std::vector<Value>& values, PinType type)
{
    json out = json::array();
    for (const Value& v : values) {
        json j = TypeJson::valueToJson(v, type);
        if (!j.is_null())
            out.push_back(std::move(j));
    }
    return out;
}

// A default (or one of its elements or keys) of the wrong JSON kind is read as
// the type's empty value; say so, since the text itself is accepted.
Value readDefault(const json& in, PinType type, const std::string& fieldName, const char* part)
{
    bool fits = true;
    Value value = TypeJson::valueFromJson(in, type, &fits);
    if (!fits) {
        warnJsonMember(Log::Cat::Asset, "Struct type", "fields." + fieldName + "." + part,
                       "does not fit the field's type", "the type's empty value is used");
    }
    return value;
}

json fieldToJson(const StructField& field, const std::vector<StructField>& all)
{
    json out = json::object();
    out["name"] = field.name;
    out["type"] = static_cast<unsigned>(field.type);
    out["isArray"] = field.isArray;
    out["typeName"] = field.typeName;
    const bool isMap = field.container == ContainerKind::Map;
    if (static_cast<uint8_t>(field.container) > 1)
        out["container"] = static_cast<unsigned>(field.container);
    if (isMap) {
        out["keyType"] = static_cast<unsigned>(field.keyType);
        if (!field.keyTypeName.empty())
            out["keyTypeName"] = field.keyTypeName;
    }
    if (field.type != PinType::Struct) {
        if (!field.isArray) {
            json d = TypeJson::valueToJson(field.defaultValue, field.type);
            if (!d.is_null())
                out["default"] = std::move(d);
        } else {
            json d = convertAll(field.defaultValue.items, field.type);
            if (!d.empty())
                out["default"] = std::move(d);
            if (isMap) {
                json k = convertAll(field.defaultValue.keys, field.keyType);
                if (!k.empty())
                    out["keys"] = std::move(k);
            }
        }
    }
    json former = filteredFormerNames(field.formerNames, field.name, all);
    if (!former.empty())
        out["formerNames"] = std::move(former);
    return out;
}

// Throws BadKind on a key of the wrong kind; the caller drops a field whose
// name is empty.
StructField fieldFromJson(const json& in)
{
    StructField field;
    field.name = readString(in, "name").value_or("");
    if (auto type = readNumber(in, "type"))
        field.type = static_cast<PinType>(static_cast<uint8_t>(*type));
    if (const json* isArray = member(in, "isArray")) {
        if (!isArray->is_boolean())
            throw BadKind{};
        field.isArray = isArray->get<bool>();
    }
    field.typeName = readString(in, "typeName").value_or("");
    if (auto container = readNumber(in, "container"))
        field.container = static_cast<ContainerKind>(static_cast<uint8_t>(*container));
    if (field.container != ContainerKind::None)
        field.isArray = true;
    if (auto keyType = readNumber(in, "keyType"))
        field.keyType = static_cast<PinType>(static_cast<uint8_t>(*keyType));
    field.keyTypeName = readString(in, "keyTypeName").value_or("");

    Value& d = field.defaultValue;
    const json* def = member(in, "default");
    if (!def) {
        d.type = field.type;
        d.arr = field.isArray;
        d.ctr = field.container;
        d.keyType = field.keyType;
        d.keyTypeName = field.keyTypeName;
    } else if (!field.isArray) {
        d = readDefault(*def, field.type, field.name, "default");
    } else {
        d.type = field.type;
        d.arr = true;
        d.ctr = field.container == ContainerKind::None ? ContainerKind::Array : field.container;
        d.typeName = field.typeName;
        d.keyType = field.keyType;
        d.keyTypeName = field.keyTypeName;
        if (def->is_array()) {
            for (const json& e : *def) {
                Value item = readDefault(e, field.type, field.name, "default[]");
                item.typeName = field.typeName;
                d.items.push_back(std::move(item));
            }
        } else {
            warnJsonMember(Log::Cat::Asset, "Struct type", "fields." + field.name + ".default",
                           "is not an array for a container field", "the container starts empty");
        }
        const json* keys = member(in, "keys");
        if (field.container == ContainerKind::Map && keys && keys->is_array()) {
            for (const json& e : *keys) {
                Value key = readDefault(e, field.keyType, field.name, "keys[]");
                key.typeName = field.keyTypeName;
                d.keys.push_back(std::move(key));
            }
        }
    }
    field.formerNames = readFormerNames(in);
    return field;
}

} // namespace

std::string TypeRegistry::enumToJson(const EnumDef& def)
{
    json entries = json::array();
    for (const EnumEntry& entry : def.entries) {
        json e = {{"name", entry.name}, {"value", entry.value}};
        json former = filteredFormerNames(entry.formerNames, entry.name, def.entries);
        if (!former.empty())
            e["formerNames"] = std::move(former);
        entries.push_back(std::move(e));
    }
    return dumpText(json{{"entries", std::move(entries)}});
}

bool TypeRegistry::enumFromJson(const std::string& text, EnumDef& def)
{
    std::optional<json> list = parseRootList(text, "entries");
    if (!list)
        return false;
    std::vector<EnumEntry> entries;
    try {
        for (const json& in : *list) {
            if (!in.is_object())
                continue;
            std::optional<std::string> name = readString(in, "name");
            EnumEntry entry;
            if (const json* value = member(in, "value")) {
                if (!value->is_number())
                    throw BadKind{};
                entry.value = TypeJson::numberToInt32(*value);
            }
            entry.formerNames = readFormerNames(in);
            if (!name)
                continue; // an entry without a name is dropped
            entry.name = std::move(*name);
            entries.push_back(std::move(entry));
        }
    } catch (const BadKind&) {
        return false;
    }
    def.entries = std::move(entries);
    return true;
}

std::string TypeRegistry::structToJson(const StructDef& def)
{
    json fields = json::array();
    for (const StructField& field : def.fields)
        fields.push_back(fieldToJson(field, def.fields));
    return dumpText(json{{"fields", std::move(fields)}});
}

bool TypeRegistry::structFromJson(const std::string& text, StructDef& def)
{
    std::optional<json> list = parseRootList(text, "fields");
    if (!list)
        return false;
    std::vector<StructField> fields;
    try {
        for (const json& in : *list) {
            if (!in.is_object())
                continue;
            StructField field = fieldFromJson(in);
            if (!field.name.empty())
                fields.push_back(std::move(field));
        }
    } catch (const BadKind&) {
        return false;
    }
    def.fields = std::move(fields);
    return true;
}

} // namespace KE
