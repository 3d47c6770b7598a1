#include "KestrixCode/CompiledClassTable.h"

namespace KestrixCode {

CompiledClassTable::~CompiledClassTable()
{
    // The entries point into the library: forget them before closing it.
    classes.clear();
    lib.unload();
}

const CompiledClassEntry* CompiledClassTable::find(const std::string& key) const
{
    auto it = classes.find(key);
    return it == classes.end() ? nullptr : it->second;
}

CompiledPtr CompiledClassTable::create(const std::string& key) const
{
    const CompiledClassEntry* entry = find(key);
    if (!entry || !entry->create)
        return CompiledPtr();
    return CompiledPtr(entry->create(), CompiledDeleter{entry->destroy});
}

CompiledClassTable& compiledClasses()
{
    static CompiledClassTable table;
    return table;
}

const char* compiledLibraryName()
{
    return "libKestrixCodeGen.so";
}

} // namespace KestrixCode
