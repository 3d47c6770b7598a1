// "material": the material of an entity's mesh with its per-entity parameter
// values and per-slot material overrides.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/MeshComponents.h"

namespace {

using json = nlohmann::json;

void writeMaterial(const MaterialComponent& c, json& out)
{
    out["asset"] = uuidToJson(c.asset);
    if (!c.paramOverrides.empty()) {
        json& params = out["paramOverrides"] = json::array();
        for (const MaterialParamOverride& p : c.paramOverrides)
            params.push_back(json{{"name", p.name}, {"value", vec4ToJson(p.value)}});
    }
    // Nil entries past the last real override carry nothing.
    size_t used = c.slotOverrides.size();
    while (used > 0 && c.slotOverrides[used - 1].isNull())
        --used;
    if (used > 0) {
        json& slots = out["slotOverrides"] = json::array();
        for (size_t i = 0; i < used; ++i)
            slots.push_back(uuidToJson(c.slotOverrides[i]));
    }
}

MaterialParamOverride readParamOverride(const json& in)
{
    if (!in.is_object())
        throw json::type_error::create(302, std::string("type must be object, but is ") + in.type_name(),
                                       &in);
    MaterialParamOverride p;
    readString(in, "name", p.name);
    const auto value = in.find("value");
    if (value != in.end() && value->is_array()) {
        const size_t n = std::min<size_t>(value->size(), 4);
        for (size_t i = 0; i < n; ++i)
            p.value[static_cast<int>(i)] = jsonToFloat((*value)[i]);
    }
    return p;
}

MaterialComponent readMaterial(const json& in)
{
    MaterialComponent c;
    readUuid(in, "asset", c.asset);
    c.asset = migrateLegacyMaterialId(c.asset);
    if (const auto params = in.find("paramOverrides"); params != in.end() && params->is_array()) {
        for (const json& element : *params) {
            MaterialParamOverride p = readParamOverride(element);
            if (!p.name.empty())
                c.paramOverrides.push_back(std::move(p));
        }
    }
    if (const auto slots = in.find("slotOverrides"); slots != in.end() && slots->is_array()) {
        // Every entry keeps its slot index; an unreadable one overrides nothing.
        c.slotOverrides.reserve(slots->size());
        for (const json& element : *slots)
            c.slotOverrides.push_back(migrateLegacyMaterialId(jsonToUuid(element)));
    }
    return c;
}

} // namespace

ComponentCodec materialCodec()
{
    return makeComponentCodec<MaterialComponent, writeMaterial, readMaterial>("material");
}
