// The KestrixCode interpreter against Lua 5.4 on the same two algorithms, in
// one run: an integer loop with arithmetic and a branch, and a loop that
// builds a string. Each KestrixCode call goes through a fresh Runner, as the
// runtime makes one per call. Both loops run 400 times per call, which keeps
// the graph within the interpreter's step budget of one run.
//
//   acc = 0; for i in 0..n-1: if i > 50 then acc = acc + i * 2 else acc = acc - i
//   s = "";  for i in 0..n-1: s = s .. tostring(i)

#include "KestrixCode/NodeSignature.h"
#include "KestrixCode/Runner.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KestrixCode;

constexpr int32_t kCount = 400;

const char* kLuaChunk = R"(
function intloop(n)
  local acc = 0
  for i = 0, n - 1 do
    if i > 50 then acc = acc + i * 2 else acc = acc - i end
  end
  return acc
end
function strloop(n)
  local s = ""
  for i = 0, n - 1 do s = s .. tostring(i) end
  return s
end
)";

struct Builder {
    Graph g;

    int32_t add(NodeType type, PinType propType = PinType::Float)
    {
        Node n;
        n.type = type;
        n.propType = propType;
        return g.addNode(std::move(n));
    }
    Node& node(int32_t id) { return *g.findNode(id); }
    void exec(int32_t src, int32_t out, int32_t dst)
    {
        g.links.push_back({src, signatureCountsOf(node(src)).execIn + out, dst, 0});
    }
    void data(int32_t src, int32_t out, int32_t dst, int32_t in)
    {
        const NodeSigCounts s = signatureCountsOf(node(src));
        const NodeSigCounts d = signatureCountsOf(node(dst));
        g.links.push_back({src, s.execIn + s.execOut + s.dataIn + out, dst, d.execIn + d.execOut + in});
    }
    int32_t var(NodeType type, const std::string& name, PinType propType)
    {
        const int32_t id = add(type, propType);
        node(id).s = name;
        return id;
    }
    // Function `name`(list: Int[]) -> result, with one local `local`; returns the
    // Function node and the For Each node, whose Done output returns the local.
    std::pair<int32_t, int32_t> loopFunction(const std::string& name, const std::string& local, PinType type)
    {
        FuncParam list;
        list.name = "list";
        list.type = PinType::Int;
        list.arr = true;
        FuncParam result;
        result.name = "result";
        result.type = type;
        const int32_t fn = add(NodeType::Function);
        node(fn).s = name;
        node(fn).params = {list};
        node(fn).results = {result};
        Variable v;
        v.name = local;
        v.type = type;
        v.scope = fn;
        g.variables.push_back(v);
        const int32_t loop = add(NodeType::ForEach, PinType::Int);
        const int32_t ret = add(NodeType::Return);
        node(ret).results = {result};
        exec(fn, 0, loop);
        data(fn, 0, loop, 0);
        exec(loop, 1, ret);
        data(var(NodeType::GetVariable, local, type), 0, ret, 0);
        return {fn, loop};
    }
    int32_t literal(float f)
    {
        const int32_t id = add(NodeType::FloatLiteral);
        node(id).f[0] = f;
        return id;
    }
};

Graph intLoopGraph()
{
    Builder b;
    const auto [fn, loop] = b.loopFunction("IntLoop", "acc", PinType::Float);
    const int32_t branch = b.add(NodeType::Branch);
    const int32_t greater = b.add(NodeType::Greater);
    b.exec(loop, 0, branch);
    b.data(loop, 0, greater, 0);
    b.data(b.literal(50.0f), 0, greater, 1);
    b.data(greater, 0, branch, 0);
    // True: acc = acc + i * 2
    const int32_t setUp = b.var(NodeType::SetVariable, "acc", PinType::Float);
    const int32_t add = b.add(NodeType::Add);
    const int32_t mul = b.add(NodeType::Multiply);
    b.exec(branch, 0, setUp);
    b.data(b.var(NodeType::GetVariable, "acc", PinType::Float), 0, add, 0);
    b.data(loop, 0, mul, 0);
    b.data(b.literal(2.0f), 0, mul, 1);
    b.data(mul, 0, add, 1);
    b.data(add, 0, setUp, 0);
    // False: acc = acc - i
    const int32_t setDown = b.var(NodeType::SetVariable, "acc", PinType::Float);
    const int32_t sub = b.add(NodeType::Subtract);
    b.exec(branch, 1, setDown);
    b.data(b.var(NodeType::GetVariable, "acc", PinType::Float), 0, sub, 0);
    b.data(loop, 0, sub, 1);
    b.data(sub, 0, setDown, 0);
    return b.g;
}

Graph stringLoopGraph()
{
    Builder b;
    const auto [fn, loop] = b.loopFunction("StrLoop", "s", PinType::String);
    const int32_t set = b.var(NodeType::SetVariable, "s", PinType::String);
    const int32_t concat = b.add(NodeType::Concat);
    const int32_t text = b.add(NodeType::ToString);
    b.exec(loop, 0, set);
    b.data(b.var(NodeType::GetVariable, "s", PinType::String), 0, concat, 0);
    b.data(loop, 0, text, 0);
    b.data(text, 0, concat, 1);
    b.data(concat, 0, set, 0);
    return b.g;
}

std::vector<Value> countingArgument()
{
    Value list;
    list.type = PinType::Int;
    list.arr = true;
    list.ctr = ContainerKind::Array;
    for (int32_t i = 0; i < kCount; ++i)
        list.items.push_back(Value::ofInt(i));
    return {list};
}

struct LuaState {
    lua_State* L = luaL_newstate();
    LuaState()
    {
        luaL_openlibs(L);
        luaL_dostring(L, kLuaChunk);
    }
    ~LuaState() { lua_close(L); }
    void call(const char* function)
    {
        lua_getglobal(L, function);
        lua_pushinteger(L, kCount);
        lua_call(L, 1, 1);
    }
};

std::string luaResult(const char* function)
{
    LuaState lua;
    lua.call(function);
    std::string out = lua_tostring(lua.L, -1);
    lua_pop(lua.L, 1);
    return out;
}

void runKestrixCode(benchmark::State& state, const Graph& graph, const char* function,
                    const std::string& expected)
{
    const auto ctx = std::make_shared<const Context>();
    const std::vector<Value> args = countingArgument();
    std::vector<Value> results;
    Runner(graph, ctx).callFunction(function, false, args, &results);
    const Value& r = results.at(0);
    const std::string got = r.type == PinType::String ? r.s : std::to_string(static_cast<int64_t>(r.f));
    if (got != expected) {
        state.SkipWithError("the graph and the Lua chunk disagree");
        return;
    }
    for (auto _ : state) {
        Runner runner(graph, ctx);
        runner.callFunction(function, false, args, &results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void runLua(benchmark::State& state, const char* function)
{
    LuaState lua;
    for (auto _ : state) {
        lua.call(function);
        benchmark::DoNotOptimize(lua_touserdata(lua.L, -1));
        lua_pop(lua.L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_IntLoop_KestrixCode(benchmark::State& state)
{
    static const Graph graph = intLoopGraph();
    runKestrixCode(state, graph, "IntLoop", luaResult("intloop"));
}

void BM_IntLoop_Lua(benchmark::State& state)
{
    runLua(state, "intloop");
}

void BM_StringLoop_KestrixCode(benchmark::State& state)
{
    static const Graph graph = stringLoopGraph();
    runKestrixCode(state, graph, "StrLoop", luaResult("strloop"));
}

void BM_StringLoop_Lua(benchmark::State& state)
{
    runLua(state, "strloop");
}

} // namespace

BENCHMARK(BM_IntLoop_KestrixCode);
BENCHMARK(BM_IntLoop_Lua);
BENCHMARK(BM_StringLoop_KestrixCode);
BENCHMARK(BM_StringLoop_Lua);
