#include "MaterialGraph/MaterialGraphJson.h"

#include "MaterialGraph/GraphJsonRead.h"
#include "Project/JsonText.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace KE {
namespace {

using json = nlohmann::json;
using graph::raisePast;
using graph::readDocument;

constexpr int kCurrentVersion = 2;

bool tessIsDefault(const MatTessSettings& t)
{
    const MatTessSettings d;
    // A NaN compares unequal, so it counts as differing.
    return t.maxFactor == d.maxFactor && t.fadeNear == d.fadeNear && t.fadeFar == d.fadeFar &&
           t.maxDisplacement == d.maxDisplacement;
}

json matNodeToJsonObj(const MatGraphNode& node)
{
    json j = json::object();
    j["id"] = node.id;
    j["type"] = matNodeDesc(node.type).name;
    j["p"] = json::array({finiteJsonNumber(node.params[0]), finiteJsonNumber(node.params[1]),
                          finiteJsonNumber(node.params[2]), finiteJsonNumber(node.params[3])});
    j["x"] = finiteJsonNumber(node.x);
    j["y"] = finiteJsonNumber(node.y);
    if (!node.payload.empty())
        j["s"] = node.payload;
    if (!node.group.empty())
        j["g"] = node.group;
    if (!node.tooltip.empty())
        j["tt"] = node.tooltip;
    if (node.type == MatNodeType::Output && !tessIsDefault(node.tess)) {
        j["tess"] = {{"max", finiteJsonNumber(node.tess.maxFactor)},
                     {"near", finiteJsonNumber(node.tess.fadeNear)},
                     {"far", finiteJsonNumber(node.tess.fadeFar)},
                     {"maxDisp", finiteJsonNumber(node.tess.maxDisplacement)}};
    }
    return j;
}

float tessValue(const json& tess, const char* key, float fallback)
{
    const auto it = tess.find(key);
    return it != tess.end() && it->is_number() ? it->get<float>() : fallback;
}

// Fills `node` (a default node) from a node object; false for a kind no
// descriptor has. Ill-typed values throw the library's type error.
bool matNodeFromJsonObj(const json& j, MatGraphNode& node)
{
    const MatNodeDesc* desc = matNodeDescByName(j.value("type", std::string()));
    if (!desc)
        return false;
    node.id = j.value("id", 0);
    node.type = desc->type;
    if (const auto p = j.find("p"); p != j.end() && p->is_array()) {
        for (size_t i = 0; i < 4 && i < p->size(); ++i)
            node.params[i] = (*p)[i].get<float>();
    }
    node.payload = j.value("s", std::string());
    node.group = j.value("g", std::string());
    node.tooltip = j.value("tt", std::string());
    if (const auto tess = j.find("tess"); tess != j.end() && tess->is_object()) {
        const MatTessSettings d;
        node.tess.maxFactor = tessValue(*tess, "max", d.maxFactor);
        node.tess.fadeNear = tessValue(*tess, "near", d.fadeNear);
        node.tess.fadeFar = tessValue(*tess, "far", d.fadeFar);
        node.tess.maxDisplacement = tessValue(*tess, "maxDisp", d.maxDisplacement);
    }
    node.x = j.value("x", 0.0f);
    node.y = j.value("y", 0.0f);
    // A tiling of zero is read as a tiling of one.
    if (node.type == MatNodeType::UV && node.params[0] == 0.0f && node.params[1] == 0.0f) {
        node.params[0] = 1.0f;
        node.params[1] = 1.0f;
    }
    return true;
}

json matCommentToJsonObj(const MatGraphComment& c)
{
    return {{"id", c.id},
            {"t", c.text},
            {"x", finiteJsonNumber(c.x)},
            {"y", finiteJsonNumber(c.y)},
            {"w", finiteJsonNumber(c.w)},
            {"h", finiteJsonNumber(c.h)}};
}

MatGraphComment matCommentFromJsonObj(const json& j)
{
    const MatGraphComment d;
    MatGraphComment c;
    c.id = j.value("id", d.id);
    c.text = j.value("t", d.text);
    c.x = j.value("x", d.x);
    c.y = j.value("y", d.y);
    c.w = j.value("w", d.w);
    c.h = j.value("h", d.h);
    return c;
}

// Version 1 documents number the Output node's inputs 0 to 6 without
// Specular, Ambient Occlusion and Displacement.
int remapVersion1OutputPin(int pin)
{
    static constexpr int kMap[7] = {0, 1, 3, 4, 5, 6, 8};
    return pin >= 0 && pin <= 6 ? kMap[pin] : pin;
}

// The graph document, read into `graph`. Throws the library's type error on
// ill-typed values.
void readGraph(const json& doc, MaterialGraph& graph)
{
    graph.nextId = doc.value("nextId", 1);
    if (const auto nodes = doc.find("nodes"); nodes != doc.end()) {
        for (const json& element : *nodes) {
            MatGraphNode node;
            if (!matNodeFromJsonObj(element, node))
                continue;
            raisePast(graph.nextId, node.id);
            graph.nodes.push_back(std::move(node));
        }
    }
    const int version = doc.value("version", 1);
    std::unordered_set<int> outputIds;
    if (version <= 1) {
        for (const auto& node : graph.nodes)
            if (node.type == MatNodeType::Output)
                outputIds.insert(node.id);
    }
    if (const auto links = doc.find("links"); links != doc.end()) {
        for (const json& element : *links) {
            MatGraphLink link;
            if (element.is_object()) {
                link.srcNode = element.value("sn", 0);
                link.srcPin = element.value("sp", 0);
                link.dstNode = element.value("dn", 0);
                link.dstPin = element.value("dp", 0);
            }
            if (outputIds.count(link.dstNode))
                link.dstPin = remapVersion1OutputPin(link.dstPin);
            graph.links.push_back(link);
        }
    }
    if (const auto comments = doc.find("comments"); comments != doc.end()) {
        for (const json& element : *comments) {
            MatGraphComment comment = matCommentFromJsonObj(element);
            raisePast(graph.nextId, comment.id);
            graph.comments.push_back(std::move(comment));
        }
    }
}

} // namespace

namespace graph {
nlohmann::json linkToObject(int srcNode, int srcPin, int dstNode, int dstPin)
{
    return {{"sn", srcNode}, {"sp", srcPin}, {"dn", dstNode}, {"dp", dstPin}};
}
} // namespace graph

std::string materialGraphToJson(const MaterialGraph& g)
{
    json doc = json::object();
    doc["version"] = kCurrentVersion;
    doc["nextId"] = g.nextId;
    if (!g.nodes.empty()) {
        json& nodes = doc["nodes"] = json::array();
        for (const auto& node : g.nodes)
            nodes.push_back(matNodeToJsonObj(node));
    }
    if (!g.links.empty()) {
        json& links = doc["links"] = json::array();
        for (const auto& l : g.links)
            links.push_back(graph::linkToObject(l.srcNode, l.srcPin, l.dstNode, l.dstPin));
    }
    if (!g.comments.empty()) {
        json& comments = doc["comments"] = json::array();
        for (const auto& c : g.comments)
            comments.push_back(matCommentToJsonObj(c));
    }
    return jsonText(doc);
}

bool materialGraphFromJson(const std::string& text, MaterialGraph& graph)
{
    return readDocument(text, graph, [](const json& doc, MaterialGraph& read) {
        readGraph(doc, read);
        return true;
    });
}

std::string matNodeToJson(const MatGraphNode& node)
{
    return jsonText(matNodeToJsonObj(node));
}

bool matNodeFromJson(const std::string& text, MatGraphNode& node)
{
    return readDocument(text, node, matNodeFromJsonObj);
}

std::string matCommentToJson(const MatGraphComment& comment)
{
    return jsonText(matCommentToJsonObj(comment));
}

bool matCommentFromJson(const std::string& text, MatGraphComment& comment)
{
    return readDocument(text, comment, [](const json& doc, MatGraphComment& read) {
        read = matCommentFromJsonObj(doc);
        return true;
    });
}

} // namespace KE
