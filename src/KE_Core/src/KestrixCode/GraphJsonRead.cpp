// Readers of the graph JSON. Unreadable parts of a good document (unknown
// node kinds, links to missing nodes, nameless variables and events, ...)
// are dropped as they come; a member of the wrong JSON type marks the whole
// document damaged, and then the target is left as it was. After reading,
// the maintenance passes bring the graph in line with the current
// functions, events, user types and reroute knots.

#include "KestrixCode/GraphJson.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Diagnostics/Log.h"
#include "KestrixCode/GraphAnalysis.h"
#include "KestrixCode/GraphJsonValues.h"
#include "KestrixCode/GraphMaintenance.h"
#include "KestrixCode/LinkEditing.h"
#include "KestrixCode/PullSources.h"
#include "Project/TypeRegistry.h"

namespace KE::graph {

bool linkFromArray(const nlohmann::json& a, int32_t& srcNode, int32_t& srcPin, int32_t& dstNode,
                   int32_t& dstPin)
{
    if (!a.is_array() || a.size() < 4)
        return false;
    int32_t v[4];
    for (size_t k = 0; k < 4; ++k) {
        if (!a[k].is_number_integer())
            return false;
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        const int64_t n = a[k].is_number_unsigned()
                              ? static_cast<int64_t>(std::min<uint64_t>(a[k].get<uint64_t>(), kMax))
                              : a[k].get<int64_t>();
        v[k] = static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), kMax));
    }
    srcNode = v[0];
    srcPin = v[1];
    dstNode = v[2];
    dstPin = v[3];
    return true;
}

} // namespace KE::graph

namespace KestrixCode {

using namespace jsonio;

namespace {

void warn(const char* text)
{
    KE_LOG(KestrixCode, Warning, "%s", text);
}

FuncParam paramFromJsonObj(Reader& r, const json& o)
{
    FuncParam p;
    if (!o.is_object()) {
        r.ok = false;
        return p;
    }
    p.name = r.stringOr(o, "name");
    p.type = r.pinOr(o, "type", PinType::Float);
    p.arr = r.boolOr(o, "arr", false);
    p.typeName = r.stringOr(o, "typeName");
    p.ctr = static_cast<ContainerKind>(r.byteOr(o, "ctr", 0));
    if (p.ctr != ContainerKind::None)
        p.arr = true;
    p.keyType = r.pinOr(o, "keyType", PinType::String);
    p.keyTypeName = r.stringOr(o, "keyTypeName");
    return p;
}

std::vector<FuncParam> paramsFromJson(Reader& r, const json& o, const char* key)
{
    std::vector<FuncParam> out;
    if (const json* list = r.arrayOr(o, key))
        for (const json& e : *list)
            out.push_back(paramFromJsonObj(r, e));
    return out;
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

// False when the node's kind is unknown (the node is dropped).
bool nodeFromJsonObj(Reader& r, const json& o, Node& n)
{
    if (!o.is_object()) {
        r.ok = false;
        return false;
    }
    n.id = r.intOr(o, "id", 0);
    if (!nodeTypeFromName(r.stringOr(o, "type"), n.type))
        return false;
    r.floats(r.member(o, "pos"), n.pos);
    n.elem = r.intOr(o, "elem", 0);
    n.s = r.stringOr(o, "s");
    n.propType = r.pinOr(o, "propType", PinType::Float);
    n.hasArg = r.boolOr(o, "hasArg", false);
    n.access = r.intOr(o, "access", 0);
    n.isVirtual = r.boolOr(o, "virtual", false);
    const int32_t runOn = r.intOr(o, "runOn", 0);
    n.runOn = (runOn >= 0 && runOn <= 3) ? static_cast<uint8_t>(runOn) : 0;
    n.anyClient = r.boolOr(o, "anyClient", false) && n.runOn == 1;
    r.floats(r.member(o, "f"), n.f);
    r.floats(r.member(o, "xform"), n.xform);
    n.params = paramsFromJson(r, o, "params");
    n.results = paramsFromJson(r, o, "results");
    n.subgraph = r.intOr(o, "subgraph", 0);
    n.arr = r.boolOr(o, "arr", false);
    n.ctr = static_cast<ContainerKind>(r.byteOr(o, "ctr", 0));
    if (n.ctr != ContainerKind::None)
        n.arr = true;
    n.keyType = r.pinOr(o, "keyType", PinType::String);
    n.keyTypeName = r.stringOr(o, "keyTypeName");
    n.typeName = r.stringOr(o, "typeName");
    n.className = r.stringOr(o, "className");
    if (const json* defaults = r.arrayOr(o, "pinDefaults")) {
        for (const json& e : *defaults) {
            if (!e.is_object())
                continue;
            const int32_t index = r.intOr(e, "i", -1);
            if (index >= 0)
                n.pinDefaults[index] = r.taggedValue(e);
        }
    }
    return true;
}

void readPull(Reader& r, const json& o, Variable& v)
{
    const json* p = r.objectOr(o, "pull");
    if (!p || p->empty())
        return;
    const std::string src = r.stringOr(*p, "src");
    const std::string var = r.stringOr(*p, "var");
    const std::string ref = r.stringOr(*p, "ref");
    const bool bind = r.boolOr(*p, "bind", false);
    const std::string pulledMember = r.stringOr(*p, "member");
    const std::string pullClass = r.stringOr(*p, "class");
    if (!r.ok || v.scope != 0 || src.empty() || var.empty())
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
        KE_LOG(
            KestrixCode, Warning,
            "KestrixCode: variable '%s' pulls from unknown source '%s' (saved by a newer engine?) - Pull on "
            "Construct dropped",
            v.name.c_str(), src.c_str());
        return;
    }
    v.pullSrc = src;
    v.pullVar = var;
    v.pullMember = pulledMember;
    if (src == "Creator")
        v.pullClass = pullClass;
    if (bind && v.rep) {
        KE_LOG(KestrixCode, Warning,
               "KestrixCode: variable '%s' is Replicated and cannot be bound - Bind To dropped, Pull on "
               "Construct "
               "kept",
               v.name.c_str());
    } else if (bind) {
        v.pullBind = true;
        if (src == "Ref")
            v.pullRef = ref;
    }
}

std::vector<Value> scalarList(Reader& r, const json& o, const char* key, bool wanted, PinType type)
{
    std::vector<Value> out;
    const json* list = r.arrayOr(o, key);
    if (wanted && list)
        for (const json& e : *list)
            out.push_back(r.scalarValue(e, type));
    return out;
}

// False when the variable has no name (it is dropped).
bool variableFromJsonObj(Reader& r, const json& o, Variable& v)
{
    if (!o.is_object()) {
        r.ok = false;
        return false;
    }
    v.name = r.stringOr(o, "name");
    if (v.name.empty())
        return false;
    v.type = r.pinOr(o, "type", PinType::Float);
    v.s = r.stringOr(o, "s");
    v.access = r.intOr(o, "access", 0);
    v.scope = r.intOr(o, "scope", 0);
    const bool isObject = v.type == PinType::Object;
    v.rep = r.boolOr(o, "rep", false) && !isObject;
    v.repNotify = r.boolOr(o, "repNotify", false) && !isObject && v.rep;
    v.saveGame = r.boolOr(o, "saveGame", false) && v.type != PinType::Exec && !isObject && v.scope == 0;
    v.spawn = r.boolOr(o, "spawn", false) && v.access == 0 && v.scope == 0;
    v.notifyChange = r.boolOr(o, "notifyChange", false) && v.scope == 0;
    v.arr = r.boolOr(o, "arr", false);
    v.ctr = static_cast<ContainerKind>(r.byteOr(o, "ctr", 0));
    if (v.ctr != ContainerKind::None)
        v.arr = true;
    v.keyType = r.pinOr(o, "keyType", PinType::String);
    v.keyTypeName = r.stringOr(o, "keyTypeName");
    v.items = scalarList(r, o, "items", v.arr, v.type);
    v.keys = scalarList(r, o, "keys", v.ctr == ContainerKind::Map, v.keyType);
    v.className = r.stringOr(o, "className");
    v.typeName = r.stringOr(o, "typeName");
    if (const json* d = r.objectOr(o, "structDefaults"))
        for (const auto& [field, entry] : d->items())
            if (entry.is_object())
                v.structDefaults[field] = r.taggedValue(entry);
    readPull(r, o, v);
    r.floats(r.member(o, "f"), v.f);
    r.floats(r.member(o, "xform"), v.xform);
    return true;
}

// False for an element that is not an object or has no name (it is dropped).
bool eventDeclFromJsonObj(Reader& r, const json& o, EventDecl& e)
{
    if (!o.is_object())
        return false;
    e.name = r.stringOr(o, "name");
    e.hasArg = r.boolOr(o, "hasArg", false);
    e.argType = r.pinOr(o, "argType", PinType::Float);
    e.typeName = r.stringOr(o, "typeName");
    return !e.name.empty();
}

bool commentFromJsonObj(Reader& r, const json& o, GraphComment& c)
{
    if (!o.is_object())
        return false;
    c.id = r.intOr(o, "id", 0);
    c.text = r.stringOr(o, "text");
    r.floats(r.member(o, "pos"), c.pos);
    r.floats(r.member(o, "size"), c.size);
    c.subgraph = r.intOr(o, "subgraph", 0);
    return true;
}

void extractFromJsonObj(Reader& r, const json& o, ExtractSpec& spec)
{
    spec.structName.clear();
    spec.map.clear();
    if (!o.is_object())
        return;
    spec.structName = r.stringOr(o, "struct");
    if (spec.structName.empty())
        return;
    KE::StructDef def;
    const bool known = KE::TypeRegistry::instance().getStruct(spec.structName, def);
    const json* map = r.arrayOr(o, "map");
    if (!map)
        return;
    for (const json& e : *map) {
        if (!e.is_object())
            continue;
        ExtractMapEntry entry{r.stringOr(e, "member"), r.stringOr(e, "var")};
        if (entry.member.empty() || entry.var.empty())
            continue;
        if (const KE::StructField* field = known ? def.findField(entry.member) : nullptr)
            entry.member = field->name;
        if (!spec.entryFor(entry.member))
            spec.map.push_back(std::move(entry));
    }
}

json parse(const std::string& text)
{
    return json::parse(text, nullptr, false);
}

void raisePast(int32_t& nextId, int32_t id)
{
    if (id >= nextId)
        nextId = id == std::numeric_limits<int32_t>::max() ? id : id + 1;
}

// The maintenance passes, in the order the reader owes them.
void maintain(Graph& g)
{
    inferEventDecls(g);
    std::vector<int32_t> mirrored;
    for (const Node& n : g.nodes) {
        const bool function =
            n.type == NodeType::Function || n.type == NodeType::CallFunction || n.type == NodeType::Return;
        const bool userType = (n.type == NodeType::MakeStruct || n.type == NodeType::BreakStruct ||
                               n.type == NodeType::SwitchOnEnum) &&
                              !n.typeName.empty();
        if (function || userType)
            mirrored.push_back(n.id);
    }
    const LinkRemapSnapshot snapshot = captureLinkRemapSnapshot(g, mirrored);
    syncFunctionSignatures(g);
    inferUserTypeNames(g);
    syncTypeSignatures(g);
    remapLinksFromSnapshot(g, snapshot);
    propagateRerouteTypes(g);
    assignSubgraphs(g);
}

// Reads the document into `g`; false when a member is damaged.
bool readGraph(const json& doc, Graph& g)
{
    Reader r;
    g.nextId = r.intOr(doc, "nextId", 1);

    if (const json* nodes = r.arrayOr(doc, "nodes")) {
        for (const json& e : *nodes) {
            Node n;
            if (!nodeFromJsonObj(r, e, n))
                continue;
            raisePast(g.nextId, n.id);
            g.nodes.push_back(std::move(n));
        }
    }

    if (const json* links = r.arrayOr(doc, "links")) {
        for (const json& e : *links) {
            Link l;
            if (!KE::graph::linkFromArray(e, l.srcNode, l.srcPin, l.dstNode, l.dstPin)) {
                // A link with a non-number where a pin or node id belongs is damage;
                // other shapes are simply skipped.
                if (e.is_array() && e.size() >= 4)
                    r.ok = false;
                continue;
            }
            const Node* src = g.findNode(l.srcNode);
            if (!src || !g.findNode(l.dstNode))
                continue;
            // Create Object's output that used to be pin 2 is pin 4 now.
            if (src->type == NodeType::CreateObject && l.srcPin == 2)
                l.srcPin = 4;
            g.links.push_back(l);
        }
    }

    if (const json* vars = r.arrayOr(doc, "variables")) {
        for (const json& e : *vars) {
            Variable v;
            if (variableFromJsonObj(r, e, v))
                g.variables.push_back(std::move(v));
        }
    }

    if (const json* events = r.arrayOr(doc, "events")) {
        for (const json& e : *events) {
            EventDecl decl;
            if (!eventDeclFromJsonObj(r, e, decl))
                continue;
            if (decl.name == "PreConstruct")
                warn("Custom event 'PreConstruct' is now an engine event: on a widget it fires by itself on "
                     "creation, "
                     "before Construct");
            if (!g.findEvent(decl.name))
                g.events.push_back(std::move(decl));
        }
    }

    if (const json* comments = r.arrayOr(doc, "comments")) {
        for (const json& e : *comments) {
            GraphComment c;
            if (!commentFromJsonObj(r, e, c))
                continue;
            if (c.id < 1)
                c.id = g.nextId; // and the counter moves past it below
            raisePast(g.nextId, c.id);
            g.comments.push_back(std::move(c));
        }
    }

    if (const json* extract = r.objectOr(doc, "extract"))
        extractFromJsonObj(r, *extract, g.extract);

    if (!r.ok)
        return false;

    const bool emitsOnDestroyed = std::any_of(g.nodes.begin(), g.nodes.end(), [](const Node& n) {
        return n.type == NodeType::EmitEvent && n.s == "OnDestroyed";
    });
    if (emitsOnDestroyed)
        warn("Custom event 'OnDestroyed' is emitted by this graph, but 'OnDestroyed' is now an engine event: "
             "everything bound to an instance also receives it when that instance is destroyed");

    maintain(g);
    return true;
}

// Parses `text` as one object and reads a record from it; `out` is replaced
// only when the reader accepts the record and nothing in it is damaged.
template <typename T, typename ReadFn>
bool recordFromJson(const std::string& text, T& out, ReadFn read)
{
    try {
        const json o = parse(text);
        if (!o.is_object())
            return false;
        Reader r;
        T record;
        if (!read(r, o, record) || !r.ok)
            return false;
        out = std::move(record);
        return true;
    } catch (const std::exception&) {
        return false; // out of memory while reading: nothing was changed
    }
}

} // namespace

bool fromJson(const std::string& text, Graph& out)
{
    try {
        const json doc = parse(text);
        if (!doc.is_object())
            return false;
        Graph g;
        if (!readGraph(doc, g))
            return false;
        out = std::move(g);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool nodeFromJson(const std::string& text, Node& out)
{
    return recordFromJson(text, out,
                          [](Reader& r, const json& o, Node& n) { return nodeFromJsonObj(r, o, n); });
}

bool variableFromJson(const std::string& text, Variable& out)
{
    return recordFromJson(text, out,
                          [](Reader& r, const json& o, Variable& v) { return variableFromJsonObj(r, o, v); });
}

bool eventDeclFromJson(const std::string& text, EventDecl& out)
{
    return recordFromJson(
        text, out, [](Reader& r, const json& o, EventDecl& e) { return eventDeclFromJsonObj(r, o, e); });
}

bool commentFromJson(const std::string& text, GraphComment& out)
{
    return recordFromJson(text, out, [](Reader& r, const json& o, GraphComment& c) {
        return commentFromJsonObj(r, o, c) && c.id > 0;
    });
}

bool extractFromJson(const std::string& text, ExtractSpec& out)
{
    return recordFromJson(text, out, [](Reader& r, const json& o, ExtractSpec& spec) {
        extractFromJsonObj(r, o, spec);
        return true;
    });
}

} // namespace KestrixCode
