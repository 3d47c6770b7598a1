// Writers of the graph JSON: the whole document (indented) and single records
// (compact). Members come out in key order (the JSON object type sorts them);
// invalid UTF-8 in any string is replaced rather than refused.

#include "KestrixCode/GraphJson.h"

#include <algorithm>

#include "KestrixCode/GraphJsonValues.h"

namespace KE::graph {

nlohmann::json linkToArray(int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin)
{
    return nlohmann::json::array({srcNode, srcPin, dstNode, dstPin});
}

} // namespace KE::graph

namespace KestrixCode {

using namespace jsonio;

namespace {

bool anyNonZero(const std::array<float, 4>& f)
{
    return std::any_of(f.begin(), f.end(), [](float x) { return x != 0.0f; });
}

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

json paramsToJson(const std::vector<FuncParam>& params)
{
    json a = json::array();
    for (const FuncParam& p : params)
        a.push_back(paramToJsonObj(p));
    return a;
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
    if (anyNonZero(n.f))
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

json scalarList(const std::vector<Value>& values, PinType type)
{
    json a = json::array();
    for (const Value& v : values)
        a.push_back(scalarValueToJson(v, type));
    return a;
}

json variableToJsonObj(const Variable& v)
{
    json o = {{"name", v.name}, {"type", static_cast<int>(v.type)}};
    if (anyNonZero(v.f))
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
    if (v.arr && !v.items.empty())
        o["items"] = scalarList(v.items, v.type);
    if (static_cast<int>(v.ctr) > 1)
        o["ctr"] = static_cast<int>(v.ctr);
    if (v.ctr == ContainerKind::Map) {
        o["keyType"] = static_cast<int>(v.keyType);
        if (!v.keyTypeName.empty())
            o["keyTypeName"] = v.keyTypeName;
        if (!v.keys.empty())
            o["keys"] = scalarList(v.keys, v.keyType);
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

json commentToJsonObj(const GraphComment& c)
{
    json o = {{"id", c.id}, {"text", c.text}, {"pos", floatArray(c.pos)}, {"size", floatArray(c.size)}};
    if (c.subgraph != 0)
        o["subgraph"] = c.subgraph;
    return o;
}

json extractToJsonObj(const ExtractSpec& spec)
{
    json map = json::array();
    for (const ExtractMapEntry& e : spec.map)
        map.push_back({{"member", e.member}, {"var", e.var}});
    return {{"struct", spec.structName}, {"map", std::move(map)}};
}

template <typename T, typename F>
json listOf(const std::vector<T>& records, F toObj)
{
    json a = json::array();
    for (const T& r : records)
        a.push_back(toObj(r));
    return a;
}

} // namespace

std::string toJson(const Graph& g)
{
    json doc = json::object();
    doc["nextId"] = g.nextId;
    doc["nodes"] = listOf(g.nodes, nodeToJsonObj);
    doc["links"] = listOf(g.links, [](const Link& l) {
        return KE::graph::linkToArray(l.srcNode, l.srcPin, l.dstNode, l.dstPin);
    });
    doc["variables"] = listOf(g.variables, variableToJsonObj);
    if (!g.events.empty())
        doc["events"] = listOf(g.events, eventDeclToJsonObj);
    if (!g.comments.empty())
        doc["comments"] = listOf(g.comments, commentToJsonObj);
    if (!g.extract.structName.empty())
        doc["extract"] = extractToJsonObj(g.extract);
    return KE::jsonText(doc, 2);
}

std::string nodeToJson(const Node& node)
{
    return KE::jsonText(nodeToJsonObj(node), -1);
}

std::string variableToJson(const Variable& var)
{
    return KE::jsonText(variableToJsonObj(var), -1);
}

std::string eventDeclToJson(const EventDecl& decl)
{
    return KE::jsonText(eventDeclToJsonObj(decl), -1);
}

std::string commentToJson(const GraphComment& comment)
{
    return KE::jsonText(commentToJsonObj(comment), -1);
}

std::string extractToJson(const ExtractSpec& spec)
{
    return spec.structName.empty() ? std::string("{}") : KE::jsonText(extractToJsonObj(spec), -1);
}

} // namespace KestrixCode
