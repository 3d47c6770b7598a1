#include "KestrixCode/GraphJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Diagnostics/Log.h"
#include "KestrixCode/PullSources.h"
#include "Project/JsonNumber.h"
#include "Project/TypeRegistry.h"

using json = nlohmann::json;

namespace KestrixCode {

namespace {

// ---- tolerant readers: a member of the wrong JSON type reads as its default --

const json* member(const json& obj, const char* key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

int64_t toInt64(const json& v)
{
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<int64_t>();
    return KE::saturateToInt64(v.get<double>());
}

int32_t toInt32(const json& v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(toInt64(v), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

float toFloat(const json& v)
{
    return KE::narrowToFloat(v.get<double>());
}

int32_t intOr(const json& obj, const char* key, int32_t def)
{
    const json* v = member(obj, key);
    return v && v->is_number() ? toInt32(*v) : def;
}

// 8-bit fields keep the low eight bits of the integer read.
uint8_t byteOr(const json& obj, const char* key, uint8_t def)
{
    const json* v = member(obj, key);
    return v && v->is_number() ? static_cast<uint8_t>(static_cast<uint64_t>(toInt64(*v)) & 0xFFu) : def;
}

PinType pinOr(const json& obj, const char* key, PinType def)
{
    return static_cast<PinType>(byteOr(obj, key, static_cast<uint8_t>(def)));
}

bool boolOr(const json& obj, const char* key, bool def)
{
    const json* v = member(obj, key);
    return v && v->is_boolean() ? v->get<bool>() : def;
}

std::string stringOr(const json& obj, const char* key, const std::string& def = std::string())
{
    const json* v = member(obj, key);
    return v && v->is_string() ? v->get<std::string>() : def;
}

// Fills `out` from an array of at least N numbers; other shapes keep `out`.
template <size_t N>
void readFloats(const json* v, std::array<float, N>& out)
{
    if (!v || !v->is_array() || v->size() < N)
        return;
    for (size_t k = 0; k < N; ++k)
        if (!(*v)[k].is_number())
            return;
    for (size_t k = 0; k < N; ++k)
        out[k] = toFloat((*v)[k]);
}

template <size_t N>
bool floatsOf(const json& v, float (&out)[N])
{
    if (!v.is_array() || v.size() < N)
        return false;
    for (size_t k = 0; k < N; ++k)
        if (!v[k].is_number())
            return false;
    for (size_t k = 0; k < N; ++k)
        out[k] = toFloat(v[k]);
    return true;
}

template <typename Seq>
json floatArray(const Seq& values)
{
    json a = json::array();
    for (float f : values)
        a.push_back(static_cast<double>(f));
    return a;
}

void warn(const char* text)
{
    KE_LOG(KestrixCode, Warning, "%s", text);
}

// ---- scalar values ----------------------------------------------------------

json scalarValueToJson(const Value& v, PinType type);

json structToJson(const Value& v)
{
    json obj = json::object();
    KE::StructDef def;
    if (!KE::TypeRegistry::instance().getStruct(v.typeName, def))
        return obj;
    const size_t n = std::min(def.fields.size(), v.items.size());
    for (size_t k = 0; k < n; ++k)
        obj[def.fields[k].name] = scalarValueToJson(v.items[k], def.fields[k].type);
    return obj;
}

json scalarValueToJson(const Value& v, PinType type)
{
    switch (type) {
    case PinType::Float:
        return static_cast<double>(v.f);
    case PinType::Bool:
        return v.b;
    case PinType::Int:
        return v.i;
    case PinType::String:
    case PinType::Enum:
        return v.s;
    case PinType::Vec2:
        return floatArray(std::array<float, 2>{v.vec2.x, v.vec2.y});
    case PinType::Color:
        return floatArray(std::array<float, 4>{v.color.r, v.color.g, v.color.b, v.color.a});
    case PinType::Object:
        return v.ref;
    case PinType::Transform:
        return floatArray(v.xform);
    case PinType::Struct:
        return structToJson(v);
    case PinType::Vec3:
        return floatArray(std::array<float, 3>{v.vec3.x, v.vec3.y, v.vec3.z});
    case PinType::Vec4:
        return floatArray(std::array<float, 4>{v.vec4.x, v.vec4.y, v.vec4.z, v.vec4.w});
    case PinType::Double:
        return v.d;
    default:
        return static_cast<double>(v.f);
    }
}

Value scalarValueFromJson(const json& j, PinType type)
{
    Value v;
    v.type = type;
    switch (type) {
    case PinType::Float:
        if (j.is_number())
            v.f = toFloat(j);
        break;
    case PinType::Bool:
        if (j.is_boolean())
            v.b = j.get<bool>();
        break;
    case PinType::Int:
        if (j.is_number())
            v.i = toInt32(j);
        break;
    case PinType::String:
    case PinType::Enum:
        if (j.is_string())
            v.s = j.get<std::string>();
        break;
    case PinType::Vec2: {
        float c[2];
        if (floatsOf(j, c))
            v.vec2 = {c[0], c[1]};
        break;
    }
    case PinType::Color: {
        float c[4];
        if (floatsOf(j, c))
            v.color = {c[0], c[1], c[2], c[3]};
        break;
    }
    case PinType::Object:
        if (j.is_number())
            v.ref = static_cast<uint32_t>(static_cast<uint64_t>(toInt64(j)));
        break;
    case PinType::Transform: {
        float c[9];
        if (floatsOf(j, c))
            std::copy(std::begin(c), std::end(c), v.xform.begin());
        break;
    }
    case PinType::Vec3: {
        float c[3];
        if (floatsOf(j, c))
            v.vec3 = {c[0], c[1], c[2]};
        break;
    }
    case PinType::Vec4: {
        float c[4];
        if (floatsOf(j, c))
            v.vec4 = {c[0], c[1], c[2], c[3]};
        break;
    }
    case PinType::Double:
        if (j.is_number())
            v.d = j.get<double>();
        break;
    default:
        break; // Exec, Struct and unknown tags read nothing
    }
    return v;
}

json taggedValue(const Value& v)
{
    return {{"t", static_cast<int>(v.type)}, {"v", scalarValueToJson(v, v.type)}};
}

Value taggedValueFrom(const json& obj)
{
    const json* v = member(obj, "v");
    return scalarValueFromJson(v ? *v : json(), pinOr(obj, "t", PinType::Float));
}

// ---- records -----------------------------------------------------------------

json paramToJsonObj(const FuncParam& p)
{
    json o = {{"name", p.name}, {"type", static_cast<int>(p.type)}};
    if (p.arr)
        o["arr"] = true;
    if (!p.typeName.empty())
        o["typeName"] = p.typeName;
    if (static_cast<int>(p.ctr) > 1) {
        o["ctr"] = static_cast<int>(p.ctr);
        if (p.ctr == ContainerKind::Map) {
            o["keyType"] = static_cast<int>(p.keyType);
            if (!p.keyTypeName.empty())
                o["keyTypeName"] = p.keyTypeName;
        }
    }
    return o;
}

FuncParam paramFromJsonObj(const json& o)
{
    FuncParam p;
    p.name = stringOr(o, "name");
    p.type = pinOr(o, "type", PinType::Float);
    p.arr = boolOr(o, "arr", false);
    p.typeName = stringOr(o, "typeName");
    p.ctr = static_cast<ContainerKind>(byteOr(o, "ctr", 0));
    if (p.ctr != ContainerKind::None)
        p.arr = true;
    p.keyType = pinOr(o, "keyType", PinType::String);
    p.keyTypeName = stringOr(o, "keyTypeName");
    return p;
}

json paramsToJson(const std::vector<FuncParam>& params)
{
    json a = json::array();
    for (const FuncParam& p : params)
        a.push_back(paramToJsonObj(p));
    return a;
}

std::vector<FuncParam> paramsFromJson(const json* v)
{
    std::vector<FuncParam> out;
    if (v && v->is_array())
        for (const json& e : *v)
            out.push_back(paramFromJsonObj(e));
    return out;
}

json nodeToJsonObj(const Node& n)
{
    json o;
    o["id"] = n.id;
    o["type"] = nodeDisplayName(n.type);
    o["pos"] = floatArray(n.pos);
    if (n.elem != 0)
        o["elem"] = n.elem;
    if (!n.s.empty())
        o["s"] = n.s;
    if (n.propType != PinType::Float)
        o["propType"] = static_cast<int>(n.propType);
    if (n.hasArg)
        o["hasArg"] = true;
    if (n.access != 0)
        o["access"] = n.access;
    if (n.isVirtual)
        o["virtual"] = true;
    if (n.runOn != 0)
        o["runOn"] = static_cast<int>(n.runOn);
    if (n.anyClient)
        o["anyClient"] = true;
    if (std::any_of(n.f.begin(), n.f.end(), [](float f) { return f != 0.0f; }))
        o["f"] = floatArray(n.f);
    if (n.type == NodeType::TransformLiteral)
        o["xform"] = floatArray(n.xform);
    if (!n.params.empty())
        o["params"] = paramsToJson(n.params);
    if (!n.results.empty())
        o["results"] = paramsToJson(n.results);
    if (n.subgraph != 0)
        o["subgraph"] = n.subgraph;
    if (n.arr)
        o["arr"] = true;
    if (static_cast<int>(n.ctr) > 1)
        o["ctr"] = static_cast<int>(n.ctr);
    if (n.ctr == ContainerKind::Map) {
        o["keyType"] = static_cast<int>(n.keyType);
        if (!n.keyTypeName.empty())
            o["keyTypeName"] = n.keyTypeName;
    }
    if (!n.typeName.empty())
        o["typeName"] = n.typeName;
    if (!n.className.empty())
        o["className"] = n.className;
    if (!n.pinDefaults.empty()) {
        json a = json::array();
        for (const auto& [index, value] : n.pinDefaults) {
            json e = taggedValue(value);
            e["i"] = index;
            a.push_back(std::move(e));
        }
        o["pinDefaults"] = std::move(a);
    }
    return o;
}

bool nodeTypeFromName(const std::string& name, NodeType& out)
{
    for (NodeType t : nodeRegistry()) {
        if (name == nodeDisplayName(t)) {
            out = t;
            return true;
        }
    }
    if (name == "Array Add") {
        out = NodeType::ArrayAppend;
        return true;
    }
    return false;
}

bool nodeFromJsonObj(const json& o, Node& n)
{
    if (!o.is_object())
        return false;
    n.id = intOr(o, "id", 0);
    if (!nodeTypeFromName(stringOr(o, "type"), n.type))
        return false;
    readFloats(member(o, "pos"), n.pos);
    n.elem = intOr(o, "elem", 0);
    n.s = stringOr(o, "s");
    n.propType = pinOr(o, "propType", PinType::Float);
    n.hasArg = boolOr(o, "hasArg", false);
    n.access = intOr(o, "access", 0);
    n.isVirtual = boolOr(o, "virtual", false);
    const int32_t runOn = intOr(o, "runOn", 0);
    n.runOn = (runOn >= 0 && runOn <= 3) ? static_cast<uint8_t>(runOn) : 0;
    n.anyClient = n.runOn == 1 && boolOr(o, "anyClient", false);
    readFloats(member(o, "f"), n.f);
    readFloats(member(o, "xform"), n.xform);
    n.params = paramsFromJson(member(o, "params"));
    n.results = paramsFromJson(member(o, "results"));
    n.subgraph = intOr(o, "subgraph", 0);
    n.arr = boolOr(o, "arr", false);
    n.ctr = static_cast<ContainerKind>(byteOr(o, "ctr", 0));
    if (n.ctr != ContainerKind::None)
        n.arr = true;
    n.keyType = pinOr(o, "keyType", PinType::String);
    n.keyTypeName = stringOr(o, "keyTypeName");
    n.typeName = stringOr(o, "typeName");
    n.className = stringOr(o, "className");
    if (const json* defaults = member(o, "pinDefaults"); defaults && defaults->is_array()) {
        for (const json& e : *defaults) {
            if (!e.is_object())
                continue;
            const int32_t index = intOr(e, "i", -1);
            if (index < 0)
                continue;
            n.pinDefaults[index] = taggedValueFrom(e);
        }
    }
    return true;
}

json variableToJsonObj(const Variable& v)
{
    json o = {{"name", v.name}, {"type", static_cast<int>(v.type)}};
    if (std::any_of(v.f.begin(), v.f.end(), [](float f) { return f != 0.0f; }))
        o["f"] = floatArray(v.f);
    if (!v.s.empty())
        o["s"] = v.s;
    if (v.access != 0)
        o["access"] = v.access;
    if (v.scope != 0)
        o["scope"] = v.scope;
    if (v.rep)
        o["rep"] = true;
    if (v.repNotify)
        o["repNotify"] = true;
    if (v.saveGame)
        o["saveGame"] = true;
    if (v.spawn)
        o["spawn"] = true;
    if (v.notifyChange)
        o["notifyChange"] = true;
    if (v.arr)
        o["arr"] = true;
    if (v.arr && !v.items.empty()) {
        json a = json::array();
        for (const Value& item : v.items)
            a.push_back(scalarValueToJson(item, v.type));
        o["items"] = std::move(a);
    }
    if (static_cast<int>(v.ctr) > 1)
        o["ctr"] = static_cast<int>(v.ctr);
    if (v.ctr == ContainerKind::Map) {
        o["keyType"] = static_cast<int>(v.keyType);
        if (!v.keyTypeName.empty())
            o["keyTypeName"] = v.keyTypeName;
        if (!v.keys.empty()) {
            json a = json::array();
            for (const Value& key : v.keys)
                a.push_back(scalarValueToJson(key, v.keyType));
            o["keys"] = std::move(a);
        }
    }
    if (v.type == PinType::Transform)
        o["xform"] = floatArray(v.xform);
    if (!v.className.empty())
        o["className"] = v.className;
    if (!v.typeName.empty())
        o["typeName"] = v.typeName;
    if (!v.structDefaults.empty()) {
        json d = json::object();
        for (const auto& [field, value] : v.structDefaults)
            d[field] = taggedValue(value);
        o["structDefaults"] = std::move(d);
    }
    if (!v.pullSrc.empty()) {
        json p = {{"src", v.pullSrc}, {"var", v.pullVar}};
        if (!v.pullMember.empty())
            p["member"] = v.pullMember;
        if (!v.pullClass.empty())
            p["class"] = v.pullClass;
        if (v.pullBind)
            p["bind"] = true;
        if (!v.pullRef.empty())
            p["ref"] = v.pullRef;
        o["pull"] = std::move(p);
    }
    return o;
}

void readPull(const json* p, Variable& v)
{
    if (!p || !p->is_object() || p->empty())
        return;
    const std::string src = stringOr(*p, "src");
    const std::string var = stringOr(*p, "var");
    const std::string ref = stringOr(*p, "ref");
    const bool bind = boolOr(*p, "bind", false);
    if (v.scope != 0 || src.empty() || var.empty())
        return;
    if (src == "Ref" && !(bind && !ref.empty() && !v.rep)) {
        const char* missing =
            v.rep ? "being bindable (it is Replicated)" : (bind ? "naming the reference" : "Bind To");
        KE_LOG(KestrixCode, Warning,
               "KestrixCode: variable '%s' takes a reference source without %s - Bind To dropped",
               v.name.c_str(), missing);
        return;
    }
    if (!isKnownPullSource(src)) {
        KE_LOG(KestrixCode, Warning,
               "KestrixCode: variable '%s' pulls from unknown source '%s' (saved by a newer engine?) - Pull "
               "on Construct "
               "dropped",
               v.name.c_str(), src.c_str());
        return;
    }
    v.pullSrc = src;
    v.pullVar = var;
    v.pullMember = stringOr(*p, "member");
    if (src == "Creator")
        v.pullClass = stringOr(*p, "class");
    if (bind && v.rep) {
        KE_LOG(KestrixCode, Warning,
               "KestrixCode: variable '%s' is Replicated and cannot be bound - Bind To dropped, Pull on "
               "Construct kept",
               v.name.c_str());
    } else if (bind) {
        v.pullBind = true;
        if (src == "Ref")
            v.pullRef = ref;
    }
}

bool variableFromJsonObj(const json& o, Variable& v)
{
    if (!o.is_object())
        return false;
    v.name = stringOr(o, "name");
    if (v.name.empty())
        return false;
    v.type = pinOr(o, "type", PinType::Float);
    v.s = stringOr(o, "s");
    v.access = intOr(o, "access", 0);
    v.scope = intOr(o, "scope", 0);
    const bool isObject = v.type == PinType::Object;
    v.rep = !isObject && boolOr(o, "rep", false);
    v.repNotify = !isObject && v.rep && boolOr(o, "repNotify", false);
    v.saveGame = boolOr(o, "saveGame", false) && v.type != PinType::Exec && !isObject && v.scope == 0;
    v.spawn = boolOr(o, "spawn", false) && v.access == 0 && v.scope == 0;
    v.notifyChange = boolOr(o, "notifyChange", false) && v.scope == 0;
    v.arr = boolOr(o, "arr", false);
    v.ctr = static_cast<ContainerKind>(byteOr(o, "ctr", 0));
    if (v.ctr != ContainerKind::None)
        v.arr = true;
    v.keyType = pinOr(o, "keyType", PinType::String);
    v.keyTypeName = stringOr(o, "keyTypeName");
    if (const json* items = member(o, "items"); v.arr && items && items->is_array())
        for (const json& e : *items)
            v.items.push_back(scalarValueFromJson(e, v.type));
    if (const json* keys = member(o, "keys"); v.ctr == ContainerKind::Map && keys && keys->is_array())
        for (const json& e : *keys)
            v.keys.push_back(scalarValueFromJson(e, v.keyType));
    v.className = stringOr(o, "className");
    v.typeName = stringOr(o, "typeName");
    if (const json* d = member(o, "structDefaults"); d && d->is_object())
        for (const auto& [field, entry] : d->items())
            if (entry.is_object())
                v.structDefaults[field] = taggedValueFrom(entry);
    readPull(member(o, "pull"), v);
    readFloats(member(o, "f"), v.f);
    readFloats(member(o, "xform"), v.xform);
    return true;
}

json eventDeclToJsonObj(const EventDecl& e)
{
    json o = {{"name", e.name}};
    if (e.hasArg) {
        o["hasArg"] = true;
        o["argType"] = static_cast<int>(e.argType);
        if (!e.typeName.empty())
            o["typeName"] = e.typeName;
    }
    return o;
}

bool eventDeclFromJsonObj(const json& o, EventDecl& e)
{
    if (!o.is_object())
        return false;
    e.name = stringOr(o, "name");
    if (e.name.empty())
        return false;
    e.hasArg = boolOr(o, "hasArg", false);
    e.argType = pinOr(o, "argType", PinType::Float);
    e.typeName = stringOr(o, "typeName");
    return true;
}

json commentToJsonObj(const GraphComment& c)
{
    json o = {{"id", c.id}, {"text", c.text}, {"pos", floatArray(c.pos)}, {"size", floatArray(c.size)}};
    if (c.subgraph != 0)
        o["subgraph"] = c.subgraph;
    return o;
}

bool commentFromJsonObj(const json& o, GraphComment& c)
{
    if (!o.is_object())
        return false;
    c.id = intOr(o, "id", 0);
    c.text = stringOr(o, "text");
    readFloats(member(o, "pos"), c.pos);
    readFloats(member(o, "size"), c.size);
    c.subgraph = intOr(o, "subgraph", 0);
    return true;
}

json extractToJsonObj(const ExtractSpec& spec)
{
    json map = json::array();
    for (const ExtractMapEntry& e : spec.map)
        map.push_back({{"member", e.member}, {"var", e.var}});
    return {{"struct", spec.structName}, {"map", std::move(map)}};
}

void extractFromJsonObj(const json& o, ExtractSpec& spec)
{
    spec.structName.clear();
    spec.map.clear();
    if (!o.is_object())
        return;
    spec.structName = stringOr(o, "struct");
    if (spec.structName.empty())
        return;
    KE::StructDef def;
    const bool known = KE::TypeRegistry::instance().getStruct(spec.structName, def);
    const json* map = member(o, "map");
    if (!map || !map->is_array())
        return;
    for (const json& e : *map) {
        if (!e.is_object())
            continue;
        ExtractMapEntry entry{stringOr(e, "member"), stringOr(e, "var")};
        if (entry.member.empty() || entry.var.empty())
            continue;
        if (const KE::StructField* field = known ? def.findField(entry.member) : nullptr)
            entry.member = field->name;
        const bool taken = std::any_of(spec.map.begin(), spec.map.end(),
                                       [&](const ExtractMapEntry& m) { return m.member == entry.member; });
        if (!taken)
            spec.map.push_back(std::move(entry));
    }
}

bool linkFromArray(const json& a, Link& link)
{
    if (!a.is_array() || a.size() < 4)
        return false;
    for (size_t k = 0; k < 4; ++k)
        if (!a[k].is_number())
            return false;
    link = {toInt32(a[0]), toInt32(a[1]), toInt32(a[2]), toInt32(a[3])};
    return true;
}

json parse(const std::string& text)
{
    return json::parse(text, nullptr, false);
}

std::string dump(const json& j, int indent)
{
    return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

void raisePast(int32_t& nextId, int32_t id)
{
    if (id >= nextId)
        nextId = id == std::numeric_limits<int32_t>::max() ? id : id + 1;
}

} // namespace

std::string toJson(const Graph& g)
{
    json doc = json::object();
    doc["nextId"] = g.nextId;
    json nodes = json::array();
    for (const Node& n : g.nodes)
        nodes.push_back(nodeToJsonObj(n));
    doc["nodes"] = std::move(nodes);
    json links = json::array();
    for (const Link& l : g.links)
        links.push_back({l.srcNode, l.srcPin, l.dstNode, l.dstPin});
    doc["links"] = std::move(links);
    json vars = json::array();
    for (const Variable& v : g.variables)
        vars.push_back(variableToJsonObj(v));
    doc["variables"] = std::move(vars);
    if (!g.events.empty()) {
        json events = json::array();
        for (const EventDecl& e : g.events)
            events.push_back(eventDeclToJsonObj(e));
        doc["events"] = std::move(events);
    }
    if (!g.comments.empty()) {
        json comments = json::array();
        for (const GraphComment& c : g.comments)
            comments.push_back(commentToJsonObj(c));
        doc["comments"] = std::move(comments);
    }
    if (!g.extract.structName.empty())
        doc["extract"] = extractToJsonObj(g.extract);
    return dump(doc, 2);
}

bool fromJson(const std::string& text, Graph& out)
{
    const json doc = parse(text);
    if (!doc.is_object())
        return false;
    Graph g;
    g.nextId = intOr(doc, "nextId", 1);

    if (const json* nodes = member(doc, "nodes"); nodes && nodes->is_array()) {
        for (const json& e : *nodes) {
            Node n;
            if (!nodeFromJsonObj(e, n))
                continue;
            raisePast(g.nextId, n.id);
            g.nodes.push_back(std::move(n));
        }
    }

    if (const json* links = member(doc, "links"); links && links->is_array()) {
        for (const json& e : *links) {
            Link l;
            if (!linkFromArray(e, l) || !g.findNode(l.srcNode) || !g.findNode(l.dstNode))
                continue;
            // Create Object's output that used to be pin 2 is pin 4 now.
            if (g.findNode(l.srcNode)->type == NodeType::CreateObject && l.srcPin == 2)
                l.srcPin = 4;
            g.links.push_back(l);
        }
    }

    if (const json* vars = member(doc, "variables"); vars && vars->is_array()) {
        for (const json& e : *vars) {
            Variable v;
            if (variableFromJsonObj(e, v))
                g.variables.push_back(std::move(v));
        }
    }

    if (const json* events = member(doc, "events"); events && events->is_array()) {
        for (const json& e : *events) {
            EventDecl decl;
            if (!eventDeclFromJsonObj(e, decl))
                continue;
            if (decl.name == "PreConstruct")
                warn("Custom event 'PreConstruct' is now an engine event: on a widget it fires by itself on "
                     "creation, "
                     "before Construct");
            if (!g.findEvent(decl.name))
                g.events.push_back(std::move(decl));
        }
    }

    if (const json* comments = member(doc, "comments"); comments && comments->is_array()) {
        for (const json& e : *comments) {
            GraphComment c;
            if (!commentFromJsonObj(e, c))
                continue;
            if (c.id < 1)
                c.id = g.nextId++;
            else
                raisePast(g.nextId, c.id);
            g.comments.push_back(std::move(c));
        }
    }

    if (const json* extract = member(doc, "extract"))
        extractFromJsonObj(*extract, g.extract);

    const bool emitsOnDestroyed = std::any_of(g.nodes.begin(), g.nodes.end(), [](const Node& n) {
        return n.type == NodeType::EmitEvent && n.s == "OnDestroyed";
    });
    if (emitsOnDestroyed)
        warn("Custom event 'OnDestroyed' is emitted by this graph, but 'OnDestroyed' is now an engine event: "
             "everything bound to an instance also receives it when that instance is destroyed");

    out = std::move(g);
    return true;
}

std::string nodeToJson(const Node& node)
{
    return dump(nodeToJsonObj(node), -1);
}
std::string variableToJson(const Variable& var)
{
    return dump(variableToJsonObj(var), -1);
}
std::string eventDeclToJson(const EventDecl& decl)
{
    return dump(eventDeclToJsonObj(decl), -1);
}
std::string commentToJson(const GraphComment& comment)
{
    return dump(commentToJsonObj(comment), -1);
}

std::string extractToJson(const ExtractSpec& spec)
{
    return spec.structName.empty() ? std::string("{}") : dump(extractToJsonObj(spec), -1);
}

bool nodeFromJson(const std::string& text, Node& out)
{
    const json o = parse(text);
    Node n;
    if (!o.is_object() || !nodeFromJsonObj(o, n))
        return false;
    out = std::move(n);
    return true;
}

bool variableFromJson(const std::string& text, Variable& out)
{
    const json o = parse(text);
    Variable v;
    if (!o.is_object() || !variableFromJsonObj(o, v))
        return false;
    out = std::move(v);
    return true;
}

bool eventDeclFromJson(const std::string& text, EventDecl& out)
{
    const json o = parse(text);
    EventDecl e;
    if (!o.is_object() || !eventDeclFromJsonObj(o, e))
        return false;
    out = std::move(e);
    return true;
}

bool commentFromJson(const std::string& text, GraphComment& out)
{
    const json o = parse(text);
    GraphComment c;
    if (!o.is_object() || !commentFromJsonObj(o, c) || c.id <= 0)
        return false;
    out = std::move(c);
    return true;
}

bool extractFromJson(const std::string& text, ExtractSpec& out)
{
    const json o = parse(text);
    if (!o.is_object())
        return false;
    extractFromJsonObj(o, out);
    return true;
}

} // namespace KestrixCode
