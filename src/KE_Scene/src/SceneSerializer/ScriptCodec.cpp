// "script": the script asset of an entity, its module name, the switch and
// the typed property values its instance receives. Each property is stored
// as {"type": tag, "value": value} under its name.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/ScriptComponents.h"

#include <string>

namespace {

using json = nlohmann::json;

// Null for a type this build does not know (the reader then skips the property).
json propertyToJson(const ScriptPropValue& p)
{
    switch (p.type) {
    case ScriptPropType::Float:
        return json{{"type", "float"}, {"value", p.floatValue}};
    case ScriptPropType::Int:
        return json{{"type", "int"}, {"value", p.intValue}};
    case ScriptPropType::Bool:
        return json{{"type", "bool"}, {"value", p.boolValue}};
    case ScriptPropType::String:
        return json{{"type", "string"}, {"value", p.stringValue}};
    }
    return nullptr;
}

// Every tag but the three exact ones reads as a float.
ScriptPropType propertyTypeOf(const std::string& tag)
{
    if (tag == "int")
        return ScriptPropType::Int;
    if (tag == "bool")
        return ScriptPropType::Bool;
    if (tag == "string")
        return ScriptPropType::String;
    return ScriptPropType::Float;
}

ScriptPropValue readProperty(const json& in)
{
    std::string tag = "float";
    readString(in, "type", tag);
    ScriptPropValue p;
    p.type = propertyTypeOf(tag);
    switch (p.type) {
    case ScriptPropType::Float:
        readFloat(in, "value", p.floatValue);
        break;
    case ScriptPropType::Int:
        readInt32(in, "value", p.intValue);
        break;
    case ScriptPropType::Bool:
        readBool(in, "value", p.boolValue);
        break;
    case ScriptPropType::String:
        readString(in, "value", p.stringValue);
        break;
    }
    return p;
}

void writeScript(const ScriptComponent& c, json& out)
{
    out["asset"] = uuidToJson(c.asset);
    out["moduleName"] = c.moduleName;
    out["enabled"] = c.enabled;
    json properties = json::object();
    for (const auto& [name, value] : c.properties)
        properties[name] = propertyToJson(value);
    out["properties"] = std::move(properties);
}

ScriptComponent readScript(const json& in)
{
    ScriptComponent c;
    readUuid(in, "asset", c.asset);
    readString(in, "moduleName", c.moduleName);
    readBool(in, "enabled", c.enabled);
    if (const auto properties = in.find("properties"); properties != in.end() && properties->is_object()) {
        for (auto it = properties->begin(); it != properties->end(); ++it) {
            // The writer stores null for a property of a type it does not
            // know; failing on it would make the whole scene unloadable.
            if (it.value().is_null())
                continue;
            c.properties[it.key()] = readProperty(it.value());
        }
    }
    return c;
}

} // namespace

ComponentCodec scriptCodec()
{
    return makeComponentCodec<ScriptComponent, writeScript, readScript>("script");
}
