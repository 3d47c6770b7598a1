#pragma once
// A compiled KestrixCode object for level and game-instance tests: it records
// the events it receives and the resets of its variables, in order.

#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/Runtime.h"

#include <string>
#include <vector>

namespace ke::test {

struct Recorder : KestrixCode::CompiledInstance {
    // Shared by every recorder of the test process; tests clear it first.
    static std::vector<std::string>& log()
    {
        static std::vector<std::string> entries;
        return entries;
    }

    const char* classKey() const override { return "recorder"; }
    void fireEvent(const std::string& name, int, const KestrixCode::Value& arg) override
    {
        log().push_back(arg.type == KestrixCode::PinType::Bool ? name + (arg.b ? "=true" : "=false") : name);
    }
    void reseedVariables() override { log().push_back("reseed"); }
};

inline KestrixCode::CompiledPtr makeRecorder()
{
    return KestrixCode::CompiledPtr(
        new Recorder, KestrixCode::CompiledDeleter{[](KestrixCode::CompiledInstance* c) { delete c; }});
}

// Registers the recorder as the compiled class of `key` for the rest of the process.
inline void registerCompiledRecorder(const std::string& key)
{
    static const KestrixCode::CompiledClassEntry entry{
        "recorder", [] { return static_cast<KestrixCode::CompiledInstance*>(new Recorder); },
        [](KestrixCode::CompiledInstance* c) { delete c; }};
    KestrixCode::compiledClasses().classes[key] = &entry;
}

} // namespace ke::test
