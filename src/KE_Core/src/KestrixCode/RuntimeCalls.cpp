// Public variable access, the "Save Game" variable list and function calls
// by name on live instances.

#include "KestrixCode/Runtime.h"

#include <utility>

#include "KestrixCode/Runner.h"

namespace KestrixCode {

namespace {

// The first declaration of `name`, searching from the instance's own class
// down to the root; null when no level declares it.
const Variable* firstDeclaration(const Runtime::Inst& inst, const std::string& name)
{
    for (size_t level = inst.levels.size(); level-- > 0;)
        for (const Variable& var : inst.levels[level].variables)
            if (var.name == name)
                return &var;
    return nullptr;
}

const CompiledVarInfo* compiledRow(const CompiledInstance& object, const std::string& name)
{
    for (const CompiledVarInfo& row : object.varInfos())
        if (row.name && name == row.name)
            return &row;
    return nullptr;
}

bool savable(PinType type)
{
    return type != PinType::Exec && type != PinType::Object;
}

} // namespace

int32_t Runtime::levelWithFunction(Inst& inst, const std::string& function, bool publicOnly)
{
    const DispatchIndex& index = dispatchOf(inst);
    auto it = index.functions.find(function);
    if (it == index.functions.end())
        return -1;
    for (const DispatchIndex::Function& f : it->second)
        if (!publicOnly || (f.node && f.node->access == 0))
            return static_cast<int32_t>(f.level);
    return -1;
}

bool Runtime::isPublicVariable(uint32_t id, const std::string& name) const
{
    const Inst* inst = find(id);
    if (!inst)
        return false;
    if (inst->compiled) {
        const CompiledVarInfo* row = compiledRow(*inst->compiled, name);
        return row && row->access == 0;
    }
    const Variable* var = firstDeclaration(*inst, name);
    return var && var->access == 0 && var->scope == 0;
}

bool Runtime::setPublicVariable(uint32_t id, const std::string& name, const Value& v)
{
    Inst* inst = find(id);
    if (!inst || !isPublicVariable(id, name))
        return false;
    if (inst->compiled)
        inst->compiled->setVariable(name, v);
    else
        inst->vars[name] = v;
    return true;
}

bool Runtime::getPublicVariable(uint32_t id, const std::string& name, Value& out) const
{
    if (!isPublicVariable(id, name))
        return false;
    out = getVariable(id, name);
    return true;
}

const std::unordered_map<std::string, Value>& Runtime::variablesOf(uint32_t id) const
{
    static const std::unordered_map<std::string, Value> empty;
    const Inst* inst = find(id);
    return inst ? inst->vars : empty;
}

std::vector<std::string> Runtime::savedVariablesOf(uint32_t id) const
{
    const Inst* inst = find(id);
    if (!inst)
        return {};
    std::vector<std::pair<std::string, bool>> rows;
    const auto note = [&rows](const std::string& name, bool saved) {
        for (auto& row : rows)
            if (row.first == name) {
                row.second = saved;
                return;
            }
        rows.emplace_back(name, saved);
    };
    if (inst->compiled) {
        for (const CompiledVarInfo& row : inst->compiled->varInfos())
            if (row.name)
                note(row.name, row.saveGame && savable(row.type));
    } else {
        for (const Graph& level : inst->levels)
            for (const Variable& var : level.variables)
                if (var.scope == 0)
                    note(var.name, var.saveGame && savable(var.type));
    }
    std::vector<std::string> names;
    for (auto& [name, saved] : rows)
        if (saved)
            names.push_back(std::move(name));
    return names;
}

bool Runtime::callFunction(uint32_t id, const std::string& function, bool requirePublic,
                           const std::vector<Value>& args, std::vector<Value>* results)
{
    Inst* inst = find(id);
    if (!inst)
        return false;
    if (callDepth >= kMaxCallDepth) {
        kcError("call depth limit hit calling '" + function + "' — recursive Call Function chain aborted");
        return false;
    }
    ++callDepth;
    bool ran = false;
    if (inst->compiled) {
        ran = inst->compiled->callFunction(function, requirePublic, args, results);
    } else if (const int32_t level = levelWithFunction(*inst, function, false); level >= 0) {
        const auto at = static_cast<size_t>(level);
        Runner runner(inst->levels[at], contextFor(*inst, id, at));
        ran = runner.callFunction(function, requirePublic, args, results);
    }
    --callDepth;
    return ran;
}

} // namespace KestrixCode
