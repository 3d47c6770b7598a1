#include "Project/TypeRegistry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace KE {

struct TypeRegistry::Impl {
    mutable std::mutex mutex;
    std::unordered_map<std::string, EnumDef> enums;
    std::unordered_map<std::string, StructDef> structs;
    uint64_t generation = 0;
};

TypeRegistry& TypeRegistry::instance()
{
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::Impl& TypeRegistry::impl()
{
    static Impl state;
    return state;
}

void TypeRegistry::registerEnum(EnumDef def)
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    std::string key = def.source;
    s.enums.insert_or_assign(std::move(key), std::move(def));
    ++s.generation;
}

void TypeRegistry::registerStruct(StructDef def)
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    std::string key = def.source;
    s.structs.insert_or_assign(std::move(key), std::move(def));
    ++s.generation;
}

void TypeRegistry::removeType(const std::string& source)
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    s.enums.erase(source);
    s.structs.erase(source);
    ++s.generation;
}

void TypeRegistry::clear()
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    s.enums.clear();
    s.structs.clear();
    ++s.generation;
}

uint64_t TypeRegistry::generation() const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

bool TypeRegistry::getEnum(const std::string& source, EnumDef& out) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    auto it = s.enums.find(source);
    if (it == s.enums.end())
        return false;
    out = it->second;
    return true;
}

bool TypeRegistry::getStruct(const std::string& source, StructDef& out) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    auto it = s.structs.find(source);
    if (it == s.structs.end())
        return false;
    out = it->second;
    return true;
}

bool TypeRegistry::hasEnum(const std::string& source) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    return s.enums.count(source) != 0;
}

bool TypeRegistry::hasStruct(const std::string& source) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    return s.structs.count(source) != 0;
}

namespace {

template <class Def>
std::vector<Def> copiesByName(const std::unordered_map<std::string, Def>& table, std::mutex& mutex)
{
    std::vector<Def> out;
    {
        std::lock_guard lock(mutex);
        out.reserve(table.size());
        for (const auto& entry : table)
            out.push_back(entry.second);
    }
    std::sort(out.begin(), out.end(), [](const Def& a, const Def& b) { return a.name < b.name; });
    return out;
}

template <class Def>
bool collidesIn(const std::unordered_map<std::string, Def>& table, const std::string& name,
                const std::string& source)
{
    return std::any_of(table.begin(), table.end(), [&](const auto& entry) {
        return entry.second.name == name && entry.second.source != source;
    });
}

} // namespace

std::vector<EnumDef> TypeRegistry::enums() const
{
    Impl& s = impl();
    return copiesByName(s.enums, s.mutex);
}

std::vector<StructDef> TypeRegistry::structs() const
{
    Impl& s = impl();
    return copiesByName(s.structs, s.mutex);
}

bool TypeRegistry::nameCollides(const std::string& name, const std::string& source) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    return collidesIn(s.enums, name, source) || collidesIn(s.structs, name, source);
}

// A depth-first walk with an explicit stack, so a deep chain of structs cannot
// exhaust the thread's stack. Structs proven free of cycles are not walked again.
bool TypeRegistry::structWouldCycle(const StructDef& candidate) const
{
    struct Frame {
        const std::string* source;
        const StructDef* def;
        size_t next;
    };
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    std::vector<Frame> stack{{&candidate.source, &candidate, 0}};
    std::unordered_set<std::string> onPath{candidate.source};
    std::unordered_set<std::string> done;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.def->fields.size()) {
            onPath.erase(*top.source);
            done.insert(*top.source);
            stack.pop_back();
            continue;
        }
        const StructField& field = top.def->fields[top.next++];
        if (field.type != KestrixCode::PinType::Struct || field.typeName.empty())
            continue;
        const std::string& inner = field.typeName;
        if (onPath.count(inner))
            return true;
        if (done.count(inner))
            continue;
        const StructDef* def = &candidate;
        if (inner != candidate.source) {
            auto it = s.structs.find(inner);
            if (it == s.structs.end())
                continue;
            def = &it->second;
        }
        onPath.insert(inner);
        stack.push_back({&inner, def, 0});
    }
    return false;
}

} // namespace KE
