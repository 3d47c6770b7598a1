// Resolving class inheritance chains and merging class graphs.

#include "KestrixCode/ClassResolve.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ContentManager/ContentManager.h"
#include "Diagnostics/Log.h"
#include "KestrixCode/EngineEvents.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/GraphMaintenance.h"
#include "Project/TypeRegistry.h"

namespace KestrixCode {

namespace {

struct Ancestry {
    std::vector<std::string> keys; // topmost first, the class last
    std::vector<Graph> graphs;
    std::string engineBase;
    bool ok = false;
};

bool isEngineClass(const std::string& key)
{
    return !key.empty() && findEngineClass(key) != nullptr;
}

Ancestry walk(const std::string& classKey, const ClassLoader& loader)
{
    Ancestry out;
    std::unordered_set<std::string> visited;
    std::string key = classKey;
    while (!key.empty()) {
        if (!visited.insert(key).second) {
            KE_LOG(KestrixCode, Error,
                   "KestrixCode: class inheritance cycle at '%s' — the chain above it is ignored",
                   key.c_str());
            break;
        }
        std::string text;
        std::string base;
        if (!loader(key, text, base)) {
            if (key == classKey)
                return Ancestry{};
            KE_LOG(KestrixCode, Error, "KestrixCode: base class '%s' was not found — the chain stops there",
                   key.c_str());
            break;
        }
        Graph graph;
        if (!text.empty())
            fromJson(text, graph);
        out.keys.push_back(key);
        out.graphs.push_back(std::move(graph));
        if (!base.empty() && !isEngineClass(base)) {
            key = base;
            continue;
        }
        out.engineBase = base;
        break;
    }
    if (!out.keys.empty()) {
        std::reverse(out.keys.begin(), out.keys.end());
        std::reverse(out.graphs.begin(), out.graphs.end());
        out.ok = true;
    }
    return out;
}

int32_t largestNodeId(const Graph& g)
{
    int32_t largest = 0;
    for (const Node& n : g.nodes)
        largest = std::max(largest, n.id);
    return largest;
}

// One class read while resolving, to tell later whether the cached result
// still matches the content.
struct Dependency {
    std::string key;
    std::string graphJson;
    std::string baseKey;
};

struct CacheEntry {
    std::vector<Dependency> deps;
    uint64_t generation = 0;
    ResolvedClass resolved;
};

std::mutex& cacheMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, std::shared_ptr<const CacheEntry>>& cache()
{
    static std::unordered_map<std::string, std::shared_ptr<const CacheEntry>> c;
    return c;
}

bool stillValid(const CacheEntry& entry, ContentManager& content)
{
    if (entry.generation != KE::TypeRegistry::instance().generation())
        return false;
    const ClassLoader load = contentLoader(content);
    for (const Dependency& dep : entry.deps) {
        std::string text;
        std::string base;
        if (!load(dep.key, text, base) || text != dep.graphJson || base != dep.baseKey)
            return false;
    }
    return true;
}

} // namespace

ClassLoader contentLoader(ContentManager& content)
{
    return [&content](const std::string& key, std::string& graphJson, std::string& baseKey) {
        const KestrixCodeClassAsset* asset = content.getKestrixCodeClass(content.loadAsset(key));
        if (!asset)
            return false;
        graphJson = asset->graphJson;
        baseKey = asset->baseClass;
        return true;
    };
}

ResolvedClass resolveClass(const std::string& classKey, const ClassLoader& loader)
{
    Ancestry chain = walk(classKey, loader);
    if (!chain.ok)
        return ResolvedClass{};
    ResolvedClass out;
    out.engineBase = chain.engineBase;
    for (size_t i = chain.keys.size() - 1; i-- > 0;)
        out.ancestors.push_back(chain.keys[i]);
    out.levels = std::move(chain.graphs);
    out.merged = out.levels.front();
    for (size_t i = 1; i < out.levels.size(); ++i)
        mergeDerivedInto(out.merged, out.levels[i]);
    syncFunctionSignatures(out.merged);
    out.ok = true;
    return out;
}

ResolvedClass resolveClassAsset(ContentManager& content, const std::string& classKey)
{
    std::shared_ptr<const CacheEntry> cached;
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        if (auto it = cache().find(classKey); it != cache().end())
            cached = it->second;
    }
    if (cached && stillValid(*cached, content))
        return cached->resolved;

    auto entry = std::make_shared<CacheEntry>();
    entry->generation = KE::TypeRegistry::instance().generation();
    bool cacheable = true;
    const ClassLoader load = contentLoader(content);
    const ClassLoader recording = [&](const std::string& key, std::string& text, std::string& base) {
        if (!load(key, text, base)) {
            cacheable = false;
            return false;
        }
        entry->deps.push_back({key, text, base});
        return true;
    };
    entry->resolved = resolveClass(classKey, recording);
    // A chain cut short by a cycle ends on a class whose base is another class.
    const bool complete = !entry->deps.empty() &&
                          (entry->deps.back().baseKey.empty() || isEngineClass(entry->deps.back().baseKey));
    if (cacheable && entry->resolved.ok && complete) {
        std::lock_guard<std::mutex> lock(cacheMutex());
        cache()[classKey] = entry;
    }
    return entry->resolved;
}

void mergeDerivedInto(Graph& merged, Graph derived)
{
    const int32_t offset = std::max(merged.nextId - 1, largestNodeId(merged));
    if (offset > 0) {
        for (Node& n : derived.nodes) {
            n.id += offset;
            if (n.subgraph != 0)
                n.subgraph += offset;
        }
        for (Link& l : derived.links) {
            l.srcNode += offset;
            l.dstNode += offset;
        }
        for (Variable& v : derived.variables)
            if (v.scope != 0)
                v.scope += offset;
    }

    for (const Node& d : derived.nodes) {
        if (d.type != NodeType::Event && d.type != NodeType::Function && d.type != NodeType::InputAction)
            continue;
        const auto base = std::find_if(merged.nodes.begin(), merged.nodes.end(), [&](const Node& n) {
            return n.type == d.type && !n.s.empty() && n.s == d.s;
        });
        if (base == merged.nodes.end())
            continue;
        std::unordered_set<int32_t> removed{base->id};
        if (d.type == NodeType::Function) {
            const int32_t fn = base->id;
            for (const Node& n : merged.nodes)
                if (n.subgraph == fn)
                    removed.insert(n.id);
            std::erase_if(merged.variables, [fn](const Variable& v) { return v.scope == fn; });
        }
        std::erase_if(merged.nodes, [&](const Node& n) { return removed.count(n.id) != 0; });
        std::erase_if(merged.links, [&](const Link& l) {
            return removed.count(l.srcNode) != 0 || removed.count(l.dstNode) != 0;
        });
    }

    merged.nodes.insert(merged.nodes.end(), std::make_move_iterator(derived.nodes.begin()),
                        std::make_move_iterator(derived.nodes.end()));
    merged.links.insert(merged.links.end(), derived.links.begin(), derived.links.end());

    for (Variable& v : derived.variables) {
        if (v.scope == 0) {
            const auto same =
                std::find_if(merged.variables.begin(), merged.variables.end(),
                             [&](const Variable& m) { return m.scope == 0 && m.name == v.name; });
            if (same != merged.variables.end()) {
                *same = std::move(v);
                continue;
            }
        }
        merged.variables.push_back(std::move(v));
    }
    for (EventDecl& e : derived.events) {
        const auto same = std::find_if(merged.events.begin(), merged.events.end(),
                                       [&](const EventDecl& m) { return m.name == e.name; });
        if (same != merged.events.end())
            *same = std::move(e);
        else
            merged.events.push_back(std::move(e));
    }
    if (!merged.nodes.empty())
        merged.nextId = std::max(merged.nextId - 1, largestNodeId(merged)) + 1;
}

} // namespace KestrixCode
