#pragma once
// The process-wide table of compiled KestrixCode classes. Hosts that make
// KestrixCode objects ask it first and fall back to the interpreted graphs
// when it has no class for a key (always so while no library is loaded).

#include <memory>
#include <string>
#include <unordered_map>

#include "KestrixCode/CompiledInstance.h"
#include "Platform/DynLib.h"

namespace KestrixCode {

// One row of the compiled library's manifest (plain C record).
struct CompiledClassEntry {
    const char* key;
    CompiledInstance* (*create)();
    void (*destroy)(CompiledInstance*);
};

using CompiledPtr = std::unique_ptr<CompiledInstance, CompiledDeleter>;

struct CompiledClassTable {
    KE::DynLib lib;
    // Pointers into the loaded library's manifest.
    std::unordered_map<std::string, const CompiledClassEntry*> classes;

    CompiledClassTable() = default;
    CompiledClassTable(const CompiledClassTable&) = delete;
    CompiledClassTable& operator=(const CompiledClassTable&) = delete;
    ~CompiledClassTable();

    const CompiledClassEntry* find(const std::string& key) const;
    // A new object of the class, freed by the class's own destroy function;
    // an empty pointer when the table has no such class.
    CompiledPtr create(const std::string& key) const;
};

CompiledClassTable& compiledClasses();
const char* compiledLibraryName();

} // namespace KestrixCode
