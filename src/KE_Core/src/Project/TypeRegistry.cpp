#include "Project/TypeRegistry.h"

#include <mutex>
#include <unordered_map>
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

} // namespace KE
