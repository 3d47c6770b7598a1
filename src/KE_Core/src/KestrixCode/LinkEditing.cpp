#include "KestrixCode/LinkEditing.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "KestrixCode/GraphMaintenance.h"

namespace KestrixCode {

namespace {

bool inRange(int32_t p, int32_t start, int32_t end)
{
    return p >= start && p < end;
}

bool isDataReroute(const Node& n)
{
    return n.type == NodeType::Reroute && !n.hasArg;
}

bool isLoop(NodeType t)
{
    return t == NodeType::ForEach || t == NodeType::ForEachSet || t == NodeType::ForEachMap;
}

bool isNumberFamily(PinType t)
{
    return t == PinType::Float || t == PinType::Bool || t == PinType::Int || t == PinType::Double;
}

bool isVectorFamily(PinType t)
{
    return t == PinType::Color || t == PinType::Vec3 || t == PinType::Vec4;
}

std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

bool namesAgree(const char* a, const char* b)
{
    return !a || !b || *a == '\0' || *b == '\0' || std::string_view(a) == std::string_view(b);
}

// A missing pin counts as a single unnamed Float.
PinDesc dataPinOr(const Node& node, bool input, int32_t index)
{
    PinDesc pin;
    pin.type = PinType::Float;
    dataPinDescOf(node, input, index, pin);
    return pin;
}

void eraseLinks(Graph& g, auto pred)
{
    std::erase_if(g.links, pred);
}

} // namespace

PinRanges pinRanges(const Node& node)
{
    const NodeSigCounts c = signatureCountsOf(node);
    PinRanges r;
    r.execOutStart = c.execIn;
    r.dataInStart = r.execOutStart + c.execOut;
    r.dataOutStart = r.dataInStart + c.dataIn;
    r.end = r.dataOutStart + c.dataOut;
    return r;
}

bool canConvertPinType(PinType from, PinType to)
{
    if (from == to)
        return true;
    if (isNumberFamily(from) && isNumberFamily(to))
        return true;
    const bool enumPair = (from == PinType::Enum && to != PinType::Bool && isNumberFamily(to)) ||
                          (to == PinType::Enum && from != PinType::Bool && isNumberFamily(from));
    return enumPair || (isVectorFamily(from) && isVectorFamily(to));
}

bool dataWireAllowed(const Node& src, int32_t outIndex, const Node& dst, int32_t inIndex)
{
    const PinDesc o = dataPinOr(src, false, outIndex);
    const PinDesc i = dataPinOr(dst, true, inIndex);
    if (!canConvertPinType(o.type, i.type) || o.arr != i.arr)
        return false;
    const ContainerKind kind = effectiveContainer(o.arr, o.ctr);
    if (kind != effectiveContainer(i.arr, i.ctr))
        return false;
    if (kind != ContainerKind::None) {
        if (o.type != i.type)
            return false;
        if (kind == ContainerKind::Map &&
            (o.keyType != i.keyType || !namesAgree(o.keyTypeName, i.keyTypeName)))
            return false;
    }
    if (o.type == PinType::Enum || o.type == PinType::Struct)
        return namesAgree(o.typeName, i.typeName);
    return true;
}

bool Graph::connect(int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin)
{
    const Node* src = findNode(srcNode);
    const Node* dst = findNode(dstNode);
    if (!src || !dst || srcNode == dstNode)
        return false;
    const PinRanges s = pinRanges(*src);
    const PinRanges d = pinRanges(*dst);
    if (inRange(srcPin, s.execOutStart, s.dataInStart) && inRange(dstPin, d.execInStart, d.execOutStart)) {
        eraseLinks(*this, [&](const Link& l) { return l.srcNode == srcNode && l.srcPin == srcPin; });
        links.push_back({srcNode, srcPin, dstNode, dstPin});
        return true;
    }
    if (!inRange(srcPin, s.dataOutStart, s.end) || !inRange(dstPin, d.dataInStart, d.dataOutStart))
        return false;
    if (!dataWireAllowed(*src, srcPin - s.dataOutStart, *dst, dstPin - d.dataInStart))
        return false;
    eraseLinks(*this, [&](const Link& l) { return l.dstNode == dstNode && l.dstPin == dstPin; });
    links.push_back({srcNode, srcPin, dstNode, dstPin});
    return true;
}

bool conversionNodeFor(PinType from, ContainerKind fromKind, PinType to, ContainerKind toKind, NodeType& out)
{
    if (from == PinType::Exec || to == PinType::Exec)
        return false;
    if (from == to && fromKind == ContainerKind::Set && toKind == ContainerKind::Array) {
        out = NodeType::SetToArray;
        return true;
    }
    if (from == to && fromKind == ContainerKind::Array && toKind == ContainerKind::Set) {
        out = NodeType::SetFromArray;
        return true;
    }
    if (from == to || fromKind != ContainerKind::None || toKind != ContainerKind::None ||
        canConvertPinType(from, to))
        return false;
    if (to != PinType::String)
        return false;
    if (isNumberFamily(from)) {
        out = NodeType::ToString;
        return true;
    }
    if (from == PinType::Enum) {
        out = NodeType::EnumToString;
        return true;
    }
    return false;
}

bool connectWithConversion(Graph& g, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin,
                           const std::vector<NodeType>& forbidden)
{
    const Node* src = g.findNode(srcNode);
    const Node* dst = g.findNode(dstNode);
    if (!src || !dst || srcNode == dstNode)
        return false;
    const PinRanges s = pinRanges(*src);
    const PinRanges d = pinRanges(*dst);
    if (!inRange(srcPin, s.dataOutStart, s.end) || !inRange(dstPin, d.dataInStart, d.dataOutStart))
        return false;
    PinDesc o, i;
    dataPinDescOf(*src, false, srcPin - s.dataOutStart, o);
    const std::string srcTypeName = text(o.typeName);
    dataPinDescOf(*dst, true, dstPin - d.dataInStart, i);
    if (o.type == PinType::Exec || i.type == PinType::Exec)
        return false;
    NodeType kind;
    if (!conversionNodeFor(o.type, effectiveContainer(o.arr, o.ctr), i.type, effectiveContainer(i.arr, i.ctr),
                           kind))
        return false;
    if (std::find(forbidden.begin(), forbidden.end(), kind) != forbidden.end())
        return false;

    Node conv;
    conv.type = kind;
    if (kind == NodeType::SetToArray || kind == NodeType::SetFromArray)
        conv.propType = o.type;
    if (o.type == PinType::Enum || o.type == PinType::Struct)
        conv.typeName = srcTypeName;
    conv.subgraph = src->subgraph;
    conv.pos = {(src->pos[0] + dst->pos[0]) * 0.5f, (src->pos[1] + dst->pos[1]) * 0.5f};
    const int32_t id = g.addNode(std::move(conv)); // src and dst may move from here on
    const PinRanges c = pinRanges(*g.findNode(id));
    if (g.connect(srcNode, srcPin, id, c.dataInStart) && g.connect(id, c.dataOutStart, dstNode, dstPin)) {
        inferUserTypeNames(g);
        return true;
    }
    g.removeNode(id);
    return false;
}

bool applyPinDesc(Node& reroute, const PinDesc& pin)
{
    // Copy first: the description may point into this very node.
    const std::string typeName = text(pin.typeName);
    const std::string keyTypeName = text(pin.keyTypeName);
    const ContainerKind ctr = pin.arr ? effectiveContainer(pin.arr, pin.ctr) : ContainerKind::None;
    const bool changed = reroute.propType != pin.type || reroute.arr != pin.arr || reroute.ctr != ctr ||
                         reroute.typeName != typeName || reroute.keyTypeName != keyTypeName ||
                         reroute.keyType != pin.keyType;
    reroute.propType = pin.type;
    reroute.arr = pin.arr;
    reroute.ctr = ctr;
    reroute.typeName = typeName;
    reroute.keyTypeName = keyTypeName;
    reroute.keyType = pin.keyType;
    return changed;
}

void dropStaleRerouteOutputs(Graph& g, const Node& reroute)
{
    const int32_t id = reroute.id;
    eraseLinks(g, [&](const Link& l) {
        if (l.srcNode != id || l.srcPin != 1)
            return false;
        const Node* dst = g.findNode(l.dstNode);
        if (!dst)
            return true;
        if (isDataReroute(*dst) && l.dstPin == 0)
            return false;
        return !dataWireAllowed(reroute, 0, *dst, l.dstPin - pinRanges(*dst).dataInStart);
    });
}

bool propagateRerouteTypes(Graph& g)
{
    bool any = false;
    for (size_t pass = 0; pass <= g.nodes.size(); ++pass) {
        bool changed = false;
        // Only wires leaving knots into plain nodes are removed below, never
        // the knot inputs walked here, so a copy of the list is safe to walk.
        const std::vector<Link> links = g.links;
        for (const Link& l : links) {
            Node* knot = g.findNode(l.dstNode);
            const Node* src = g.findNode(l.srcNode);
            if (!knot || !isDataReroute(*knot) || l.dstPin != 0 || !src)
                continue;
            PinDesc pin;
            if (!dataPinDescOf(*src, false, l.srcPin - pinRanges(*src).dataOutStart, pin))
                continue;
            if (applyPinDesc(*knot, pin)) {
                dropStaleRerouteOutputs(g, *knot);
                changed = true;
            }
        }
        any = any || changed;
        if (!changed)
            break;
    }
    return any;
}

void adoptRerouteType(Graph& g, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin)
{
    Node* src = g.findNode(srcNode);
    Node* dst = g.findNode(dstNode);
    if (!src || !dst || srcNode == dstNode)
        return;
    if (isDataReroute(*dst) && dstPin == 0) {
        PinDesc pin;
        if (!dataPinDescOf(*src, false, srcPin - pinRanges(*src).dataOutStart, pin) ||
            !applyPinDesc(*dst, pin))
            return;
        eraseLinks(g, [&](const Link& l) { return l.dstNode == dstNode && l.dstPin == 0; });
        dropStaleRerouteOutputs(g, *dst);
        propagateRerouteTypes(g);
        return;
    }
    if (isDataReroute(*src) && srcPin == 1) {
        const bool fed = std::any_of(g.links.begin(), g.links.end(),
                                     [&](const Link& l) { return l.dstNode == srcNode && l.dstPin == 0; });
        if (fed)
            return;
        PinDesc pin;
        if (!dataPinDescOf(*dst, true, dstPin - pinRanges(*dst).dataInStart, pin) || !applyPinDesc(*src, pin))
            return;
        dropStaleRerouteOutputs(g, *src);
        propagateRerouteTypes(g);
    }
}

const Node& rerouteOrigin(const Graph& g, const Node& node, int32_t pin, int32_t& originPin)
{
    originPin = pin;
    const Node* cur = &node;
    for (size_t steps = 0; cur->type == NodeType::Reroute && steps < g.nodes.size(); ++steps) {
        auto in = std::find_if(g.links.begin(), g.links.end(),
                               [&](const Link& l) { return l.dstNode == cur->id && l.dstPin == 0; });
        const Node* src = in == g.links.end() ? nullptr : g.findNode(in->srcNode);
        if (!src) {
            originPin = 0;
            return *cur;
        }
        originPin = in->srcPin;
        cur = src;
    }
    return *cur;
}

void adoptForEachElementType(Graph& g, int32_t srcNode, int32_t srcPin, int32_t dstNode, int32_t dstPin)
{
    Node* loop = g.findNode(dstNode);
    const Node* src = g.findNode(srcNode);
    if (!loop || !isLoop(loop->type) || dstPin != 3 || !src)
        return;
    PinDesc pin;
    if (!dataPinDescOf(*src, false, srcPin - pinRanges(*src).dataOutStart, pin) || !pin.arr)
        return;
    const ContainerKind kind = pin.ctr == ContainerKind::None ? ContainerKind::Array : pin.ctr;
    const ContainerKind wanted = loop->type == NodeType::ForEach      ? ContainerKind::Array
                                 : loop->type == NodeType::ForEachSet ? ContainerKind::Set
                                                                      : ContainerKind::Map;
    if (kind != wanted)
        return;
    const std::string typeName = text(pin.typeName);
    const std::string keyTypeName = text(pin.keyTypeName);
    auto dropFrom = [&](int32_t outPin) {
        eraseLinks(g, [&](const Link& l) { return l.srcNode == dstNode && l.srcPin == outPin; });
    };
    if (loop->type == NodeType::ForEachMap &&
        (pin.keyType != loop->keyType || (!keyTypeName.empty() && keyTypeName != loop->keyTypeName))) {
        loop->keyType = pin.keyType;
        loop->keyTypeName = keyTypeName;
        dropFrom(4);
    }
    if (pin.type != loop->propType || (!typeName.empty() && typeName != loop->typeName)) {
        loop->propType = pin.type;
        loop->typeName =
            (pin.type == PinType::Enum || pin.type == PinType::Struct) ? typeName : std::string();
        dropFrom(loop->type == NodeType::ForEachMap ? 5 : 4);
    }
    if (loop->propType != PinType::Object)
        return;
    std::string elementClass;
    if (src->type == NodeType::GetVariable || src->type == NodeType::SetVariable) {
        if (const Variable* var = g.findVariableOrInherited(src->s))
            elementClass = var->className;
    } else if (!isLoop(src->type)) {
        elementClass = src->s;
    }
    if (!elementClass.empty())
        loop->s = elementClass;
}

std::vector<int32_t> duplicateNodes(Graph& g, const std::vector<int32_t>& ids, float dx, float dy)
{
    const std::vector<Link> before = g.links;
    std::unordered_map<int32_t, int32_t> copies;
    std::vector<int32_t> created;
    for (int32_t id : ids) {
        const Node* n = g.findNode(id);
        if (!n || n->type == NodeType::Event || n->type == NodeType::Function)
            continue;
        Node copy = *n;
        copy.pos = {copy.pos[0] + dx, copy.pos[1] + dy};
        const int32_t newId = g.addNode(std::move(copy));
        copies[id] = newId;
        created.push_back(newId);
    }
    for (const Link& l : before) {
        auto s = copies.find(l.srcNode);
        auto d = copies.find(l.dstNode);
        if (s != copies.end() && d != copies.end())
            g.links.push_back({s->second, l.srcPin, d->second, l.dstPin});
    }
    return created;
}

} // namespace KestrixCode
