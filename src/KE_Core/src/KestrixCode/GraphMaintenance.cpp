#include "KestrixCode/GraphMaintenance.h"

#include <algorithm>
#include <unordered_set>

#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/LinkEditing.h"
#include "KestrixCode/NodeSignature.h"
#include "Project/TypeRegistry.h"

namespace KestrixCode {

namespace {

bool isStructKind(NodeType t)
{
    return t == NodeType::MakeStruct || t == NodeType::BreakStruct || t == NodeType::GetStructField ||
           t == NodeType::SetStructField;
}

bool isEnumKind(NodeType t)
{
    return t == NodeType::EnumValue || t == NodeType::SwitchOnEnum;
}

// A renamed enum entry's former name becomes its current name.
void retarget(std::string& text, const std::string& enumType)
{
    if (text.empty() || enumType.empty())
        return;
    KE::EnumDef def;
    if (!KE::TypeRegistry::instance().getEnum(enumType, def) || def.isLiveName(text))
        return;
    if (const KE::EnumEntry* entry = def.findEntry(text))
        text = entry->name;
}

FuncParam paramFromField(const KE::StructField& field)
{
    FuncParam p;
    p.name = field.name;
    p.type = field.type;
    p.arr = field.isArray;
    p.typeName = field.typeName;
    return p;
}

void rekeyStructDefaults(Variable& var, const KE::StructDef& def)
{
    std::unordered_map<std::string, Value> old = std::move(var.structDefaults);
    std::unordered_map<std::string, Value> fresh;
    for (const KE::StructField& field : def.fields) {
        const std::string key =
            def.storedKey(field, [&](const std::string& name) { return old.count(name) > 0; });
        if (key.empty())
            continue;
        auto it = old.find(key);
        Value value = std::move(it->second);
        old.erase(it);
        if (field.type == PinType::Enum)
            retarget(value.s, field.typeName);
        fresh[field.name] = std::move(value);
    }
    for (auto& [key, value] : old)
        fresh.try_emplace(key, std::move(value)); // values of removed fields are kept
    var.structDefaults = std::move(fresh);
}

void syncVariable(Variable& var)
{
    if (var.type == PinType::Enum) {
        retarget(var.s, var.typeName);
        for (Value& item : var.items)
            retarget(item.s, var.typeName);
    }
    if (effectiveContainer(var.arr, var.ctr) == ContainerKind::Map && var.keyType == PinType::Enum)
        for (Value& key : var.keys)
            retarget(key.s, var.keyTypeName);
    if (var.type == PinType::Struct && !var.structDefaults.empty()) {
        KE::StructDef def;
        if (KE::TypeRegistry::instance().getStruct(var.typeName, def))
            rekeyStructDefaults(var, def);
    }
}

void syncStructNode(Node& n, const KE::StructDef& def)
{
    if (n.type == NodeType::MakeStruct || n.type == NodeType::BreakStruct) {
        n.params.clear();
        for (const KE::StructField& field : def.fields)
            n.params.push_back(paramFromField(field));
        return;
    }
    if (n.params.empty())
        return;
    if (const KE::StructField* field = def.findField(n.params.front().name))
        n.params.front() = paramFromField(*field);
    else
        n.params.clear();
}

void syncEnumNode(Node& n, const KE::EnumDef& def)
{
    if (n.type == NodeType::EnumValue) {
        const bool holdsEntry =
            std::any_of(def.entries.begin(), def.entries.end(), [&](const KE::EnumEntry& e) {
                return static_cast<double>(e.value) == static_cast<double>(n.f[0]);
            });
        if (!def.entries.empty() && !holdsEntry)
            n.f[0] = static_cast<float>(def.entries.front().value);
        return;
    }
    n.params.clear();
    for (const KE::EnumEntry& entry : def.entries) {
        FuncParam p;
        p.name = entry.name;
        p.type = PinType::Exec;
        n.params.push_back(std::move(p));
    }
}

// Former names of a struct's fields or an enum's entries that no longer name
// anything, mapped to the current name of the row they belonged to.
template <typename Rows, typename IsLive>
void collectRenames(const Rows& rows, IsLive isLive, std::unordered_map<std::string, std::string>& out)
{
    for (const auto& row : rows)
        for (const std::string& former : row.formerNames)
            if (!isLive(former))
                out.try_emplace(former, row.name);
}

std::vector<std::string> pinNames(const std::vector<PinDesc>& pins)
{
    std::vector<std::string> names;
    names.reserve(pins.size());
    for (const PinDesc& p : pins)
        names.emplace_back(p.name);
    return names;
}

LinkRemapSnapshot::Sig sigOf(const Node& n)
{
    const NodeSig sig = signatureOf(n);
    LinkRemapSnapshot::Sig out{
        pinNames(sig.execIn), pinNames(sig.execOut), pinNames(sig.dataIn), pinNames(sig.dataOut), {}};
    if (n.typeName.empty())
        return out;
    if (n.type == NodeType::MakeStruct || n.type == NodeType::BreakStruct) {
        KE::StructDef def;
        if (KE::TypeRegistry::instance().getStruct(n.typeName, def))
            collectRenames(
                def.fields, [&](const std::string& s) { return def.isLiveName(s); }, out.renames);
    } else if (n.type == NodeType::SwitchOnEnum) {
        KE::EnumDef def;
        if (KE::TypeRegistry::instance().getEnum(n.typeName, def))
            collectRenames(
                def.entries, [&](const std::string& s) { return def.isLiveName(s); }, out.renames);
    }
    return out;
}

const std::vector<std::string>* groupAt(const LinkRemapSnapshot::Sig& sig, int g)
{
    switch (g) {
    case 0:
        return &sig.execIns;
    case 1:
        return &sig.execOuts;
    case 2:
        return &sig.dataIns;
    default:
        return &sig.dataOuts;
    }
}

// Maps one link end; false when it cannot be placed.
bool mapEnd(const LinkRemapSnapshot& oldSnap, const LinkRemapSnapshot& newSnap, int32_t id, int32_t& pin)
{
    auto oldIt = oldSnap.nodes.find(id);
    if (oldIt == oldSnap.nodes.end())
        return true;
    auto newIt = newSnap.nodes.find(id);
    if (newIt == newSnap.nodes.end() || pin < 0)
        return false;
    int32_t oldBase = 0;
    int32_t newBase = 0;
    for (int g = 0; g < 4; ++g) {
        const std::vector<std::string>& oldGroup = *groupAt(oldIt->second, g);
        const std::vector<std::string>& newGroup = *groupAt(newIt->second, g);
        const auto oldSize = static_cast<int32_t>(oldGroup.size());
        if (pin >= oldBase + oldSize) {
            oldBase += oldSize;
            newBase += static_cast<int32_t>(newGroup.size());
            continue;
        }
        const int32_t k = pin - oldBase;
        const std::string& name = oldGroup[static_cast<size_t>(k)];
        const auto r = std::count(oldGroup.begin(), oldGroup.begin() + k, name);
        std::ptrdiff_t seen = 0;
        for (size_t j = 0; j < newGroup.size(); ++j) {
            if (newGroup[j] == name && seen++ == r) {
                pin = newBase + static_cast<int32_t>(j);
                return true;
            }
        }
        if (auto rn = newIt->second.renames.find(name); rn != newIt->second.renames.end()) {
            auto at = std::find(newGroup.begin(), newGroup.end(), rn->second);
            if (at != newGroup.end()) {
                pin = newBase + static_cast<int32_t>(at - newGroup.begin());
                return true;
            }
        }
        if (newGroup.size() == oldGroup.size()) {
            pin = newBase + k;
            return true;
        }
        return false;
    }
    return false;
}

} // namespace

void inferEventDecls(Graph& g)
{
    for (const Node& n : g.nodes) {
        if ((n.type != NodeType::Event && n.type != NodeType::EmitEvent) || n.s.empty())
            continue;
        if (findEngineEvent(n.s) || g.findEvent(n.s))
            continue;
        g.events.push_back(EventDecl{n.s, n.hasArg, n.propType, n.typeName});
    }
}

void syncFunctionSignatures(Graph& g)
{
    for (Node& n : g.nodes) {
        if (n.type != NodeType::CallFunction && n.type != NodeType::Return)
            continue;
        auto fn = std::find_if(g.nodes.begin(), g.nodes.end(),
                               [&](const Node& f) { return f.type == NodeType::Function && f.s == n.s; });
        if (fn == g.nodes.end())
            continue;
        n.params = fn->params;
        n.results = fn->results;
    }
}

void syncTypeSignatures(Graph& g)
{
    for (Variable& var : g.variables)
        syncVariable(var);
    const KE::TypeRegistry& registry = KE::TypeRegistry::instance();
    for (Node& n : g.nodes) {
        if (n.typeName.empty())
            continue;
        if (isStructKind(n.type)) {
            KE::StructDef def;
            if (registry.getStruct(n.typeName, def))
                syncStructNode(n, def);
        } else if (isEnumKind(n.type)) {
            KE::EnumDef def;
            if (registry.getEnum(n.typeName, def))
                syncEnumNode(n, def);
        }
    }
}

void inferUserTypeNames(Graph& g)
{
    for (Node& n : g.nodes) {
        if ((n.type != NodeType::GetVariable && n.type != NodeType::SetVariable) || !n.typeName.empty())
            continue;
        if (const Variable* var = g.findVariable(n.s))
            n.typeName = var->typeName;
    }

    std::vector<int32_t> inferred;
    bool changed = true;
    while (changed) {
        changed = false;
        for (Node& n : g.nodes) {
            if (!n.typeName.empty())
                continue;
            const NodeSig sig = signatureOf(n);
            const auto execs = static_cast<int32_t>(sig.execIn.size() + sig.execOut.size());
            const auto ins = static_cast<int32_t>(sig.dataIn.size());
            const auto outs = static_cast<int32_t>(sig.dataOut.size());
            std::string candidate;
            bool conflict = false;
            for (const Link& l : g.links) {
                if (l.srcNode == l.dstNode)
                    continue;
                const bool fromHere =
                    l.srcNode == n.id && l.srcPin >= execs + ins && l.srcPin < execs + ins + outs;
                const bool intoHere = l.dstNode == n.id && l.dstPin >= execs && l.dstPin < execs + ins;
                if (!fromHere && !intoHere)
                    continue;
                const PinDesc& mine = fromHere ? sig.dataOut[static_cast<size_t>(l.srcPin - execs - ins)]
                                               : sig.dataIn[static_cast<size_t>(l.dstPin - execs)];
                if (mine.type != PinType::Enum && mine.type != PinType::Struct)
                    continue;
                const Node* other = g.findNode(fromHere ? l.dstNode : l.srcNode);
                if (!other)
                    continue;
                const PinRanges r = pinRanges(*other);
                PinDesc theirs;
                const bool found = fromHere ? dataPinDescOf(*other, true, l.dstPin - r.dataInStart, theirs)
                                            : dataPinDescOf(*other, false, l.srcPin - r.dataOutStart, theirs);
                if (!found || theirs.type != mine.type || !theirs.typeName || !*theirs.typeName)
                    continue;
                if (candidate.empty()) {
                    candidate = theirs.typeName;
                } else if (candidate != theirs.typeName) {
                    conflict = true;
                    break;
                }
            }
            if (conflict || candidate.empty())
                continue;
            n.typeName = candidate;
            inferred.push_back(n.id);
            changed = true;
        }
    }
    if (!inferred.empty())
        remapLinksForMirror(g, inferred);
}

LinkRemapSnapshot captureLinkRemapSnapshot(const Graph& g, const std::vector<int32_t>& ids)
{
    LinkRemapSnapshot snap;
    for (int32_t id : ids) {
        if (snap.nodes.count(id))
            continue;
        if (const Node* n = g.findNode(id))
            snap.nodes.emplace(id, sigOf(*n));
    }
    return snap;
}

void remapLinksFromSnapshot(Graph& g, const LinkRemapSnapshot& oldSnap)
{
    if (oldSnap.empty())
        return;
    std::vector<int32_t> ids;
    ids.reserve(oldSnap.nodes.size());
    for (const auto& entry : oldSnap.nodes)
        ids.push_back(entry.first);
    const LinkRemapSnapshot newSnap = captureLinkRemapSnapshot(g, ids);
    std::vector<Link> kept;
    kept.reserve(g.links.size());
    for (Link l : g.links)
        if (mapEnd(oldSnap, newSnap, l.srcNode, l.srcPin) && mapEnd(oldSnap, newSnap, l.dstNode, l.dstPin))
            kept.push_back(l);
    g.links = std::move(kept);
}

void remapLinksForMirror(Graph& g, const std::vector<int32_t>& ids)
{
    struct Before {
        int32_t b1 = 0, b2 = 0, b3 = 0;
        int32_t oldExecOuts = 0;
    };
    std::unordered_map<int32_t, Before> before;
    for (int32_t id : ids) {
        const Node* n = g.findNode(id);
        if (!n || before.count(id))
            continue;
        const NodeSigCounts c = signatureCountsOf(*n);
        before.emplace(id,
                       Before{c.execIn, c.execIn + c.execOut, c.execIn + c.execOut + c.dataIn, c.execOut});
    }

    syncTypeSignatures(g);

    struct After {
        NodeSigCounts counts;
        int32_t params = 0;
        bool isSwitch = false;
    };
    std::unordered_map<int32_t, After> after;
    for (const auto& [id, b] : before)
        if (const Node* n = g.findNode(id))
            after.emplace(id, After{signatureCountsOf(*n), static_cast<int32_t>(n->params.size()),
                                    n->type == NodeType::SwitchOnEnum});

    // Returns false for the one end that cannot be placed (see below).
    auto shift = [&](int32_t id, int32_t& p) {
        auto b = before.find(id);
        auto a = after.find(id);
        if (b == before.end() || a == after.end())
            return true;
        const Before& o = b->second;
        const NodeSigCounts& c = a->second.counts;
        if (p < o.b1)
            return true;
        if (p < o.b2) {
            int32_t k = p - o.b1;
            if (a->second.isSwitch) {
                // The old "Default" (last output) goes behind the new cases;
                // a case output of a node that still held cases keeps its
                // position when that case still exists.
                const bool wasDefault = k == o.oldExecOuts - 1;
                if (!wasDefault && k >= a->second.params)
                    return false;
                k = wasDefault ? a->second.params : k;
            }
            p = c.execIn + k;
        } else if (p < o.b3) {
            p = c.execIn + c.execOut + (p - o.b2);
        } else {
            p = c.execIn + c.execOut + c.dataIn + (p - o.b3);
        }
        return true;
    };
    std::vector<Link> kept;
    kept.reserve(g.links.size());
    for (Link l : g.links)
        if (shift(l.srcNode, l.srcPin) && shift(l.dstNode, l.dstPin))
            kept.push_back(l);
    g.links = std::move(kept);
}

} // namespace KestrixCode
