#include "MaterialGraph/ParticleGraphJson.h"

#include "AnimationFormats/UuidJson.h"
#include "KestrixCode/GraphJsonValues.h"
#include "MaterialGraph/GraphJsonRead.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include <nlohmann/json.hpp>

namespace KE {
namespace {

using json = nlohmann::json;
using KE::finiteJsonNumber;
using KestrixCode::jsonio::floatArray;
using KestrixCode::jsonio::Reader;

constexpr int kFormatVersion = 1;

json nodeToJsonObj(const ParticleGraphNode& node)
{
    json j = json::object();
    j["id"] = node.id;
    j["type"] = particleNodeDesc(node.type).name;
    // Non-finite numbers are written as 0 so that the document reads back.
    j["p"] = floatArray(node.params);
    j["x"] = finiteJsonNumber(node.x);
    j["y"] = finiteJsonNumber(node.y);
    if (!node.meshId.isNull())
        j["meshId"] = graph::uuidToJson(node.meshId);
    if (!node.matId.isNull())
        j["matId"] = graph::uuidToJson(node.matId);
    return j;
}

std::string dump(const json& j)
{
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

float floatOr(Reader& r, const json& obj, const char* key)
{
    const json* v = r.member(obj, key);
    if (!v)
        return 0.0f;
    if (!v->is_number()) {
        r.ok = false;
        return 0.0f;
    }
    return r.floatOf(*v);
}

// A half of a UUID: an integer, read as its 64 bits.
uint64_t uuidHalfOr(Reader& r, const json& obj, const char* key)
{
    const json* v = r.member(obj, key);
    if (!v)
        return 0;
    if (v->is_number_unsigned())
        return v->get<uint64_t>();
    if (v->is_number_integer())
        return static_cast<uint64_t>(v->get<int64_t>());
    r.ok = false;
    return 0;
}

// A slot: {"hi", "lo"}; absent, or a value that is no object, is the zero id.
UUID uuidOr(Reader& r, const json& obj, const char* key)
{
    UUID id;
    const json* v = r.member(obj, key);
    if (v && v->is_object()) {
        id.hi = uuidHalfOr(r, *v, "hi");
        id.lo = uuidHalfOr(r, *v, "lo");
    }
    return id;
}

// A list member: null when absent or JSON null; any other non-array is damage.
const json* listOr(Reader& r, const json& obj, const char* key)
{
    const json* v = r.member(obj, key);
    return v && v->is_null() ? nullptr : r.arrayOr(obj, key);
}

// Fills `node` (a blank node) from a node object. False for a kind no
// descriptor has, before any other member is read. Ill-typed members clear
// `r.ok`.
bool readNode(Reader& r, const json& obj, ParticleGraphNode& node)
{
    const ParticleNodeDesc* desc = particleNodeDescByName(r.stringOr(obj, "type"));
    if (!desc)
        return false;
    node.type = desc->type;
    node.id = r.intOr(obj, "id", 0);
    // Parameters without an element keep 0, not the kind's defaults; a "p"
    // that is no array is ignored.
    if (const json* p = r.member(obj, "p"); p && p->is_array()) {
        for (size_t i = 0; i < 4 && i < p->size(); ++i) {
            const json& element = (*p)[i];
            if (!element.is_number()) {
                r.ok = false;
                break;
            }
            node.params[i] = r.floatOf(element);
        }
    }
    node.meshId = uuidOr(r, obj, "meshId");
    node.matId = uuidOr(r, obj, "matId");
    node.x = floatOr(r, obj, "x");
    node.y = floatOr(r, obj, "y");
    return true;
}

bool readGraph(const json& doc, ParticleGraph& out)
{
    Reader r;
    out.nextId = r.intOr(doc, "nextId", 1);
    if (const json* nodes = listOr(r, doc, "nodes")) {
        for (const json& element : *nodes) {
            if (!element.is_object())
                return false;
            ParticleGraphNode node;
            if (!readNode(r, element, node))
                continue;
            graph::raisePast(out.nextId, node.id);
            out.nodes.push_back(node);
        }
    }
    if (const json* links = listOr(r, doc, "links")) {
        for (const json& element : *links) {
            // An element that is no object still stands for a link, 0:0 -> 0:0.
            ParticleGraphLink link;
            if (element.is_object()) {
                link.srcNode = r.intOr(element, "sn", 0);
                link.srcPin = r.intOr(element, "sp", 0);
                link.dstNode = r.intOr(element, "dn", 0);
                link.dstPin = r.intOr(element, "dp", 0);
            }
            out.links.push_back(link);
        }
    }
    return r.ok;
}

} // namespace

std::string particleGraphToJson(const ParticleGraph& g)
{
    json doc = json::object();
    doc["version"] = kFormatVersion;
    doc["nextId"] = g.nextId;
    if (!g.nodes.empty()) {
        json& nodes = doc["nodes"] = json::array();
        for (const auto& node : g.nodes)
            nodes.push_back(nodeToJsonObj(node));
    }
    if (!g.links.empty()) {
        json& links = doc["links"] = json::array();
        for (const auto& l : g.links)
            links.push_back(graph::linkToObject(l.srcNode, l.srcPin, l.dstNode, l.dstPin));
    }
    return dump(doc);
}

bool particleGraphFromJson(const std::string& text, ParticleGraph& out)
{
    return graph::readDocument(text, out, readGraph);
}

std::string particleNodeToJson(const ParticleGraphNode& node)
{
    return dump(nodeToJsonObj(node));
}

bool particleNodeFromJson(const std::string& text, ParticleGraphNode& node)
{
    return graph::readDocument(text, node, [](const json& obj, ParticleGraphNode& read) {
        Reader r;
        return readNode(r, obj, read) && r.ok;
    });
}

} // namespace KE
