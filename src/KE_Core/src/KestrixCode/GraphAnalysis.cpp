#include "KestrixCode/GraphAnalysis.h"

#include <algorithm>
#include <set>
#include <utility>

#include "KestrixCode/GraphMaintenance.h"
#include "KestrixCode/LinkEditing.h"
#include "KestrixCode/VariableDefault.h"

namespace KestrixCode {

namespace {

int32_t firstDataOutput(const Node& n)
{
    return pinRanges(n).dataOutStart;
}

bool isSpawnDefaultType(PinType t)
{
    return t == PinType::Float || t == PinType::Bool || t == PinType::Int || t == PinType::String ||
           t == PinType::Double;
}

// Equal value kind and equal value; kinds other than the five never match.
bool sameDefault(const Value& a, const Value& b)
{
    if (a.type != b.type || !isSpawnDefaultType(a.type))
        return false;
    return scalarValueEquals(a, b, a.type);
}

} // namespace

std::unordered_set<int32_t> traceBody(const Graph& g, int32_t startId)
{
    std::unordered_set<int32_t> body{startId};
    std::vector<int32_t> work{startId};
    while (!work.empty()) {
        const int32_t id = work.back();
        work.pop_back();
        const Node* n = g.findNode(id);
        if (!n)
            continue;
        const PinRanges r = pinRanges(*n);
        for (const Link& l : g.links)
            if (l.srcNode == id && l.srcPin >= r.execOutStart && l.srcPin < r.dataInStart &&
                body.insert(l.dstNode).second)
                work.push_back(l.dstNode);
    }
    work.assign(body.begin(), body.end());
    while (!work.empty()) {
        const int32_t id = work.back();
        work.pop_back();
        const Node* n = g.findNode(id);
        if (!n)
            continue;
        const PinRanges r = pinRanges(*n);
        for (const Link& l : g.links)
            if (l.dstNode == id && l.dstPin >= r.dataInStart && l.dstPin < r.dataOutStart &&
                body.insert(l.srcNode).second)
                work.push_back(l.srcNode);
    }
    return body;
}

void assignSubgraphs(Graph& g)
{
    const bool recorded =
        std::any_of(g.nodes.begin(), g.nodes.end(), [](const Node& n) { return n.subgraph != 0; });
    const bool hasFunction = std::any_of(g.nodes.begin(), g.nodes.end(),
                                         [](const Node& n) { return n.type == NodeType::Function; });
    if (recorded || !hasFunction)
        return;
    std::unordered_set<int32_t> eventBodies;
    for (const Node& n : g.nodes)
        if (n.type == NodeType::Event)
            eventBodies.merge(traceBody(g, n.id));
    std::vector<int32_t> functions;
    for (const Node& n : g.nodes)
        if (n.type == NodeType::Function)
            functions.push_back(n.id);
    for (int32_t fn : functions) {
        if (Node* entry = g.findNode(fn))
            entry->subgraph = fn;
        for (int32_t id : traceBody(g, fn)) {
            if (id == fn || eventBodies.count(id))
                continue;
            Node* member = g.findNode(id);
            if (member && member->subgraph == 0)
                member->subgraph = fn;
        }
    }
}

std::vector<int32_t> widgetCreatorsWithoutShow(const Graph& g)
{
    std::vector<int32_t> reported;
    for (const Node& creator : g.nodes) {
        if (creator.type != NodeType::CreateWidget)
            continue;
        std::vector<std::pair<int32_t, int32_t>> work{{creator.id, firstDataOutput(creator)}};
        std::set<std::pair<int32_t, int32_t>> visited(work.begin(), work.end());
        auto visit = [&](const Node& n) {
            const std::pair<int32_t, int32_t> pin{n.id, firstDataOutput(n)};
            if (visited.insert(pin).second)
                work.push_back(pin);
        };
        bool used = false;
        while (!work.empty() && !used) {
            const auto [nodeId, pin] = work.back();
            work.pop_back();
            for (const Link& l : g.links) {
                if (l.srcNode != nodeId || l.srcPin != pin)
                    continue;
                const Node* dst = g.findNode(l.dstNode);
                if (!dst || dst->type == NodeType::HideWidget || dst->type == NodeType::DestroyWidget)
                    continue;
                if (dst->type != NodeType::SetVariable) {
                    used = true;
                    break;
                }
                visit(*dst);
                for (const Node& reader : g.nodes)
                    if (reader.type == NodeType::GetVariable && reader.s == dst->s)
                        visit(reader);
            }
        }
        if (!used)
            reported.push_back(creator.id);
    }
    return reported;
}

std::vector<SpawnPin> spawnPinsOf(const Graph& classGraph)
{
    std::vector<SpawnPin> pins;
    for (const Variable& v : classGraph.variables) {
        if (!v.spawn || v.access != 0 || v.scope != 0)
            continue;
        pins.push_back(SpawnPin{v.name, v.type, v.arr, v.typeName, v.ctr, v.keyType, v.keyTypeName,
                                variableDefaultValue(v)});
    }
    return pins;
}

FuncParam spawnParamOf(const SpawnPin& pin)
{
    return FuncParam{pin.name, pin.type, pin.arr, pin.typeName, pin.ctr, pin.keyType, pin.keyTypeName};
}

bool sameSpawnParam(const FuncParam& a, const FuncParam& b)
{
    return a.name == b.name && a.type == b.type && a.arr == b.arr && a.typeName == b.typeName &&
           effectiveContainer(a.arr, a.ctr) == effectiveContainer(b.arr, b.ctr) && a.keyType == b.keyType &&
           a.keyTypeName == b.keyTypeName;
}

bool syncSpawnPins(Graph& g, int32_t nodeId, const std::vector<SpawnPin>& pins,
                   const std::vector<SpawnPin>* previous)
{
    Node* node = g.findNode(nodeId);
    if (!node || node->type != NodeType::CreateWidget)
        return false;

    std::unordered_map<std::string, size_t> oldIndex;
    for (size_t o = 0; o < node->params.size(); ++o)
        oldIndex.try_emplace(node->params[o].name, o);

    std::vector<FuncParam> params;
    std::unordered_map<int32_t, Value> defaults;
    for (size_t i = 0; i < pins.size(); ++i) {
        const SpawnPin& pin = pins[i];
        const FuncParam param = spawnParamOf(pin);
        params.push_back(param);
        if (effectiveContainer(pin.arr, pin.ctr) != ContainerKind::None || !isSpawnDefaultType(pin.type))
            continue;
        Value chosen = pin.defaultValue;
        if (auto o = oldIndex.find(pin.name);
            o != oldIndex.end() && sameSpawnParam(node->params[o->second], param)) {
            if (auto stored = node->pinDefaults.find(static_cast<int32_t>(o->second));
                stored != node->pinDefaults.end())
                chosen = stored->second;
        }
        if (previous) {
            auto prev = std::find_if(previous->begin(), previous->end(),
                                     [&](const SpawnPin& p) { return p.name == pin.name; });
            if (prev != previous->end() && sameSpawnParam(spawnParamOf(*prev), param) &&
                sameDefault(prev->defaultValue, chosen))
                chosen = pin.defaultValue; // never changed by the user: follow the class
        }
        defaults[static_cast<int32_t>(i)] = std::move(chosen);
    }

    bool unchanged = params.size() == node->params.size() && defaults.size() == node->pinDefaults.size();
    for (size_t k = 0; unchanged && k < params.size(); ++k)
        unchanged = sameSpawnParam(params[k], node->params[k]);
    for (auto it = defaults.begin(); unchanged && it != defaults.end(); ++it) {
        auto old = node->pinDefaults.find(it->first);
        unchanged = old != node->pinDefaults.end() && sameDefault(old->second, it->second);
    }
    if (unchanged)
        return false;

    const LinkRemapSnapshot snapshot = captureLinkRemapSnapshot(g, {nodeId});
    node->params = std::move(params);
    node->pinDefaults = std::move(defaults);
    remapLinksFromSnapshot(g, snapshot);
    return true;
}

} // namespace KestrixCode
